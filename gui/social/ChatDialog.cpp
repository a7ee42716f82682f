/*
 * Builds the chat window around a ChatSession that is created with this window as its view. The
 * session calls ShowOnline, ShowMessage and ShowNote, while the buttons, shortcuts and two timers
 * call into the session. The constructor leaves the window offline and the timers stopped, and
 * Start begins both. Closing runs Shutdown once, and the window then deletes itself.
 */
#include "gui/social/ChatDialog.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>

#include "gui/social/ChatFormats.h"
#include "gui/social/ChatHistoryPanel.h"
#include "gui/social/ChatInput.h"
#include "gui/widgets/NoticeBox.h"
#include "ui_ChatDialog.h"

namespace tarvo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An unknown number gives an empty path and therefore a null pixmap.
QString PictureFile(int bitmap) {
    switch (bitmap) {
        case ChatDialog::kPicFont: return QStringLiteral(":/chat/font.png");
        case ChatDialog::kPicQq: return QStringLiteral(":/icons/feed6.png");
        case ChatDialog::kPicNoQq: return QStringLiteral(":/icons/feed7.png");
        case ChatDialog::kPicNetPhone: return QStringLiteral(":/icons/feed0.png");
        case ChatDialog::kPicNoNetPhone: return QStringLiteral(":/icons/feed1.png");
        case ChatDialog::kPicOnline: return QStringLiteral(":/chat/online.png");
        case ChatDialog::kPicOffline: return QStringLiteral(":/chat/offline.png");
        default: return {};
    }
}

std::optional<QTextCharFormat> AskFormat(const QTextCharFormat& current, QWidget* parent) {
    // A font dialog with its effects (underline, strike-out), then the colour.
    bool ok = false;
    // Cancelling the font dialog cancels the whole choice. A cancelled colour dialog returns an
    // invalid colour, in which case the current colour is kept. The result carries only the font
    // and the foreground.
    const QFont font = QFontDialog::getFont(&ok, current.font(), parent, QStringLiteral("字体"));
    if (!ok) return std::nullopt;
    const QColor colour = QColorDialog::getColor(current.foreground().color(), parent, QStringLiteral("颜色"));
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QBrush(colour.isValid() ? colour : current.foreground().color()));
    return format;
}

ChatDialog::FormatChooser& Chooser() {
    // Empty until SetFormatChooser fills it, so ChooseFormat falls back to AskFormat. It is shared
    // by every chat window.
    static ChatDialog::FormatChooser chooser;
    return chooser;
}

}  // namespace

void ChatDialog::SetFormatChooser(FormatChooser chooser) { Chooser() = std::move(chooser); }

