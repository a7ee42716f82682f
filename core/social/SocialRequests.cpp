/*
 * Builds the request paths and dialog texts for favourites, friends and postings, and maps the
 * service's reply words to outcomes. Ids from rows and replies pass through Id, a URL encoding,
 * before entering a path, while the member's own id goes in as an int. CheckAddFriend chooses
 * between sending and the refusals that AddFriendRefusal turns into text, and ParseAddFriendReply
 * takes the new record id out of an "AddOK" reply. Nothing is kept between calls.
 */
#include "core/social/SocialRequests.h"

#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/social/FriendsList.h"

namespace tarvo {

namespace {
// Ids come from grid rows and replies: encoded, so only digits pass as they are.
std::string Id(const std::string& id) { return UrlEncodeText(id); }
}  // namespace

// Member 42 gives "B42E".
std::string FavouritesKey(long memberId) { return "B" + std::to_string(memberId) + "E"; }

std::string CollectPath(const std::string& infoId, long memberId) {
    return FormatPath(endpoints::kSetCollect, Id(infoId).c_str(), FavouritesKey(memberId).c_str());
}

std::string UncollectPath(const std::string& infoId, long memberId) {
    return FormatPath(endpoints::kCancelCollect, Id(infoId).c_str(), FavouritesKey(memberId).c_str());
}

FavouriteOutcome ClassifyCollectReply(const std::string& reply) {
    // Only exact replies count; any other text gives the failure message.
    if (reply == "SetOK") return {true, kCollectedMessage};
    if (reply == "SetError") return {false, kAlreadyCollectedMessage};
    return {false, kCollectFailedMessage};
}

FavouriteOutcome ClassifyUncollectReply(const std::string& reply) {
    if (reply == "SetCancelOK") return {true, kUncollectedMessage};
    if (reply == "SetCancelError") return {false, kUncollectErrorMessage};
    return {false, kUncollectFailedMessage};
}

std::string FriendsListPath(long memberId) {
    return FormatPath(endpoints::kGetFriends, static_cast<int>(memberId));
}

// An empty id and "0" are refused.
bool CanAddFriend(const std::string& posterId) { return !posterId.empty() && posterId != "0"; }

std::string AddFriendQuestion(const std::string& posterId, const std::string& company) {
    return "确定要将＂" + posterId + "(" + company + ")＂添加为好友吗?";
}

AddFriendCheck CheckAddFriend(const std::string& posterId, const std::string& company, long ownId,
                              const FriendsList& friends) {
    // The duplicate test comes first, so a listed friend without a company is reported as
    // kDuplicate.
    if (friends.HasMember(posterId)) return AddFriendCheck::kDuplicate;
    if (company.empty()) return AddFriendCheck::kNoCompany;
    // Here the id goes through ToInt, while CheckOpenChat compares it as text.
    if (ToInt(posterId) == ownId) return AddFriendCheck::kSelf;
    return AddFriendCheck::kSend;
}

std::string AddFriendRefusal(AddFriendCheck check, const std::string& posterId, const std::string& company) {
    switch (check) {
        case AddFriendCheck::kDuplicate:
            return "＂" + posterId + "(" + company + ")＂已经添加到好友列表,请不要重复添加!";
        case AddFriendCheck::kNoCompany: return kNoCompanyMessage;
        case AddFriendCheck::kSelf: return kAddSelfMessage;
        case AddFriendCheck::kSend: break;
    }
    // kSend gives an empty text.
    return {};
}

std::string AddFriendPath(const std::string& company, const std::string& qq, const std::string& netPhone,
                          const std::string& posterId, long ownId) {
    return FormatPath(endpoints::kAddFriend, UrlEncodeText(company).c_str(), UrlEncodeText(qq).c_str(),
                      UrlEncodeText(netPhone).c_str(), Id(posterId).c_str(), static_cast<int>(ownId));
}

AddFriendReply ParseAddFriendReply(const std::string& reply) {
    if (reply == "Error") return {AddFriendReply::Kind::kNetworkError, {}};
    // rfind at position 0 tests that the reply starts with "AddOK".
    if (reply.rfind("AddOK", 0) == 0) {
        // "AddOK" and a two-character separator; the record id follows.
        constexpr std::size_t kIdStart = 7;
        // With kIdStart at 7, a reply of seven characters or fewer gives kNoRecord; one with "123"
        // after the separator gives record "123".
        std::string record = reply.size() > kIdStart ? reply.substr(kIdStart) : std::string();
        if (record.empty()) return {AddFriendReply::Kind::kNoRecord, {}};
        return {AddFriendReply::Kind::kAdded, std::move(record)};
    }
    return {AddFriendReply::Kind::kOther, {}};
}

std::string DeleteFriendQuestion(const std::string& memberId, const std::string& name) {
    return "确定要删除好友＂" + memberId + "(" + name + ")＂吗?";
}

std::string DeleteFriendPath(const std::string& recordId) {
    // Takes the row's record id, not the friend's member id.
    return FormatPath(endpoints::kDelFriend, Id(recordId).c_str());
}

std::string MarkClosedPath(const std::string& infoId, long memberId) {
    return FormatPath(endpoints::kSetSuccessInfo, Id(infoId).c_str(), static_cast<int>(memberId));
}

std::string DeletePostingPath(const std::string& infoId, long memberId) {
    return FormatPath(endpoints::kSetDelInfo, Id(infoId).c_str(), static_cast<int>(memberId));
}

}  // namespace tarvo
