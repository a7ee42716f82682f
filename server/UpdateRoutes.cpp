/*
 * Answers both update-version endpoints with the same version record and serves the updater script
 * and the new program file under kSoftwareDir. When a secret key is given, each served file also
 * gets a signature route. The updater's signature is computed once at registration, because the
 * script is a constant. The program file and its signature are read from disk at every request.
 * The remaining functions read and create the key files that signing uses.
 */
#include "server/UpdateRoutes.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/account/UpdateSignature.h"
#include "core/net/Endpoints.h"
#include "server/RouteTable.h"

namespace tarvo {

namespace {

constexpr const char* kSoftwareDir = "/vendra/software/";

// Percent-encodes every byte except ASCII letters, digits, '.', '-' and '_', using upper-case hex;
// for example "My App" becomes "My%20App", because the space byte 0x20 gives '%', '2', '0'.
std::string PathSegment(std::string_view name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_') {
            out += static_cast<char>(c);
        } else {
            // c is an unsigned char, so c >> 4 and c & 15 both stay within 0..15 and index the hex
            // digits safely.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string UpdaterScript() {
    return R"SH(#!/bin/sh
# Tarvo updater. The client saved the new program as "<name>.CRS" next to
# this script and ended itself; wait until it is gone, put the new program in
# place of the old one and start it again. <name> is [System] PName of
# Cfg.dat in the same directory.

dir=$(cd "$(dirname "$0")" && pwd) || exit 1
cfg="$dir/Cfg.dat"
[ -f "$cfg" ] || exit 1

# Section and key names compare without regard to case; lines may end in CR.
pname=$(awk '
    { sub(/\r$/, "") }
    /^[ \t]*\[/ {
        s = tolower($0); gsub(/[ \t]/, "", s)
        insystem = (s == "[system]")
        next
    }
    insystem {
        eq = index($0, "=")
        if (eq > 0) {
            k = substr($0, 1, eq - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
            if (tolower(k) == "pname") {
                v = substr($0, eq + 1); gsub(/^[ \t]+|[ \t]+$/, "", v)
                print v
                exit
            }
        }
    }
' "$cfg")

case "$pname" in
    ""|*/*|.|..) exit 1 ;;
esac
new="$dir/$pname.CRS"
[ -s "$new" ] || exit 1

# Path of a running copy of the program, if any.
running() {
    for p in /proc/[0-9]*; do
        exe=$(readlink "$p/exe" 2>/dev/null) || continue
        case "$exe" in
            */"$pname"|*/"$pname"" (deleted)") echo "${exe% (deleted)}"; return 0 ;;
        esac
    done
    return 1
}

target="$dir/$pname"
if [ ! -f "$target" ]; then
    exe=$(running) && target=$exe
fi
[ -f "$target" ] || exit 1

# The client ends right after starting us; give it two minutes at most.
i=0
while running >/dev/null; do
    i=$((i + 1))
    [ "$i" -gt 120 ] && exit 1
    sleep 1
done

chmod +x "$new" || exit 1
mv -f "$new" "$target" || exit 1

cd "$dir" || exit 1
if [ "$(dirname "$target")" = "$dir" ]; then
    nohup "$target" >/dev/null 2>&1 &
else
    nohup "$target" --home "$dir" >/dev/null 2>&1 &
fi
exit 0
)SH";
}

namespace {

// Returns nullopt only when the file cannot be opened or a read fails; an empty file gives "", not
// nullopt.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

void NotFound(HttpResponse& res) {
    res.status = 404;
    res.SetContent("Error", "text/plain");
}

// With exclusive set, O_EXCL makes an existing file an error; otherwise the file is truncated and
// rewritten.
bool WriteFileWithMode(const std::string& path, const std::string& text, mode_t mode, bool exclusive,
                       std::string& error) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, mode);
    // A single write call is made, and anything short of the full length counts as failure.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close runs even after a failed write, so the descriptor is always released.
    ok = ::close(fd) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace

void RegisterUpdateRoutes(RouteTable& routes, const UpdateOffer& offer) {
    const std::string program = offer.program;
    const std::string version = offer.version;
    // Only the file name is kept, so the route and the announced address carry no directory of the
    // server's file system.
    std::string name = program.empty() ? std::string() : std::filesystem::path(program).filename().string();
    auto versionRecord = [version, name, publicUrl = offer.publicUrl](const HttpRequest&, HttpResponse& res) {
        std::string url = name.empty() || !publicUrl ? std::string()
                                                     : publicUrl() + kSoftwareDir + PathSegment(name);
        SendReply(res, StatusReply("Version#" + version + "#" + url + "#"));
    };
    routes.Add(endpoints::kUpdateVersionAuto, versionRecord);
    routes.Add(endpoints::kUpdateVersionHand, versionRecord);

    routes.AddAction(endpoints::kUpdaterProgram, "", [](const HttpRequest&, HttpResponse& res) {
        res.SetContent(UpdaterScript(), "application/octet-stream");
    });
    const bool signing = !offer.secretKey.empty();
    if (signing) {
        // The updater is signed with an empty version, and the text signed is exactly the script
        // that route 822 serves.
        const std::string signature =
            SignUpdateStatement(UpdateStatement(UpdateFileRole::kUpdater, "", UpdaterScript()), offer.secretKey);
        routes.AddAction(std::string(endpoints::kUpdaterProgram) + kUpdateSignatureSuffix, "",
                         [signature](const HttpRequest&, HttpResponse& res) { res.SetContent(signature, "text/plain"); });
    }
    // A program named "Update.exe" would take the updater's own path under kSoftwareDir, so no
    // program route is added for that name.
    if (!name.empty() && name != "Update.exe") {
        // Read at every request, so a new build can be dropped in place
        // without restarting the service; its signature is made from the
        // same file as it then is.
        routes.AddAction(kSoftwareDir + name, "", [program](const HttpRequest&, HttpResponse& res) {
            std::optional<std::string> bytes = ReadWhole(program);
            // A file that is missing or unreadable at request time answers 404 with "Error".
            if (!bytes) return NotFound(res);
            res.SetContent(std::move(*bytes), "application/octet-stream");
        });
        if (signing) {
            routes.AddAction(kSoftwareDir + name + kUpdateSignatureSuffix, "",
                             [program, version, key = offer.secretKey](const HttpRequest&, HttpResponse& res) {
                                 // The statement is built from the file as it is at this request,
                                 // so the signature follows a build dropped in place without a
                                 // restart.
                                 std::optional<std::string> statement =
                                     UpdateStatementOfFile(UpdateFileRole::kProgram, version, program);
                                 if (!statement) return NotFound(res);
                                 res.SetContent(SignUpdateStatement(*statement, key), "text/plain");
                             });
        }
    }
}

std::string ReadUpdateKey(const std::string& file, std::string& error) {
    std::optional<std::string> text = ReadWhole(file);
    // The 4096-byte limit bounds what is read into memory. All blanks, tabs and line ends are then
    // stripped, so the trailing newline that WriteUpdateKeyPair writes does not reach PublicKeyOf.
    if (!text || text->size() > 4096) {
        error = "cannot read update key " + file;
        return {};
    }
    std::string key;
    for (char c : *text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') key += c;
    }
    // An empty public key from PublicKeyOf is taken to mean the text is not a usable secret key.
    if (PublicKeyOf(key).empty()) {
        error = file + " is not an update key (make one with --gen-update-key)";
        return {};
    }
    return key;
}

bool WriteUpdateKeyPair(const std::string& file, std::string& publicKey, std::string& error) {
    UpdateKeyPair pair = GenerateUpdateKeyPair();
    // An existing key is never overwritten: every client trusting it would
    // refuse the next update.
    if (!WriteFileWithMode(file, pair.secretKey + "\n", 0600, true, error)) return false;
    // The secret key is written first. If it already exists, nothing is written at all. The ".pub"
    // file is not exclusive and is replaced when present.
    if (!WriteFileWithMode(file + ".pub", pair.publicKey + "\n", 0644, false, error)) return false;
    publicKey = pair.publicKey;
    return true;
}

}  // namespace tarvo
