/*
 * Wires member chat into the main window. The constructor registers a grid-column hook and the
 * engine's chat-poll handler, and Shutdown clears both again. Column clicks, OpenChat and the
 * poll's senders all end in OpenChatWindow, which keeps one dialog per ChatKey in open_. Each
 * dialog removes its own entry through chatClosed, and Shutdown deletes every dialog still open.
 */
#include "gui/social/ChatController.h"

#include "core/app/AppObject.h"
#include "core/feed/FeedRecord.h"
#include "core/social/Contact.h"
#include "gui/social/ChatDialog.h"
#include "gui/social/ContactActions.h"
#include "gui/widgets/NoticeBox.h"

namespace tarvo {

// The lambda reads the service host at each use instead of once here.
ChatController::ChatController(MainWindow& window)
    : window_(window),
      incoming_(window.App().GetTransport(), [&app = window.App()] { return app.ServiceHost(); },
                window.GetDispatcher(), window.Tasks()) {
    window_.SetContactColumnHook([this](int row, int col) { OnContactColumn(row, col); });
    window_.Engine().SetChatPollHandler([this] { PollIncoming(); });
}

ChatController::~ChatController() { Shutdown(); }

void ChatController::Shutdown() {
    // Runs only once; the destructor calls it again and returns here.
    if (shutDown_) return;
    shutDown_ = true;
    incoming_.Shutdown();
    window_.Engine().SetChatPollHandler({});
    window_.SetContactColumnHook({});
    // The windows go before the main window's state they use.
    auto open = std::move(open_);
    // The map is moved out first because deleting a dialog runs its Shutdown, which emits
    // chatClosed, and that handler erases from open_. With open_ already empty the handler finds
    // nothing, so the loop's iterators stay valid.
    open_.clear();
    for (auto& [key, dialog] : open) {
        // A QPointer is null for a dialog that has already deleted itself, and that entry is
        // skipped.
        if (dialog) delete dialog.data();
    }
}

void ChatController::OpenChat(const ChatPartner& partner) {
    if (!window_.LoggedIn()) return;
    // The check takes the partner's id, the member's own id and the guest flag. kSelf shows the
    // chat-with-self message instead of a window.
    switch (CheckOpenChat(partner.memberId, window_.Profile().memberId, window_.IsGuest())) {
        case OpenChatCheck::kIgnore:
            return;
        case OpenChatCheck::kSelf:
            window_.ShowMessage(QString::fromUtf8(kChatWithSelfMessage));
            return;
        case OpenChatCheck::kOpen:
            OpenChatWindow(partner);
            return;
    }
}

ChatDialog* ChatController::FindChat(const std::string& key) const {
    auto it = open_.find(key);
    return it == open_.end() ? nullptr : it->second.data();
}

std::vector<ChatDialog*> ChatController::OpenChats() const {
    std::vector<ChatDialog*> out;
    for (const auto& [key, dialog] : open_) {
        if (dialog) out.push_back(dialog.data());
    }
    return out;
}

ChatDialog* ChatController::OpenChatWindow(const ChatPartner& partner) {
    if (shutDown_) return nullptr;
    const std::string key = ChatKey(partner);
    if (ChatDialog* open = FindChat(key)) {
        // A chat with this partner is already open: that one comes forward.
        if (open->isMinimized()) open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }

    MainWindow& w = window_;
    AppObject& app = w.App();
    ChatDialog::Context context{
        ChatServices{app.GetTransport(), [&app] { return app.ServiceHost(); }, w.GetDispatcher(), w.Tasks(),
                     w.GetClock(), w.Database(), w.GetSound()},
        w.Profile().memberId,
        w.Profile().company,
        [&w](QWidget* parent, const ChatPartner& p) { QqChat(w, parent, p.qq, true); },
        [&w](QWidget* parent, const ChatPartner& p) { NetPhoneCall(w, parent, p.netPhone); },
        [&w](const ChatPartner& p) { MemberPage(w, p.memberId); },
    };
    // Owned by the desktop, not by the main window: it stays up while the
    // main window is hidden in the tray.
    auto* dialog = new ChatDialog(std::move(context), partner, nullptr);
    // The entry goes null if the dialog is deleted, and the chatClosed handler removes it by the
    // key the dialog reports.
    open_[key] = dialog;
    connect(dialog, &ChatDialog::chatClosed, this, [this](const QString& closedKey) {
        auto it = open_.find(closedKey.toStdString());
        if (it != open_.end()) open_.erase(it);
    });
    dialog->show();
    // Start comes after show: it opens the session and starts the dialog's two timers.
    dialog->Start();
    return dialog;
}

void ChatController::PollIncoming() {
    if (shutDown_ || !window_.LoggedIn() || window_.IsGuest()) return;
    incoming_.Poll(window_.Profile().memberId,
                   [this](const std::vector<ChatPartner>& senders) { OnSenders(senders); });
}

void ChatController::OnSenders(const std::vector<ChatPartner>& senders) {
    if (shutDown_) return;
    const bool hidden = !window_.isVisible();
    for (const ChatPartner& sender : senders) {
        // Newness is taken before OpenChatWindow, because afterwards the key is always found. So
        // the sound plays only for newly opened windows: two senders, one of them already open,
        // give one sound.
        const bool isNew = FindChat(ChatKey(sender)) == nullptr;
        if (!OpenChatWindow(sender)) continue;
        if (isNew) window_.GetSound().Play(ChatSession::kMessageSound);
        // Visibility is read once before the loop, so every sender in a batch is treated alike.
        if (hidden) {
            window_.GetNotifier().Notify(kNotifyTitle, "您有来自 " + ChatKey(sender) + " 的新消息");
        }
    }
}

void ChatController::OnContactColumn(int row, int col) {
    // The icon columns act only for a member, never in a guest session.
    if (!window_.LoggedIn() || window_.IsGuest()) return;
    const FeedRow* data = window_.Table().RowAt(row);
    if (!data) return;
    const FeedRow& r = *data;
    // The chat column goes through OpenChat and its checks. The QQ and net-phone columns launch
    // directly with the main window as parent, and any other column does nothing.
    if (col == kColChatIcon) {
        OpenChat(ChatPartner{r[kColCompany], r[kColQq], r[kColNetPhone], r[kColPoster]});
    } else if (col == kColQqIcon) {
        QqChat(window_, &window_, r[kColQq], true);
    } else if (col == kColNetPhoneIcon) {
        NetPhoneCall(window_, &window_, r[kColNetPhone]);
    }
}

}  // namespace tarvo
