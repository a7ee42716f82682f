#pragma once
// Telling the service what the member did with a posting of their own:
// marked closed ("成交") or deleted. Both answer with a status word that
// nobody acts on; the local change stands whatever the reply.
#include <string>

namespace tarvo {

class Transport;

// "SetSuccessInfoSign" for the posting `postingId` of member `memberId`;
// returns the decoded reply.
std::string SendPostingClosed(Transport& transport, const std::string& host, const std::string& postingId,
                              long memberId);
// "SetDelInfoSign", the same way.
std::string SendPostingDeleted(Transport& transport, const std::string& host, const std::string& postingId,
                               long memberId);

}  // namespace tarvo
