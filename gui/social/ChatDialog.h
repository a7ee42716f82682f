#pragma once
// The chat window with one partner: the conversation, the input field, the
// partner's online picture, send, font and colour, QQ, net phone, the
// partner's member page and the history panel. The conversation itself
// (status checks, polls, sending, the local log) is a ChatSession; this
// window is its view and holds the two timers that drive it.
#include <QDialog>
#include <QPointer>
#include <QTextCharFormat>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/social/ChatSession.h"

class QTimer;
class QLabel;
class QPushButton;
class QTextEdit;

namespace Ui {
class ChatDialog;
}

namespace tarvo {

class ChatHistoryPanel;
class ChatInput;

class ChatDialog : public QDialog, public ChatView {
    Q_OBJECT
public:
    // What the window needs from the program around it.
    struct Context {
        ChatServices services;
        long ownId = 0;
        std::string ownCompany;
        // The contact launchers, with their messages, for the partner.
        std::function<void(QWidget* parent, const ChatPartner&)> qqChat;
        std::function<void(QWidget* parent, const ChatPartner&)> netPhoneCall;
        std::function<void(const ChatPartner&)> memberPage;
    };

    // Pictures (the bitmap numbers), also set as the "bitmap" property of
    // their widget.
    static constexpr int kPicFont = 207;
    static constexpr int kPicQq = 208, kPicNoQq = 209;
    static constexpr int kPicNetPhone = 210, kPicNoNetPhone = 211;
    static constexpr int kPicOnline = 212, kPicOffline = 213;

    ChatDialog(Context context, ChatPartner partner, QWidget* parent = nullptr);
    ~ChatDialog() override;

    // Runs the opening steps: status check (then the offline note), the
    // first poll, the two timers.
    void Start();

    const ChatPartner& Partner() const;
    std::string Key() const;
    ChatSession& Session() { return *session_; }

    // ---- ChatView ------------------------------------------------------------
    void ShowOnline(bool online) override;
    void ShowMessage(const std::string& header, const std::string& text, bool own) override;
    void ShowNote(const std::string& note) override;

    // Send button, Ctrl+Enter, Alt+1: only while the partner is online.
    void SendInput();
    void ChooseFormat();
    void ToggleHistory();
    ChatHistoryPanel* HistoryPanel() const;
    const QTextCharFormat& InputFormat() const { return inputFormat_; }

    // The font and colour dialog; tests put their own answer here. An empty
    // result means Cancel. Pass an empty function to restore the real one.
    using FormatChooser = std::function<std::optional<QTextCharFormat>(const QTextCharFormat&, QWidget*)>;
    static void SetFormatChooser(FormatChooser chooser);

signals:
    // Emitted once, when the window closes.
    void chatClosed(const QString& key);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPicture(QWidget* widget, int bitmap);
    void ShowMessageBox(const QString& text);
    void AfterOutsideAction();
    void Append(const QString& text, const QTextCharFormat& format);
    void Shutdown();

    std::unique_ptr<Ui::ChatDialog> ui_;
    Context context_;
    std::unique_ptr<ChatSession> session_;
    QTextCharFormat inputFormat_;
    QTimer* statusTimer_ = nullptr;  // timer 0
    QTimer* pollTimer_ = nullptr;    // timer 1
    QPointer<ChatHistoryPanel> history_;
    bool closed_ = false;
};

}  // namespace tarvo
