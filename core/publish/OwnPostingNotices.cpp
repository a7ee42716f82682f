#include "core/publish/OwnPostingNotices.h"

#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/Transport.h"

namespace tarvo {
namespace {

std::string Send(Transport& transport, const std::string& host, const char* endpoint, const std::string& postingId,
                 long memberId) {
    // The id comes from the local history; encoded so that whatever it holds
    // stays one query value.
    return StatusReplyText(transport.Get(
        host, FormatPath(endpoint, UrlEncodeText(postingId).c_str(), static_cast<int>(memberId))));
}

}  // namespace

std::string SendPostingClosed(Transport& transport, const std::string& host, const std::string& postingId,
                              long memberId) {
    return Send(transport, host, endpoints::kSetSuccessInfo, postingId, memberId);
}

std::string SendPostingDeleted(Transport& transport, const std::string& host, const std::string& postingId,
                               long memberId) {
    return Send(transport, host, endpoints::kSetDelInfo, postingId, memberId);
}

}  // namespace tarvo
