#pragma once
// The chat window's input field: plain text with the chosen character
// format, at most 100 characters (a line break counts as one, as in the
// rich-edit field it stands for). Enter inserts a line break; Ctrl+Enter
// asks to send; every other key pressed with Ctrl is swallowed, so none of
// the editor's formatting shortcuts can change the text behind the
// member's back.
#include <QTextEdit>

class QMimeData;

namespace tarvo {

class ChatInput : public QTextEdit {
    Q_OBJECT
public:
    explicit ChatInput(QWidget* parent = nullptr);

    // Typing, pasting and setting text all stop at this many characters.
    void SetMaxCharacters(int count);
    int MaxCharacters() const { return maxCharacters_; }
    // Characters in the field, a line break counting one.
    int Characters() const;

signals:
    void sendRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void OnContentsChange(int position, int removed, int added);

    int maxCharacters_ = 100;
    bool trimming_ = false;
};

}  // namespace tarvo
