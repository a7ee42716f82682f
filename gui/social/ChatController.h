#pragma once
// Member chat in the main window: opening a chat (with its checks) from the
// feed grid's chat column, the grid's QQ and net-phone columns, and the
// incoming-chat poll of timer 6, which opens a window for every member who
// has written, with the message sound and, while the main window is hidden
// in the tray, a desktop notification. Keeps the open-chats list: one
// window per partner key.
#include <QObject>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "core/social/ChatText.h"
#include "core/social/IncomingChatPoll.h"
#include "gui/feed/MainWindow.h"

namespace tarvo {

class ChatDialog;

class ChatController : public QObject, public Feature {
    Q_OBJECT
public:
    static constexpr const char* kNotifyTitle = "网内聊天";

    explicit ChatController(MainWindow& window);
    ~ChatController() override;
    void Shutdown() override;

    // Opening a chat from a posting or a friend: nothing for a guest or a
    // partner without a member id, a message for the member's own posting,
    // otherwise the chat window.
    void OpenChat(const ChatPartner& partner);
    // Opens the window for the partner, or brings the open one forward.
    ChatDialog* OpenChatWindow(const ChatPartner& partner);
    ChatDialog* FindChat(const std::string& key) const;
    std::vector<ChatDialog*> OpenChats() const;

    // Timer 6: asks the service who has written.
    void PollIncoming();

private:
    void OnContactColumn(int row, int col);
    void OnSenders(const std::vector<ChatPartner>& senders);

    MainWindow& window_;
    IncomingChatPoll incoming_;
    std::map<std::string, QPointer<ChatDialog>> open_;
    bool shutDown_ = false;
};

}  // namespace tarvo
