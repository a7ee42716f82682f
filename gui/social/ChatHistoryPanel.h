#pragma once
// The history panel under a chat window: the pair's last ten messages from
// the local log, newest first, each appearing 80 ms after the one before.
// It sits directly below its chat window, as wide as it and 150 pixels high,
// and follows it when it moves; it lives no longer than its window.
#include <QDialog>
#include <atomic>
#include <memory>

#include "core/social/ChatSession.h"

class QTextEdit;

namespace Ui {
class ChatHistoryPanel;
}

namespace tarvo {

class ChatHistoryPanel : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHeight = 150;

    // `chatWindow` is the window it sits under (and its parent).
    ChatHistoryPanel(ChatSession& session, QWidget* chatWindow);
    ~ChatHistoryPanel() override;

    // Puts the panel under its chat window again.
    void Follow();
    QTextEdit* View() const;
    int EntriesShown() const { return entries_; }

private:
    void Append(const ChatHistoryEntry& entry);

    std::unique_ptr<Ui::ChatHistoryPanel> ui_;
    QWidget* chatWindow_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    int entries_ = 0;
};

}  // namespace tarvo