ChatDialog::ChatDialog(Context context, ChatPartner partner, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ChatDialog>()), context_(std::move(context)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("dlg201"));
    // A closed window deletes itself, which is what makes the controller's QPointer go null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    session_ = std::make_unique<ChatSession>(context_.services, partner, context_.ownId, context_.ownCompany,
                                             *this);
    const ChatPartner& p = session_->Partner();

    // Pictures and tool tips.
    SetPicture(ui_->btn1125, kPicFont);
    SetPicture(ui_->btn1008, p.qq.empty() ? kPicNoQq : kPicQq);
    SetPicture(ui_->btn1009, p.netPhone.empty() ? kPicNoNetPhone : kPicNetPhone);
    SetPicture(ui_->picStatus, kPicOffline);
    const QString detailTip = QStringLiteral("点击查看 %1 的详细资料").arg(Q(p.company));
    ui_->lbl1126->setToolTip(detailTip);
    ui_->btn1010->setToolTip(detailTip);
    ui_->lbl1129->setToolTip(QStringLiteral("添加 %1 为好友").arg(Q(p.company)));
    ui_->lbl1129->hide();
    ui_->btn1122->hide();

    // Header label, title, input limit.
    ui_->lbl1126->setText(Q(ChatKey(p)));
    // The filter makes a click on the header label open the member page (see eventFilter).
    ui_->lbl1126->installEventFilter(this);
    setWindowTitle(QStringLiteral("与 %1 聊天中").arg(Q(p.company)));
    ui_->edit1120->SetMaxCharacters(static_cast<int>(kChatMaxCharacters));
    inputFormat_ = ChatFormats::Text();
    ui_->edit1120->setCurrentCharFormat(inputFormat_);

    // Offline until the first status check says otherwise.
    ui_->btn1123->setEnabled(false);
    ui_->edit1120->setReadOnly(true);

    connect(ui_->btn1123, &QPushButton::clicked, this, &ChatDialog::SendInput);
    connect(ui_->edit1120, &ChatInput::sendRequested, this, &ChatDialog::SendInput);
    connect(ui_->btn1125, &QPushButton::clicked, this, &ChatDialog::ChooseFormat);
    connect(ui_->btn1121, &QPushButton::clicked, this, &ChatDialog::ToggleHistory);
    connect(ui_->btn1005, &QPushButton::clicked, this, &ChatDialog::close);
    connect(ui_->btn1008, &QPushButton::clicked, this, [this] {
        if (context_.qqChat) context_.qqChat(this, session_->Partner());
        // After an outside launcher, the window comes forward and the input field gets focus
        // again.
        AfterOutsideAction();
    });
    connect(ui_->btn1009, &QPushButton::clicked, this, [this] {
        if (context_.netPhoneCall) context_.netPhoneCall(this, session_->Partner());
        AfterOutsideAction();
    });
    connect(ui_->btn1010, &QPushButton::clicked, this, [this] {
        if (context_.memberPage) context_.memberPage(session_->Partner());
    });

    // Alt+1 sends, as long as this window is the active one.
    auto* altOne = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_1), this);
    altOne->setObjectName(QStringLiteral("shortcutAlt1"));
    altOne->setContext(Qt::WindowShortcut);
    connect(altOne, &QShortcut::activated, this, &ChatDialog::SendInput);

    statusTimer_ = new QTimer(this);
    statusTimer_->setObjectName(QStringLiteral("timer0"));
    statusTimer_->setInterval(ChatSession::kStatusIntervalMs);
    connect(statusTimer_, &QTimer::timeout, this, [this] { session_->CheckStatus(); });
    pollTimer_ = new QTimer(this);
    pollTimer_->setObjectName(QStringLiteral("timer1"));
    pollTimer_->setInterval(ChatSession::kPollIntervalMs);
    connect(pollTimer_, &QTimer::timeout, this, [this] { session_->PollMessages(); });
}

ChatDialog::~ChatDialog() { Shutdown(); }

void ChatDialog::Start() {
    session_->Open();
    statusTimer_->start();
    pollTimer_->start();
}

const ChatPartner& ChatDialog::Partner() const { return session_->Partner(); }

std::string ChatDialog::Key() const { return ChatKey(session_->Partner()); }

void ChatDialog::SetPicture(QWidget* widget, int bitmap) {
    widget->setProperty("bitmap", bitmap);
    const QPixmap pixmap(PictureFile(bitmap));
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setPixmap(pixmap);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setIcon(QIcon(pixmap));
        button->setIconSize(QSize(16, 16));
    }
}

// ---------------------------------------------------------------------------
// The view

void ChatDialog::ShowOnline(bool online) {
    // The send button and the input field follow the status together. SendInput checks the button,
    // so Alt+1 and Ctrl+Enter are also blocked while the partner is offline.
    SetPicture(ui_->picStatus, online ? kPicOnline : kPicOffline);
    ui_->btn1123->setEnabled(online);
    ui_->edit1120->setReadOnly(!online);
}

