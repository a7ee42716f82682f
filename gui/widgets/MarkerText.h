#pragma once
// Lays out and draws a feed display text with its inline colour markers.
// "Ψ", "Ξ", "δ", "ζ" and "η" switch the colour of what follows, "§" switches
// back to the cell's own colour; markers themselves are not drawn. The unit
// is the width of the digit "1": a half-width character takes at least one
// unit, a full-width one at least two, and a line is lowered by two units
// plus a sixth of the digit's height.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

class QPainter;

namespace tarvo {

struct MarkerGlyph {
    QPointF baseline;  // left end of the glyph's baseline, relative to the cell's top-left
    QString text;      // one character (a surrogate pair stays together)
    QColor color;
};

struct MarkerLayout {
    QVector<MarkerGlyph> glyphs;
    int lines = 0;
    int lineStep = 0;  // vertical distance between two lines
};

// The colour a marker character starts, or an invalid colour when `c` is
// not a colour marker ("§" is handled by the caller: back to normal).
QColor MarkerColor(char32_t c);
bool IsMarkerEnd(char32_t c);

MarkerLayout LayoutMarkerText(const QString& text, const QFont& font, int width, const QColor& normal);
void PaintMarkerText(QPainter* painter, const QRect& cell, const QString& text, const QFont& font,
                     const QColor& normal);
// Height of one wrapped line in `font`; a feed row fits two of them.
int MarkerLineStep(const QFont& font);

}  // namespace tarvo
