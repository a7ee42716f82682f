#pragma once
// Signatures of the software update. The service signs the new program file
// and the updater with its Ed25519 key and serves each signature beside its
// file ("<address>.sig", the Base64 of the 64 signature bytes); the client
// holds the service's public key in its deployment values and installs
// nothing whose signature does not verify.
//
// What is signed is not the bare file but a short statement about it: a
// fixed label, the file's role (program or updater), for the program the
// version the service announces, and the SHA-512 of the file. So an updater
// cannot be passed off as the program (or the reverse), and an older signed
// program cannot be offered as a newer version.
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

enum class UpdateFileRole { kProgram, kUpdater };

inline constexpr const char* kUpdateSignatureSuffix = ".sig";

// The statement signed for file bytes of `role`; `version` counts for the
// program only.
std::string UpdateStatement(UpdateFileRole role, std::string_view version, std::string_view fileBytes);
// The same for a file on disk; nothing when it cannot be read.
std::optional<std::string> UpdateStatementOfFile(UpdateFileRole role, std::string_view version,
                                                 const std::string& path);

// A public key as deployment values and key files carry it: the Base64 of
// its 32 bytes (blanks and line ends around it ignored). False for anything
// else.
bool ValidUpdatePublicKey(std::string_view base64);

// True when `signatureText` (Base64 of 64 bytes, as served) is the
// signature of `statement` by the key `publicKeyBase64`.
bool VerifyUpdateStatement(const std::string& statement, std::string_view signatureText,
                           std::string_view publicKeyBase64);

// The Base64 signature of `statement` by a secret key (Base64 of its 64
// bytes, as --gen-update-key writes it); "" for a malformed key.
std::string SignUpdateStatement(const std::string& statement, std::string_view secretKeyBase64);

struct UpdateKeyPair {
    std::string secretKey;  // Base64 of 64 bytes
    std::string publicKey;  // Base64 of 32 bytes
};
UpdateKeyPair GenerateUpdateKeyPair();
// The public key of a secret key, "" for a malformed one.
std::string PublicKeyOf(std::string_view secretKeyBase64);

}  // namespace tarvo
