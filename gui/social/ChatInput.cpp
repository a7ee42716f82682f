#include "gui/social/ChatInput.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace tarvo {

ChatInput::ChatInput(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChange, this, &ChatInput::OnContentsChange);
}

void ChatInput::SetMaxCharacters(int count) {
    maxCharacters_ = count;
    OnContentsChange(0, 0, document()->characterCount());
}

int ChatInput::Characters() const {
    // The document ends with one paragraph mark that is not text.
    return document()->characterCount() - 1;
}

void ChatInput::OnContentsChange(int position, int /*removed*/, int added) {
    if (trimming_ || maxCharacters_ <= 0) return;
    const int excess = Characters() - maxCharacters_;
    if (excess <= 0) return;
    // Whatever was just put in is cut back from its end, so what was there
    // before stays whole.
    trimming_ = true;
    const int end = std::min(position + added, Characters());
    const int start = std::max(0, end - excess);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // A cut that fell short (the insertion was smaller than the excess)
    // takes the rest from the end of the text.
    const int still = Characters() - maxCharacters_;
    if (still > 0) {
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, still);
        cursor.removeSelectedText();
    }
    trimming_ = false;
}

void ChatInput::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->modifiers() & Qt::ControlModifier) {
        if (enter) emit sendRequested();
        event->accept();
        return;
    }
    if (enter) {
        if (!isReadOnly()) textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool ChatInput::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void ChatInput::insertFromMimeData(const QMimeData* source) {
    // Only the text: a chat message carries no pictures or markup.
    if (source->hasText()) textCursor().insertText(source->text());
}

}  // namespace tarvo
