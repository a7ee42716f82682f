#include "server/RequestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tarvo {

RequestLog::~RequestLog() {
    if (fd_ >= 0) ::close(fd_);
}

bool RequestLog::Open(const std::string& path, std::string& error) {
    // Request targets hold passwords (the login) and session tokens: for
    // the service's own user only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write request log " + path + ": " + std::strerror(errno);
        return false;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

std::string RequestLog::Line(std::chrono::system_clock::time_point when, std::string_view target) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(when);
    const long millis = static_cast<long>(duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03ld ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    std::string line = stamp;
    line.reserve(line.size() + target.size() + 1);
    for (char c : target) {
        const auto u = static_cast<unsigned char>(c);
        line += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    line += '\n';
    return line;
}

void RequestLog::Write(std::string_view target) {
    if (fd_ < 0) return;
    const std::string line = Line(std::chrono::system_clock::now(), target);
    // O_APPEND makes each write land whole at the end; a short write (disk
    // full) loses the rest of that line only.
    [[maybe_unused]] const ssize_t n = ::write(fd_, line.data(), line.size());
}

}  // namespace tarvo
