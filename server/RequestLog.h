#pragma once
// --request-log FILE: one line per request, written as the request arrives:
// the local time with milliseconds, a blank, and the request target exactly
// as the client sent it (path and query, still URL-encoded). Lines are
// appended with one write each, so lines of concurrent requests never mix.
#include <chrono>
#include <string>
#include <string_view>

namespace tarvo {

class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Opens FILE for appending (created with mode 0644). False, with a
    // message, when it cannot be.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    // Writes the line of one request; does nothing when not open.
    void Write(std::string_view target);

    // "YYYY-MM-DD hh:mm:ss.mmm TARGET\n"; control characters in the target
    // become "?", so one request is always one line.
    static std::string Line(std::chrono::system_clock::time_point when, std::string_view target);

private:
    int fd_ = -1;
};

}  // namespace tarvo
