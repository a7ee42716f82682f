#include "gui/widgets/FeedFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <cstdlib>

namespace tarvo {

const QStringList& MonoCjkCandidates() {
    static const QStringList faces = {QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
                                      QStringLiteral("Noto Sans Mono CJK TC"), QStringLiteral("WenQuanYi Micro Hei Mono")};
    return faces;
}

namespace {

// Installed under this very name. hasFamily() would also accept names the
// font configuration merely maps to some other font ("黑体" to a
// proportional Hei face), which is exactly what must not draw the feed.
bool Installed(const QString& family) {
    if (family.isEmpty()) return false;
    for (const QString& f : QFontDatabase::families())
        if (f.compare(family, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

bool HasHalfWidthMonoLatin(const QString& family) {
    QFont font(family);
    font.setPixelSize(32);
    // Measure only the family itself: a fallback would answer for it.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics fm(font);
    const QChar han(0x4E2D);  // 中
    if (!fm.inFont(han)) return false;
    const int full = fm.horizontalAdvance(han);
    const int half = fm.horizontalAdvance(QLatin1Char('1'));
    if (half <= 0 || std::abs(2 * half - full) > 1) return false;
    for (QChar c : QStringLiteral("iWm.8->%"))
        if (!fm.inFont(c) || fm.horizontalAdvance(c) != half) return false;
    return true;
}

QStringList InstalledMonoCjkFamilies() {
    static const QStringList families = [] {
        QStringList found;
        for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
            if (QFontDatabase::isPrivateFamily(family)) continue;
            if (HasHalfWidthMonoLatin(family)) found << family;
        }
        found.removeDuplicates();
        found.sort();
        return found;
    }();
    return families;
}

QString DefaultFeedFamily() {
    for (const QString& face : MonoCjkCandidates())
        if (Installed(face)) return face;
    const QStringList mono = InstalledMonoCjkFamilies();
    if (!mono.isEmpty()) return mono.front();
    const QStringList cjk = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (!cjk.isEmpty()) return cjk.front();
    return QGuiApplication::font().family();
}

QString FeedFamilyFor(const QString& face) { return Installed(face) ? face : DefaultFeedFamily(); }

}  // namespace tarvo
