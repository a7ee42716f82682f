#pragma once
// "UpdateVersion.asp" and the files of the software update: the version
// record "Version#<version>#<program address>#", the new program file under
// "/vendra/software/", and the updater "/vendra/software/Update.exe".
//
// The updater is a POSIX shell script: started from the program directory
// once the new program has been saved there as "<name>.CRS", it waits for
// the client to end, puts "<name>.CRS" in place of the program named by
// [System] PName of Cfg.dat, and starts the program again.
//
// With a signing key each file has its signature beside it, "<path>.sig"
// (core/account/UpdateSignature.h): the updater's made once, the program's
// at each request from the file as it then is. The program address of the
// version record starts with the service's public address, never with the
// Host header of the request, which whoever sends the request chooses.
#include <functional>
#include <string>
#include <string_view>

namespace tarvo {

class RouteTable;

// The updater script served as "Update.exe".
std::string UpdaterScript();

struct UpdateOffer {
    std::string version;  // announced to clients
    std::string program;  // the new program file; "" names no file to fetch
    // "http://host:port" or "https://..." without a final "/"; read at each
    // request (the default is known only once the listen address is bound).
    std::function<std::string()> publicUrl;
    // Base64 Ed25519 secret key; "" serves the files unsigned.
    std::string secretKey;
};

void RegisterUpdateRoutes(RouteTable& routes, const UpdateOffer& offer);

// Reads a key file written by WriteUpdateKeyPair: the secret key, or "" with
// `error` filled.
std::string ReadUpdateKey(const std::string& file, std::string& error);
// Writes a new key pair: `file` (the secret key, mode 0600, never over an
// existing file) and `file`.pub (the public key); `publicKey` gets it.
bool WriteUpdateKeyPair(const std::string& file, std::string& publicKey, std::string& error);

}  // namespace tarvo
