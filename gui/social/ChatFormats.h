#pragma once
// Character formats of the conversation view and the history panel: the
// member's own headers, the partner's headers, the window's notes.
#include <QBrush>
#include <QColor>
#include <QTextCharFormat>

namespace tarvo::ChatFormats {

inline QTextCharFormat Header(const QColor& colour) {
    QTextCharFormat f;
    f.setForeground(QBrush(colour));
    return f;
}
// Own messages in green, the partner's in blue, notes in grey.
inline QTextCharFormat OwnHeader() { return Header(QColor(0, 128, 64)); }
inline QTextCharFormat PartnerHeader() { return Header(QColor(0, 0, 255)); }
inline QTextCharFormat Note() { return Header(QColor(128, 128, 128)); }
inline QTextCharFormat HistoryHeader() { return Header(QColor(0, 96, 160)); }
// The text until the member chooses a font and colour of his own.
inline QTextCharFormat Text() { return Header(QColor(0, 0, 0)); }

}  // namespace tarvo::ChatFormats
