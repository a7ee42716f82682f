/*
 * Builds QQ addresses, tests for and starts the net-phone program, and sorts a request to open a
 * chat; only NetPhone keeps state, its two paths.
 */
#include "core/social/Contact.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"

namespace tarvo {

std::string QqAddress(const std::string& number, const std::string& site) {
    return FormatPath(endpoints::kQqMessage, UrlEncodeText(number).c_str(), site.c_str());
}

NetPhone::NetPhone(std::string program, std::string downloadAddress)
    : program_(std::move(program)), download_(std::move(downloadAddress)) {}

bool NetPhone::Installed() const {
    if (program_.empty()) return false;
    struct stat st{};
    // A directory, or a file this process may not execute, counts as not installed.
    return ::stat(program_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(program_.c_str(), X_OK) == 0;
}

std::string NetPhone::DialArgument(const std::string& number) { return "dial?" + number; }

bool NetPhone::Dial(Launcher& launcher, const std::string& number) const {
    return launcher.Run(program_, DialArgument(number));
}

OpenChatCheck CheckOpenChat(const std::string& partnerId, long ownId, bool guest) {
    if (guest || partnerId.empty() || partnerId == "0") return OpenChatCheck::kIgnore;
    // Text comparison: ownId 7 and partner "007" give kOpen, not kSelf.
    if (partnerId == std::to_string(ownId)) return OpenChatCheck::kSelf;
    return OpenChatCheck::kOpen;
}

}  // namespace tarvo
