#pragma once
// The texts of member chat: the partner's key, the sending rules, the "<br>"
// wire form of line breaks, the service's chat replies and the headers of the
// conversation view. All text is UTF-8; the replies are already decoded.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// The member a chat is held with.
struct ChatPartner {
    std::string company;
    std::string qq;
    std::string netPhone;
    std::string memberId;  // decimal text as the service or the grid gave it

    bool operator==(const ChatPartner&) const = default;
};

// "%s(%s)": company name and member id. One chat window per key.
std::string ChatKey(const ChatPartner& partner);

// ---- Sending rules ---------------------------------------------------------
inline constexpr std::size_t kChatMaxCharacters = 100;

inline constexpr const char* kChatEmptyMessage = "发送内容不能为空，\n请重新输入！";
inline constexpr const char* kChatTooLongMessage =
    "发送内容太长，\n请重新输入！\n发送内容应小于100个字";

// Line breaks as the input field hands them over ("\n", "\r\n" or "\r")
// written as CR LF, the form the sending rules and the wire form start from.
std::string WithCrLf(std::string_view text);

// Characters of the text as GBK counts them: every character is one, whether
// it takes one byte or two (or four, for the few outside GBK). A line break
// (CR LF) is two.
std::size_t ChatCharacterCount(std::string_view crlfText);

enum class ChatTextCheck { kOk, kEmpty, kTooLong };
// Empty (or nothing but one line break) and longer than 100 characters are
// refused; exactly 100 is accepted. Takes the text with CR LF line breaks.
ChatTextCheck CheckChatText(std::string_view crlfText);

// ---- Wire form ---------------------------------------------------------------
// Every line break (CR LF, or a lone LF or CR) as "<br>": how a message is
// sent and stored.
std::string ToChatWire(std::string_view text);
// Every "<br>" as "\n": how a received or stored message is shown.
std::string FromChatWire(std::string_view wire);

// ---- Replies -------------------------------------------------------------------
// "GetMsgInfo": after the first "@@", records each ended by "@@"; a record
// is three fields separated by "||", the third (the text) running to the
// end of the record. Returns the texts in reply order, still in wire form.
// A record without two "||" carries no text and is skipped.
std::vector<std::string> ParseChatMessages(std::string_view reply);

// "AutoGetSendInfo": after the first "@@", records each ended by "@@"
// (a last record may lack its "@@"); each is company, QQ, net phone and
// member id separated by "||", the id running to the end of the record.
// Records without four fields or without a member id are skipped.
std::vector<ChatPartner> ParseWaitingSenders(std::string_view reply);

// "GetOnLineSign": an empty reply and "Error" are 0 (offline); anything else
// is read as a decimal integer (leading blanks and sign allowed; digits up to
// the first other character; none at all reads as 0).
long ParseOnlineStatus(std::string_view reply);

// ---- Conversation view -----------------------------------------------------
// "%d:%s:%s": the hour in decimal, minutes and seconds with two digits.
std::string ChatClockText(int hour, int minute, int second);
// "%s %s ": the sender's name and the time of display.
std::string ChatHeader(std::string_view sender, std::string_view clock);

inline constexpr const char* kChatOfflineNote =
    "　该好友不在线，无法与其进行＂网内聊天＂，您可以用＂QQ聊天＂或＂网络电话＂与其进行联系。\n";
// "%s" is the message in its wire form.
std::string ChatSendFailedNote(std::string_view wireText);

}  // namespace tarvo
