#include "server/UpdateRoutes.h"


#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/net/Endpoints.h"
#include "server/RouteTable.h"

namespace tarvo {

namespace {

constexpr const char* kSoftwareDir = "/vendra/software/";

// The host the client reached us by, so the program address works from
// wherever the client stands. Anything that is not a host name, an address
// or a port falls back to the address the request arrived on.
std::string ReplyHost(const HttpRequest& req) {
    std::string host = req.host;
    bool ok = !host.empty() && host.size() <= 255;
    for (char c : host) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == ':' || c == '[' || c == ']';
        ok = ok && allowed;
    }
    if (ok) {
        return host;
    }
    std::string addr = req.localAddress.find(':') != std::string::npos ? "[" + req.localAddress + "]" : req.localAddress;
    return addr + ":" + std::to_string(req.localPort);
}

std::string PathSegment(std::string_view name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_') {
            out += static_cast<char>(c);
        } else {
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

void RegisterUpdateRoutes(RouteTable& routes, const std::string& version, const std::string& program) {
    std::string name = program.empty() ? std::string() : std::filesystem::path(program).filename().string();
    auto versionRecord = [version, name](const HttpRequest& req, HttpResponse& res) {
        std::string url = name.empty() ? std::string() : "http://" + ReplyHost(req) + kSoftwareDir + PathSegment(name);
        SendReply(res, StatusReply("Version#" + version + "#" + url + "#"));
    };
    routes.Add(endpoints::kUpdateVersionAuto, versionRecord);
    routes.Add(endpoints::kUpdateVersionHand, versionRecord);

    routes.AddAction(endpoints::kUpdaterProgram, "", [](const HttpRequest&, HttpResponse& res) {
        res.SetContent(UpdaterScript(), "application/octet-stream");
    });
    if (!name.empty() && name != "Update.exe") {
        // Read at every request, so a new build can be dropped in place
        // without restarting the service.
        routes.AddAction(kSoftwareDir + name, "", [program](const HttpRequest&, HttpResponse& res) {
            std::ifstream in(program, std::ios::binary);
            if (!in) {
                res.status = 404;
                res.SetContent("Error", "text/plain");
                return;
            }
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            res.SetContent(std::move(bytes), "application/octet-stream");
        });
    }
}

}  // namespace tarvo
