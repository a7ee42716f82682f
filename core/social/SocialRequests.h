#pragma once
// What the member does with postings and other members beyond reading them,
// as the service hears it: favourites, friends, and closing or deleting an
// own posting. Request paths, the checks before a friend is added, the reply
// words and the texts the member is shown. All text is UTF-8; replies are
// already decoded status replies.
#include <string>

namespace tarvo {

class FriendsList;

// ---- Favourites -------------------------------------------------------------
// The member's favourites on the service: "B<member id>E".
std::string FavouritesKey(long memberId);
std::string CollectPath(const std::string& infoId, long memberId);
std::string UncollectPath(const std::string& infoId, long memberId);

// The outcome of collecting or uncollecting, as the member is told it.
struct FavouriteOutcome {
    bool ok = false;
    const char* message = "";
};
// "SetOK" added, "SetError" already collected, anything else failed.
FavouriteOutcome ClassifyCollectReply(const std::string& reply);
// "SetCancelOK", "SetCancelError", anything else failed.
FavouriteOutcome ClassifyUncollectReply(const std::string& reply);

inline constexpr const char* kCollectedMessage = "已成功添加到收藏";
inline constexpr const char* kAlreadyCollectedMessage = "此信息已经收藏";
inline constexpr const char* kCollectFailedMessage = "收藏失败,请稍后再试";
inline constexpr const char* kUncollectedMessage = "已成功取消收藏";
inline constexpr const char* kUncollectErrorMessage = "取消收藏错误";
inline constexpr const char* kUncollectFailedMessage = "操作失败,请稍后再试";

// ---- Friends ----------------------------------------------------------------
std::string FriendsListPath(long memberId);

// Whether adding a poster as a friend comes to anything at all: a poster
// without a member id (empty or "0") is nobody to add, and nothing is asked.
bool CanAddFriend(const std::string& posterId);
// "确定要将＂%s(%s)＂添加为好友吗?" with the member id and the company.
std::string AddFriendQuestion(const std::string& posterId, const std::string& company);

// The checks once the member has answered the question with OK, in order.
enum class AddFriendCheck {
    kSend,        // ask the service
    kDuplicate,   // the member id is already among the friends
    kNoCompany,   // the poster has no company name to show
    kSelf,        // the member's own posting
};
AddFriendCheck CheckAddFriend(const std::string& posterId, const std::string& company, long ownId,
                              const FriendsList& friends);
// The message of a refusal ("" for kSend).
std::string AddFriendRefusal(AddFriendCheck check, const std::string& posterId, const std::string& company);

// The company name URL-encoded; the QQ number, net-phone number and poster
// id too, so that a value from the service that is not a number cannot add
// query keys of its own (digits go out as they are).
std::string AddFriendPath(const std::string& company, const std::string& qq, const std::string& netPhone,
                          const std::string& posterId, long ownId);

struct AddFriendReply {
    enum class Kind {
        kAdded,         // "AddOK" + a two-character separator + the record id
        kNoRecord,      // "AddOK" without a record id
        kNetworkError,  // "Error"
        kOther,         // anything else: nothing is shown
    };
    Kind kind = Kind::kOther;
    std::string recordId;
};
AddFriendReply ParseAddFriendReply(const std::string& reply);

inline constexpr const char* kAddFriendNetworkMessage = "添加失败,请检查网络是否正常连接后重试!";
inline constexpr const char* kAddFriendNoRecordMessage = "添加失败,请稍后重试!";
inline constexpr const char* kNoCompanyMessage = "您要添加好友的公司名称为空,无法添加为好友!";
inline constexpr const char* kAddSelfMessage = "您不能添加自己为好友!";

// "确定要删除好友＂%s(%s)＂吗?" with the friend's member id and name.
std::string DeleteFriendQuestion(const std::string& memberId, const std::string& name);
// The key is called UserID but carries the friend-record id.
std::string DeleteFriendPath(const std::string& recordId);
inline constexpr const char* kDeleteFriendOk = "DelOK";
inline constexpr const char* kDeleteFriendFailedMessage = "删除失败,请稍后重试";

// ---- Own postings -------------------------------------------------------------
std::string MarkClosedPath(const std::string& infoId, long memberId);
std::string DeletePostingPath(const std::string& infoId, long memberId);

// ---- Member pages -------------------------------------------------------------
inline constexpr const char* kNoMemberPageRightMessage = "对不起，您暂时没有权限查看会员资料.";

// The title of message boxes that ask before acting.
inline constexpr const char* kQuestionTitle = "提示";

}  // namespace tarvo
