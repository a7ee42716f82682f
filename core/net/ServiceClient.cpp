#include "core/net/ServiceClient.h"

#include <curl/curl.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "core/net/Endpoints.h"
#include "core/net/MemberScope.h"

namespace tarvo {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyHandle {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    ~EasyHandle() {
        if (headers) curl_slist_free_all(headers);
        if (h) curl_easy_cleanup(h);
    }
    bool AddHeader(const char* line) {
        curl_slist* next = curl_slist_append(headers, line);
        if (!next) return false;
        headers = next;
        return true;
    }
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::string*>(user);
    const size_t n = size * count;
    try {
        // The body is read line by line and each line loses its line feed;
        // carriage returns stay.
        for (size_t i = 0; i < n; ++i) {
            if (data[i] != '\n') out->push_back(data[i]);
        }
    } catch (...) {
        return 0;  // out of memory: abort the transfer, keep what we have
    }
    return n;
}

struct FileSink {
    std::FILE* file = nullptr;
    bool failed = false;
};

size_t WriteFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const size_t n = size * count;
    if (std::fwrite(data, 1, n, sink->file) != n) {
        sink->failed = true;
        return 0;
    }
    return n;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* progress = static_cast<ServiceClient::Progress*>(user);
    if (progress && *progress) {
        try {
            (*progress)(static_cast<long long>(dlnow), static_cast<long long>(dltotal));
        } catch (...) {
        }
    }
    return 0;
}

}  // namespace

ServiceClient::ServiceClient() { GlobalInit(); }

long ServiceClient::Tick() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const std::int64_t ms = static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    // The tick is a 32-bit count that wraps; keep its signed reading.
    return static_cast<long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(ms)));
}

std::string ServiceClient::BuildUrl(const std::string& host, const std::string& path, long tick) {
    const std::string url = RequestUrl(host, path);
    return FormatPath(url.find('?') == std::string::npos ? "%s?tmp=%ld" : "%s&tmp=%ld", url.c_str(), tick);
}

void ServiceClient::SetSessionToken(const std::string& token) {
    std::lock_guard lock(sessionMutex_);
    session_ = token;
}

std::string ServiceClient::SessionToken() const {
    std::lock_guard lock(sessionMutex_);
    return session_;
}

std::string ServiceClient::Get(const std::string& host, const std::string& path) {
    std::string body;
    try {
        GlobalInit();
        EasyHandle easy;
        if (!easy.h) return {};
        const std::string url = BuildUrl(host, WithSession(path, SessionToken()), Tick());
        // The fixed header block; the empty "Expect:" and the explicit values
        // keep curl from adding its own Accept or User-Agent lines.
        if (!easy.AddHeader("Accept:*/*") || !easy.AddHeader("Accept-Language:zh-cn") ||
            !easy.AddHeader("User-Agent:MirelNewClient")) {
            return {};
        }
        curl_easy_setopt(easy.h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy.h, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(easy.h, CURLOPT_HTTPHEADER, easy.headers);
        curl_easy_setopt(easy.h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy.h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy.h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(easy.h, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
        curl_easy_setopt(easy.h, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy.h, CURLOPT_WRITEFUNCTION, &CollectBody);
        curl_easy_setopt(easy.h, CURLOPT_WRITEDATA, &body);
        // Any failure ends the request; what arrived before it is the reply,
        // and the HTTP status is not looked at.
        curl_easy_perform(easy.h);
    } catch (...) {
    }
    return body;
}

int ServiceClient::Download(const std::string& url, const std::string& file) {
    return Download(url, file, Progress{});
}

int ServiceClient::Download(const std::string& url, const std::string& file, Progress progress) {
    try {
        GlobalInit();
        EasyHandle easy;
        if (!easy.h) return -1;
        if (!easy.AddHeader("Accept: */*") || !easy.AddHeader("Cache-Control: no-cache") ||
            !easy.AddHeader("Pragma: no-cache")) {
            return -1;
        }
        const std::string agent = FormatPath("Agent%ld", Tick());
        FileSink sink;
        sink.file = std::fopen(file.c_str(), "wb");
        if (!sink.file) return -1;
        curl_easy_setopt(easy.h, CURLOPT_URL, url.c_str());
        // The address comes from a service reply: only the web, never a local
        // file or another protocol curl happens to know.
        curl_easy_setopt(easy.h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy.h, CURLOPT_HTTPHEADER, easy.headers);
        curl_easy_setopt(easy.h, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(easy.h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy.h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy.h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(easy.h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
        curl_easy_setopt(easy.h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
        curl_easy_setopt(easy.h, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy.h, CURLOPT_WRITEFUNCTION, &WriteFile);
        curl_easy_setopt(easy.h, CURLOPT_WRITEDATA, &sink);
        if (progress) {
            curl_easy_setopt(easy.h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
            curl_easy_setopt(easy.h, CURLOPT_XFERINFODATA, &progress);
            curl_easy_setopt(easy.h, CURLOPT_NOPROGRESS, 0L);
        }
        const CURLcode rc = curl_easy_perform(easy.h);
        const bool closed = std::fclose(sink.file) == 0;
        long status = 0;
        curl_easy_getinfo(easy.h, CURLINFO_RESPONSE_CODE, &status);
        // An error page is not the program file that was asked for: writing
        // it over the program would break the installation, so it fails the
        // download like a transfer cut short or a file not fully written.
        return (rc == CURLE_OK && !sink.failed && closed && status < 400) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

}  // namespace tarvo
