/*
 * Signs and verifies update files with libsodium Ed25519 detached signatures. The signature covers
 * a statement rather than the file itself: a fixed label line, a role line, a version line (empty
 * for the updater) and the raw SHA-512 digest of the file. Keys and signatures travel as padded
 * standard Base64, and decoding demands the exact byte count. UpdateStatement hashes bytes in
 * memory, while UpdateStatementOfFile streams a file in 64 KiB chunks. Signing, key generation and
 * PublicKeyOf serve the producing side and wipe every decoded secret key after use. Every entry
 * point starts libsodium first and throws if it cannot.
 */
#include "core/account/UpdateSignature.h"

#include <sodium.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace tarvo {

namespace {

constexpr std::string_view kLabel = "Tarvo update signature 1\n";

void EnsureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

const char* RoleName(UpdateFileRole role) {
    return role == UpdateFileRole::kProgram ? "program\n" : "updater\n";
}

// Example: program role, version "1.43" gives label, "program\n", "1.43\n", then 64 digest bytes.
// The updater role gives label, "updater\n", "\n", then the digest.
std::string Statement(UpdateFileRole role, std::string_view version, const unsigned char* digest) {
    std::string s(kLabel);
    s += RoleName(role);
    if (role == UpdateFileRole::kProgram) s += version;
    s += '\n';
    s.append(reinterpret_cast<const char*>(digest), crypto_hash_sha512_BYTES);
    return s;
}

// Exactly `size` bytes from Base64 text; blanks and line ends around it are
// ignored, anything else that is not Base64 fails.
std::optional<std::vector<unsigned char>> Decode(std::string_view text, std::size_t size) {
    EnsureSodium();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // Anything longer than four characters per wanted byte is refused before decoding. The spare
    // bytes in out let a slightly longer payload decode, so the exact length check is what rejects
    // it.
    if (text.empty() || text.size() > 4 * size) return std::nullopt;
    std::vector<unsigned char> out(size + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // With no ignore set, parsing stops at the first non-Base64 character, so end short of the
    // text's end rejects it. A 32-byte key is 44 characters and a 64-byte signature 88.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != size) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

std::string Encode(const unsigned char* bytes, std::size_t size) {
    EnsureSodium();
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    // sodium_base64_ENCODED_LEN counts the terminating zero that sodium_bin2base64 writes.
    out.pop_back();  // the terminator
    return out;
}

}  // namespace

std::string UpdateStatement(UpdateFileRole role, std::string_view version, std::string_view fileBytes) {
    EnsureSodium();
    unsigned char digest[crypto_hash_sha512_BYTES];
    crypto_hash_sha512(digest, reinterpret_cast<const unsigned char*>(fileBytes.data()), fileBytes.size());
    return Statement(role, version, digest);
}

std::optional<std::string> UpdateStatementOfFile(UpdateFileRole role, std::string_view version,
                                                 const std::string& path) {
    EnsureSodium();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    std::array<unsigned char, 65536> buffer;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) crypto_hash_sha512_update(&state, buffer.data(), n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    unsigned char digest[crypto_hash_sha512_BYTES];
    crypto_hash_sha512_final(&state, digest);
    return Statement(role, version, digest);
}

bool ValidUpdatePublicKey(std::string_view base64) {
    return Decode(base64, crypto_sign_PUBLICKEYBYTES).has_value();
}

bool VerifyUpdateStatement(const std::string& statement, std::string_view signatureText,
                           std::string_view publicKeyBase64) {
    const auto key = Decode(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    const auto signature = Decode(signatureText, crypto_sign_BYTES);
    // A malformed key or signature fails without any verification being attempted.
    if (!key || !signature) return false;
    return crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(statement.data()),
                                       statement.size(), key->data()) == 0;
}

std::string SignUpdateStatement(const std::string& statement, std::string_view secretKeyBase64) {
    auto key = Decode(secretKeyBase64, crypto_sign_SECRETKEYBYTES);
    if (!key) return {};
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(statement.data()),
                         statement.size(), key->data());
    // The decoded secret key is wiped as soon as it has signed; the result is empty when the key
    // text is malformed.
    sodium_memzero(key->data(), key->size());
    return Encode(signature, sizeof signature);
}

UpdateKeyPair GenerateUpdateKeyPair() {
    EnsureSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    UpdateKeyPair pair{Encode(sk, sizeof sk), Encode(pk, sizeof pk)};
    sodium_memzero(sk, sizeof sk);
    return pair;
}

std::string PublicKeyOf(std::string_view secretKeyBase64) {
    auto key = Decode(secretKeyBase64, crypto_sign_SECRETKEYBYTES);
    if (!key) return {};
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // A libsodium Ed25519 secret key already holds its public key, so no other input is needed.
    crypto_sign_ed25519_sk_to_pk(pk, key->data());
    sodium_memzero(key->data(), key->size());
    return Encode(pk, sizeof pk);
}

}  // namespace tarvo
