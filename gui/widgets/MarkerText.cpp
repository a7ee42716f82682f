#include "gui/widgets/MarkerText.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tarvo {

QColor MarkerColor(char32_t c) {
    switch (c) {
    case U'\u03A8': return QColor(128, 0, 0);      // Ψ contact or hint
    case U'\u039E': return QColor(0, 0, 255);      // Ξ closed / deleted notice
    case U'\u03B4': return QColor(128, 128, 128);  // δ short time
    case U'\u03B6': return QColor(33, 151, 33);    // ζ the service's own texts
    case U'\u03B7': return QColor(255, 0, 0);      // η search keyword
    default: return {};
    }
}

bool IsMarkerEnd(char32_t c) { return c == U'\u00A7'; }

int MarkerLineStep(const QFont& font) {
    QFontMetrics fm(font);
    int w = std::max(1, fm.horizontalAdvance(QLatin1Char('1')));
    int h = fm.height();
    return 2 * w + h / 6;
}

MarkerLayout LayoutMarkerText(const QString& text, const QFont& font, int width, const QColor& normal) {
    QFontMetrics fm(font);
    const int unit = std::max(1, fm.horizontalAdvance(QLatin1Char('1')));
    const int step = MarkerLineStep(font);
    const int right = std::max(width, 4 * unit);

    MarkerLayout layout;
    layout.lineStep = step;
    layout.lines = text.isEmpty() ? 0 : 1;
    QColor color = normal;
    qreal x = 0;
    qreal y = fm.ascent();
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype start = i;
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        ++i;
        if (IsMarkerEnd(c)) {
            color = normal;
            continue;
        }
        if (QColor mc = MarkerColor(c); mc.isValid()) {
            color = mc;
            continue;
        }
        QString ch = text.mid(start, i - start);
        if (c == U'\n' || c == U'\r') continue;
        // Never narrower than the unit, so the wrap rule holds; never narrower
        // than the glyph itself, so wide Latin letters do not overlap.
        const int units = c < 0x80 ? 1 : 2;
        const qreal advance = std::max<qreal>(units * unit, fm.horizontalAdvance(ch));
        layout.glyphs.push_back({QPointF(x, y), ch, color});
        x += advance;
        if (x > right - 2 * unit && i < n) {
            x = 0;
            y += step;
            ++layout.lines;
        }
    }
    return layout;
}

void PaintMarkerText(QPainter* painter, const QRect& cell, const QString& text, const QFont& font,
                     const QColor& normal) {
    const MarkerLayout layout = LayoutMarkerText(text, font, cell.width() - 4, normal);
    painter->save();
    painter->setFont(font);
    painter->setClipRect(cell);
    const QPointF origin(cell.left() + 2, cell.top() + 2);
    // Runs of one colour on one line are drawn together.
    qsizetype i = 0;
    while (i < layout.glyphs.size()) {
        const MarkerGlyph& first = layout.glyphs[i];
        painter->setPen(first.color);
        for (; i < layout.glyphs.size() && layout.glyphs[i].color == first.color &&
               layout.glyphs[i].baseline.y() == first.baseline.y();
             ++i) {
            painter->drawText(origin + layout.glyphs[i].baseline, layout.glyphs[i].text);
        }
    }
    painter->restore();
}

}  // namespace tarvo