void ChatDialog::Append(const QString& text, const QTextCharFormat& format) {
    // A separate cursor always writes at the document's end, wherever the view's own cursor or
    // selection happens to be.
    QTextCursor cursor(ui_->edit1119->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
}

void ChatDialog::ShowMessage(const std::string& header, const std::string& text, bool own) {
    Append(Q(header), own ? ChatFormats::OwnHeader() : ChatFormats::PartnerHeader());
    // The text goes on the line below the header, in the member's current input format. It ends
    // with a space and a line break, so the next header starts on a new line.
    Append(QStringLiteral("\n") + Q(text) + QStringLiteral(" \n"), inputFormat_);
    ui_->edit1119->verticalScrollBar()->setValue(ui_->edit1119->verticalScrollBar()->maximum());
}

void ChatDialog::ShowNote(const std::string& note) {
    Append(Q(note), ChatFormats::Note());
    ui_->edit1119->verticalScrollBar()->setValue(ui_->edit1119->verticalScrollBar()->maximum());
}

// ---------------------------------------------------------------------------
// Commands

void ChatDialog::SendInput() {
    if (closed_ || !ui_->btn1123->isEnabled()) return;
    const std::string text = ui_->edit1120->toPlainText().toStdString();
    // On kEmpty and kTooLong the input stays as typed so it can be edited; only kOk clears it.
    switch (session_->Send(text)) {
        case ChatTextCheck::kEmpty:
            ShowMessageBox(QString::fromUtf8(kChatEmptyMessage));
            return;
        case ChatTextCheck::kTooLong:
            ShowMessageBox(QString::fromUtf8(kChatTooLongMessage));
            return;
        case ChatTextCheck::kOk:
            break;
    }
    ui_->edit1120->clear();
    // The format is set again after clear so that what is typed next keeps the member's font and
    // colour.
    ui_->edit1120->setCurrentCharFormat(inputFormat_);
    ui_->edit1120->setFocus();
}

void ChatDialog::ShowMessageBox(const QString& text) {
    NoticeBox::Show(this, text);
    AfterOutsideAction();
}

void ChatDialog::AfterOutsideAction() {
    // Modal dialogs run their own event loop, so the window may have closed meanwhile; in that
    // case nothing is raised.
    if (closed_) return;
    raise();
    activateWindow();
    ui_->edit1120->setFocus();
}

void ChatDialog::ChooseFormat() {
    const FormatChooser& chooser = Chooser();
    const std::optional<QTextCharFormat> chosen =
        chooser ? chooser(inputFormat_, this) : AskFormat(inputFormat_, this);
    // The same check as in AfterOutsideAction: a choice that returns after the window has closed
    // is dropped.
    if (closed_) return;
    if (chosen) {
        inputFormat_ = *chosen;
        // The whole input takes the new format, and so does what is typed next.
        QTextCursor all(ui_->edit1120->document());
        all.select(QTextCursor::Document);
        // The merge changes only the properties the chosen format sets (from AskFormat, the font
        // and colour) and leaves the others on the text.
        all.mergeCharFormat(inputFormat_);
        ui_->edit1120->setCurrentCharFormat(inputFormat_);
    }
    AfterOutsideAction();
}

void ChatDialog::ToggleHistory() {
    // A second click closes and deletes the panel. history_ is a QPointer, so it reads null
    // afterwards, and the next click builds a new panel that loads the history again.
    if (history_) {
        history_->close();
        delete history_;
        return;
    }
    // The panel is a child of this window and starts loading the history in its constructor.
    history_ = new ChatHistoryPanel(*session_, this);
    history_->show();
}

ChatHistoryPanel* ChatDialog::HistoryPanel() const { return history_; }

// ---------------------------------------------------------------------------
// Window events

bool ChatDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->lbl1126 && event->type() == QEvent::MouseButtonRelease) {
        if (context_.memberPage) context_.memberPage(session_->Partner());
        // Returning true consumes the release, so the label handles it no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ChatDialog::keyPressEvent(QKeyEvent* event) {
    // Keys with Ctrl never reach the dialog's own handling; Ctrl+Enter sends.
    if (event->modifiers() & Qt::ControlModifier) {
        // The input field handles Ctrl+Enter itself and accepts it, so this path serves presses
        // that reach the dialog, for example with focus on a button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) SendInput();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ChatDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // Keeps the panel directly under the window after each move, and after each resize below.
    if (history_) history_->Follow();
}

void ChatDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (history_) history_->Follow();
}

// Esc and other rejects go through close, so they reach closeEvent and Shutdown just like the
// close button.
void ChatDialog::reject() { close(); }

void ChatDialog::closeEvent(QCloseEvent* event) {
    // Not QDialog's own handling: that would reject() again instead of
    // letting the window close (and be deleted).
    Shutdown();
    event->accept();
}

void ChatDialog::Shutdown() {
    // closed_ makes this run once, whether it comes from closeEvent or the destructor, so
    // chatClosed is emitted once.
    if (closed_) return;
    closed_ = true;
    // The timers stop first, so no later tick calls into the closed session.
    statusTimer_->stop();
    pollTimer_->stop();
    session_->Close();
    // The panel is deleted now rather than with the window, and its destructor sets the cancel
    // flag.
    if (history_) delete history_;
    emit chatClosed(QString::fromStdString(Key()));
}

}  // namespace tarvo
