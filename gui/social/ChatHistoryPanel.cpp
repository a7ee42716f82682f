/*
 * A frameless tool window parented to a chat window; the constructor places it with Follow and has
 * LoadHistory feed entries to Append.
 */
#include "gui/social/ChatHistoryPanel.h"

#include <QTextCursor>

#include "gui/social/ChatFormats.h"
#include "ui_ChatHistoryPanel.h"

namespace tarvo {

ChatHistoryPanel::ChatHistoryPanel(ChatSession& session, QWidget* chatWindow)
    : QDialog(chatWindow, Qt::Tool | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::ChatHistoryPanel>()),
      chatWindow_(chatWindow),
      cancelled_(std::make_shared<std::atomic<bool>>(false)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("dlg214"));
    Follow();
    // The cancel flag is shared with LoadHistory, and the destructor sets it.
    session.LoadHistory([this](const ChatHistoryEntry& entry) { Append(entry); }, cancelled_);
}

ChatHistoryPanel::~ChatHistoryPanel() { cancelled_->store(true); }

QTextEdit* ChatHistoryPanel::View() const { return ui_->edit1133; }

void ChatHistoryPanel::Follow() {
    const QRect frame = chatWindow_->frameGeometry();
    // QRect's bottom is top + height − 1, so + 1 is the first row below the frame. For example, a
    // frame at top 100 and 400 high ends at 499, and the panel starts at 500.
    setGeometry(frame.left(), frame.bottom() + 1, frame.width(), kHeight);
}

void ChatHistoryPanel::Append(const ChatHistoryEntry& entry) {
    QTextCursor cursor(ui_->edit1133->document());
    cursor.movePosition(QTextCursor::End);
    // A new block goes only between entries, so the first entry has no empty line above it.
    if (entries_ > 0) cursor.insertBlock();
    cursor.insertText(QString::fromStdString(entry.header), ChatFormats::HistoryHeader());
    cursor.insertText(QStringLiteral("\n") + QString::fromStdString(entry.text), ChatFormats::Text());
    ++entries_;
}

}  // namespace tarvo
