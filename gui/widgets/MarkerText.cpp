#include "gui/widgets/MarkerText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <algorithm>

namespace tarvo {

namespace {

// Measuring and shaping one character at a time is by far the dearest part
// of drawing a feed row, and a screen of rows repeats the same few hundred
// characters in the one feed font. So the metrics and each character's
// advance and shaped glyphs are kept for the font last used, on the
// user-interface thread (any other thread measures afresh).
constexpr qsizetype kMaxCachedCharacters = 8192;

struct FontMeasures {
    QFont font;
    bool valid = false;
    int unit = 1;
    int step = 0;
    int ascent = 0;
    QHash<QString, int> advances;

    void Use(const QFont& f) {
        if (valid && font == f) return;
        font = f;
        valid = true;
        QFontMetrics fm(f);
        unit = std::max(1, fm.horizontalAdvance(QLatin1Char('1')));
        step = 2 * unit + fm.height() / 6;
        ascent = fm.ascent();
        advances.clear();
    }
    int Advance(const QString& ch) {
        auto it = advances.constFind(ch);
        if (it != advances.constEnd()) return *it;
        if (advances.size() >= kMaxCachedCharacters) advances.clear();
        return advances.insert(ch, QFontMetrics(font).horizontalAdvance(ch)).value();
    }
};

// One character as drawText would shape it on a given device: its glyphs
// (several runs when a fallback font supplies some) relative to the top of
// a one-line layout whose baseline lies `ascent` below it.
struct ShapedCharacter {
    qreal ascent = 0;
    QList<QGlyphRun> runs;
};

struct GlyphCache {
    QFont font;
    int dpiX = -1;
    int dpiY = -1;
    QHash<QString, ShapedCharacter> shaped;

    void Use(const QFont& f, QPaintDevice* device) {
        const int x = device ? device->logicalDpiX() : -1;
        const int y = device ? device->logicalDpiY() : -1;
        if (!shaped.isEmpty() && font == f && dpiX == x && dpiY == y) return;
        font = f;
        dpiX = x;
        dpiY = y;
        shaped.clear();
    }
    const ShapedCharacter& Get(const QString& ch, QPaintDevice* device) {
        auto it = shaped.constFind(ch);
        if (it != shaped.constEnd()) return *it;
        if (shaped.size() >= kMaxCachedCharacters) shaped.clear();
        QTextLayout layout(ch, font, device);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        ShapedCharacter out;
        out.ascent = line.isValid() ? line.ascent() : 0;
        out.runs = layout.glyphRuns();
        return shaped.insert(ch, std::move(out)).value();
    }
};

struct Caches {
    const QCoreApplication* app = nullptr;
    FontMeasures measures;
    GlyphCache glyphs;
};

// The caches of the user-interface thread, or null on any other thread.
// Never destroyed: fonts must not be released after the application object
// has taken the font system down at exit. A new application object starts
// them afresh.
Caches* GuiCaches() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return nullptr;
    static Caches* caches = new Caches;
    if (caches->app != app) {
        caches->measures = FontMeasures{};
        caches->glyphs = GlyphCache{};
        caches->app = app;
    }
    return caches;
}

}  // namespace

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
    if (Caches* caches = GuiCaches()) {
        caches->measures.Use(font);
        return caches->measures.step;
    }
    FontMeasures measures;
    measures.Use(font);
    return measures.step;
}

MarkerLayout LayoutMarkerText(const QString& text, const QFont& font, int width, const QColor& normal) {
    Caches* caches = GuiCaches();
    FontMeasures local;
    FontMeasures& fm = caches ? caches->measures : local;
    fm.Use(font);
    const int unit = fm.unit;
    const int step = fm.step;
    const int right = std::max(width, 4 * unit);

    MarkerLayout layout;
    layout.lineStep = step;
    layout.lines = text.isEmpty() ? 0 : 1;
    QColor color = normal;
    qreal x = 0;
    qreal y = fm.ascent;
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
        const qreal advance = std::max<qreal>(units * unit, fm.Advance(ch));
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
    // The glyphs drawText would draw for each character, shaped once and
    // placed with their baseline on the glyph's.
    Caches* caches = GuiCaches();
    GlyphCache local;
    GlyphCache& cache = caches ? caches->glyphs : local;
    QPaintDevice* device = painter->device();
    cache.Use(font, device);
    QColor pen;
    for (const MarkerGlyph& glyph : layout.glyphs) {
        if (!pen.isValid() || glyph.color != pen) {
            pen = glyph.color;
            painter->setPen(pen);
        }
        const ShapedCharacter& shaped = cache.Get(glyph.text, device);
        const QPointF top = origin + glyph.baseline - QPointF(0, shaped.ascent);
        for (const QGlyphRun& run : shaped.runs) painter->drawGlyphRun(top, run);
    }
    painter->restore();
}

}  // namespace tarvo
