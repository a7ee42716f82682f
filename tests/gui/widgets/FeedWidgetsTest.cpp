/*
 * Tests the feed's drawing parts: marker-coloured text layout and its colour table, the feed look
 * read from a settings file, the default font choice, skins, the notice box, a table model that
 * tracks a FeedTable, and a grid view's columns, scrolling, tool tips, copying and painted pixels.
 * Record builds one fixed sample posting that varies only in id and kind, and Colors turns a
 * layout into one letter per drawn glyph. Each slot builds its own table, model and view. Two
 * slots change application-wide state: the skin test ends with the style sheet cleared and the
 * notice test resets the interceptor.
 */
#include <algorithm>

#include <QClipboard>
#include <QFontDatabase>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "core/feed/FeedTable.h"
#include "core/net/TextCodec.h"
#include "core/prefs/ProfileFile.h"
#include "gui/widgets/FeedFonts.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/FeedTableModel.h"
#include "gui/widgets/HtmlPane.h"
#include "gui/widgets/MarkerText.h"
#include "gui/widgets/NoticeBox.h"
#include "gui/widgets/Skins.h"

using namespace tarvo;

namespace {

// Every field except id and kind is fixed, so the expected display and copy strings in
// toolTipAndCopyArePlainText can be written out in full.
FeedRecord Record(const std::string& id, const std::string& kind) {
    FeedRecord r;
    r.id = id;
    r.code = "济南";
    r.kind = kind;
    r.cls = "0";
    r.content = "济南到上海 求10吨车";
    r.contact = "0531-1234567";
    r.qq = "12345";
    r.poster = "7";
    r.closed = "0";
    r.time = "2015-8-5 9:5:7";
    return r;
}

// 'n' means the glyph uses exactly the base colour and 'c' means any other colour, so this only
// reads correctly when the base colour passed to LayoutMarkerText is black, as markerColours
// passes.
QString Colors(const MarkerLayout& layout) {
    QString out;
    for (const auto& g : layout.glyphs) out += g.color == QColor(0, 0, 0) ? QLatin1Char('n') : QLatin1Char('c');
    return out;
}

}  // namespace

class FeedWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    // Markers are never drawn: "Ψ" starts a coloured run and "§" ends it. Tracing "aΨbc§d": a is
    // normal, Ψ is dropped and starts the run, b and c are coloured, § is dropped and ends it, d
    // is normal, giving "nccn". The capital C in "ncCn" compares equal because markerColours
    // lowercases the expected string.
    void markerColours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drawn");   // characters actually drawn
        QTest::addColumn<QString>("colours"); // n = normal, c = coloured, per drawn character
        QTest::newRow("plain") << "ab" << "ab" << "nn";
        QTest::newRow("closed run") << QString::fromUtf8("aΨbc§d") << "abcd" << "ncCn";
        QTest::newRow("unclosed run colours the rest") << QString::fromUtf8("aΨbcd") << "abcd" << "nccc";
        // A text made only of markers lays out no glyphs, so both strings are empty.
        QTest::newRow("only markers") << QString::fromUtf8("Ξ§δ§") << "" << "";
    }
    void markerColours() {
        QFETCH(QString, text);
        QFETCH(QString, drawn);
        QFETCH(QString, colours);
        QFont font;
        font.setPixelSize(16);
        // A width of 1000 leaves these short texts on one line, so only colour and dropped markers
        // matter here.
        const MarkerLayout layout = LayoutMarkerText(text, font, 1000, QColor(0, 0, 0));
        QString got;
        for (const auto& g : layout.glyphs) got += g.text;
        QCOMPARE(got, drawn);
        QCOMPARE(Colors(layout), colours.toLower());
    }

    void markerColourTable() {
        // U+03A8 is the "Ψ" that starts runs in the rows above; its colour (128, 0, 0) is the
        // contact colour that unclosedContactRunPaintsToCellEnd looks for in the pixels.
        QCOMPARE(MarkerColor(U'\u03A8'), QColor(128, 0, 0));
        QCOMPARE(MarkerColor(U'\u039E'), QColor(0, 0, 255));
        QCOMPARE(MarkerColor(U'\u03B4'), QColor(128, 128, 128));
        QCOMPARE(MarkerColor(U'\u03B6'), QColor(33, 151, 33));
        QCOMPARE(MarkerColor(U'\u03B7'), QColor(255, 0, 0));
        // A character that is not a marker gives an invalid QColor, not black.
        QVERIFY(!MarkerColor(U'a').isValid());
    }

    void markerWrapsAtCellEdge() {
        QFont font;
        font.setPixelSize(16);
        // Twenty CJK characters are enough to need several lines at width 120 but only one at
        // width 2000.
        const QString text = QString::fromUtf8("货源车源货源车源货源车源货源车源货源车源");
        const MarkerLayout wide = LayoutMarkerText(text, font, 2000, Qt::black);
        const MarkerLayout narrow = LayoutMarkerText(text, font, 120, Qt::black);
        QCOMPARE(wide.lines, 1);
        QVERIFY(narrow.lines > 2);
        // No glyph starts at or past the cell width, so wrapping happens before a glyph would
        // overflow.
        for (const auto& g : narrow.glyphs) QVERIFY(g.baseline.x() < 120);
        // The first and last baselines are (lines - 1) steps apart, which holds only if each line
        // sits exactly lineStep below the previous one.
        QCOMPARE(narrow.glyphs.last().baseline.y() - narrow.glyphs.first().baseline.y(),
                 qreal((narrow.lines - 1) * narrow.lineStep));
    }

    void feedLookFromSettings() {
        QTemporaryDir dir;
        // The file lives in a fresh temporary directory and has not been written yet, so the first
        // read sees every key absent and takes the defaults.
        ProfileFile settings(dir.filePath(QStringLiteral("Cfg.dat")).toStdString());
        FeedLook look = FeedLook::FromSettings(settings);
        QCOMPARE(look.background, QColor(231, 247, 255));  // absent key
        QCOMPARE(look.text, QColor(0, 0, 0));
        QCOMPARE(look.font.pixelSize(), 16);
        // "黑体" is not a font on this system: the feed's monospaced-Latin default draws.
        QCOMPARE(look.font.family(), DefaultFeedFamily());

        settings.Write("Setting", "BackColortarvocom", std::to_string(0x0000FF));  // red in 0x00BBGGRR
        settings.Write("Setting", "FontColortarvocom", std::to_string(0xFF0000));  // blue
        settings.Write("Setting", "FontSizetarvocom", "20");
        look = FeedLook::FromSettings(settings);
        QCOMPARE(look.background, QColor(255, 0, 0));
        QCOMPARE(look.text, QColor(0, 0, 255));
        QCOMPARE(look.font.pixelSize(), 20);

        // A size that does not parse as a number falls back to the default 16 pixels.
        settings.Write("Setting", "FontSizetarvocom", "abc");  // unreadable size falls back
        QCOMPARE(FeedLook::FromSettings(settings).font.pixelSize(), 16);
        // The reverse direction packs blue, green, red from high byte to low: (231, 247, 255)
        // gives 0xFF, 0xF7, 0xE7, that is 0xFFF7E7.
        QCOMPARE(SettingFromColor(QColor(231, 247, 255)), 0xFFF7E7L);
    }

    void feedFontIsMonospacedLatinByDefault() {
        // fonts-wqy-zenhei (installed with the build's dependencies) brings
        // both the proportional face and its monospaced-Latin sister.
        const QString mono = QStringLiteral("WenQuanYi Zen Hei Mono");
        const QString proportional = QStringLiteral("WenQuanYi Zen Hei");
        // The slot is skipped, not failed, on machines without this font package.
        if (!QFontDatabase::families().contains(mono)) QSKIP("fonts-wqy-zenhei is not installed");
        QCOMPARE(DefaultFeedFamily(), mono);
        QVERIFY(HasHalfWidthMonoLatin(mono));
        QVERIFY(!HasHalfWidthMonoLatin(proportional));
        QVERIFY(InstalledMonoCjkFamilies().contains(mono));
        QVERIFY(!InstalledMonoCjkFamilies().contains(proportional));
        // Faces this machine has no font for draw with the default; an
        // installed face, proportional or not, is taken as chosen.
        for (const char* absent : {"黑体", "宋体", "楷体_GB2312", ""})
            QCOMPARE(FeedFamilyFor(QString::fromUtf8(absent)), mono);
        QCOMPARE(FeedFamilyFor(proportional), proportional);

        // With the default, "8.8米" keeps its digits together: the "." takes
        // the unit of the digit "1" exactly, as every Latin character does.
        QFont font(mono);
        font.setPixelSize(16);
        // Glyphs are 0 '8', 1 '.', 2 '8', 3 '米', 4 '-', 5 '>'. The step from glyph 0 to 1 is one
        // Latin unit; the '.' and the second '8' each take that unit, and the CJK character takes
        // two units before '-'.
        const MarkerLayout layout = LayoutMarkerText(QStringLiteral("8.8米->"), font, 400, Qt::black);
        QCOMPARE(layout.glyphs.size(), 6);
        const qreal unit = layout.glyphs[1].baseline.x() - layout.glyphs[0].baseline.x();
        QCOMPARE(QFontMetrics(font).horizontalAdvance(QLatin1Char('.')), int(unit));
        QCOMPARE(layout.glyphs[2].baseline.x() - layout.glyphs[1].baseline.x(), unit);
        QCOMPARE(layout.glyphs[4].baseline.x() - layout.glyphs[3].baseline.x(), 2 * unit);
        QCOMPARE(layout.glyphs[5].baseline.x() - layout.glyphs[4].baseline.x(), unit);
    }

    void skins() {
        // Only the ids "1", "2" and "3" give style sheets, each distinct; "4", "" and even "01"
        // give none.
        const QString one = SkinStyleSheet("1"), two = SkinStyleSheet("2"), three = SkinStyleSheet("3");
        QVERIFY(!one.isEmpty() && !two.isEmpty() && !three.isEmpty());
        QVERIFY(one != two && two != three && one != three);
        QVERIFY(SkinStyleSheet("4").isEmpty());
        QVERIFY(SkinStyleSheet("").isEmpty());
        QVERIFY(SkinStyleSheet("01").isEmpty());
        ApplySkin("2");
        QCOMPARE(qApp->styleSheet(), two);
        // An unknown skin id clears the application style sheet, which also leaves later slots
        // with no skin.
        ApplySkin("x");
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    void noticeBoxShowsThroughInterceptor() {
        QStringList seen;
        // With an interceptor set, Show hands the text to it and no dialog opens; clearing it with
        // an empty function afterwards stops later notices being captured.
        NoticeBox::SetInterceptor([&](const QString& t) { seen << t; });
        NoticeBox::Show(nullptr, QStringLiteral("请选择或填写关键字后查询!"));
        NoticeBox::SetInterceptor({});
        QCOMPARE(seen, QStringList{QStringLiteral("请选择或填写关键字后查询!")});

        // A box built directly, not through Show, carries the fixed title, an OK button named
        // noticeOk and the text given.
        NoticeBox box(QStringLiteral("文本"));
        QCOMPARE(box.windowTitle(), QStringLiteral(" 友 情 提 示 "));
        auto* ok = box.findChild<QPushButton*>(QStringLiteral("noticeOk"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("确定"));
        QCOMPARE(box.Text(), QStringLiteral("文本"));
    }

    void modelFollowsTable() {
        FeedTable table;
        FeedTableModel model(table);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // Setting the row count is reported as a single model reset rather than a million row
        // inserts; blank rows give empty display text.
        table.SetRowCount(1000000);  // a large listing of blank rows
        QCOMPARE(model.rowCount(), 1000000);
        QCOMPARE(reset.count(), 1);
        QVERIFY(model.data(model.index(999999, kColDisplay), Qt::DisplayRole).toString().isEmpty());

        // Inserting at the top is one rowsInserted signal, and the row filled afterwards is read
        // back through the model at row 0.
        table.InsertTopRow();
        table.FillRow(0, Record("5", "1"));
        QCOMPARE(model.rowCount(), 1000001);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.data(model.index(0, kColId), Qt::DisplayRole).toString(), QStringLiteral("5"));
        QVERIFY(model.data(model.index(0, kColDisplay), Qt::DisplayRole).toString().contains(QStringLiteral("济南到上海")));
        // Icon columns: the image number as raw text, a 16 x 16 picture as decoration.
        QCOMPARE(model.data(model.index(0, kColKindIcon), FeedTableModel::RawTextRole).toString(), QStringLiteral("3"));
        const QPixmap icon = model.data(model.index(0, kColQqIcon), Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(icon.size(), QSize(16, 16));
        QVERIFY(model.data(model.index(1, kColQqIcon), Qt::DecorationRole).isNull());

        // Removing all rows brings the model to zero rows.
        table.RemoveAllRows();
        QCOMPARE(model.rowCount(), 0);
    }

    void gridShowsFiveColumnsAndSettles() {
        FeedTable table;
        table.SetRowCount(200);
        // Ids run from 1000 down to 801, and kinds alternate, so both icon pictures occur in the
        // visible rows.
        for (int i = 0; i < 200; ++i) table.FillRow(i, Record(std::to_string(1000 - i), i % 2 ? "0" : "1"));
        FeedTableModel model(table);
        FeedGridView view;
        view.resize(640, 400);
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QList<int> visible;
        for (int c = 0; c < kFeedColumns; ++c)
            if (!view.isColumnHidden(c)) visible << c;
        // Of all kFeedColumns only columns 7, 8, 10, 11 and 12 are shown; four of them are fixed
        // at 30 pixels and column 8 is the text column whose width is set separately.
        QCOMPARE(visible, (QList<int>{7, 8, 10, 11, 12}));
        for (int c : {7, 10, 11, 12}) QCOMPARE(view.columnWidth(c), 30);
        view.SetTextColumnWidth(500);
        QCOMPARE(view.TextColumnWidth(), 500);

        // scrollSettled is emitted once a scroll has finished, so each wait of up to 2000 ms
        // checks the first visible row only after scrolling has stopped.
        QSignalSpy settled(&view, &FeedGridView::scrollSettled);
        view.PageDown();
        QVERIFY(settled.wait(2000));
        QVERIFY(view.FirstVisibleRow() > 0);
        view.ScrollToTop();
        QVERIFY(settled.wait(2000));
        QCOMPARE(view.FirstVisibleRow(), 0);
        // Two lines of the feed font fit a row.
        QVERIFY(view.rowHeight(0) >= 2 * MarkerLineStep(view.Look().font));
    }

    // What the grid gives away as text: the tool tip holds the whole display
    // text (the contact line only while contacts are shown), Ctrl+C copies
    // the selected row as a person would paste it, without the markers.
    void toolTipAndCopyArePlainText() {
        // Row 0 is a closed posting whose contact holds "<b>", row 1 is an ordinary posting and
        // row 2 is never filled.
        FeedTable table;
        table.SetRowCount(3);
        FeedRecord closed = Record("9", "0");
        closed.closed = "1";
        closed.contact = "王先生 13800000000 <b>";
        table.FillRow(0, closed);
        table.FillRow(1, Record("8", "1"));  // row 2 stays blank
        FeedTableModel model(table);
        FeedGridView view;
        view.resize(640, 300);
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QString markers = QString::fromUtf8("ΨΞδζη§");
        auto tip = [&](int row) {
            QTextDocument doc;
            // The tool tip is parsed as HTML before it is read as plain text, so "<b>" appearing
            // literally in the result shows the model escapes the contact rather than letting it
            // become markup.
            doc.setHtml(model.data(model.index(row, kColDisplay), Qt::ToolTipRole).toString());
            return doc.toPlainText();
        };
        const QString shown = tip(0);
        QCOMPARE(shown, QStringLiteral("【已成交】济南到上海 求10吨车 王先生 13800000000 <b> [8-5 9:05]"));
        table.SetContactsShown(false);
        // Switching contacts off changes nothing until the row's text is rebuilt; after that the
        // contact is replaced by the double-click prompt.
        table.RebuildRowText(0);
        QCOMPARE(tip(0), QStringLiteral("【已成交】济南到上海 求10吨车 双击查看电话 [8-5 9:05]"));
        QVERIFY(tip(2).isEmpty());

        // The clipboard is preset so the comparison after Ctrl+C proves the copy wrote new text.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        view.selectRow(1);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QApplication::clipboard()->text();
        QCOMPARE(copied, QStringLiteral("济南到上海 求10吨车 0531-1234567 [8-5 9:05]"));
        // None of the marker characters survive into the copied text.
        for (const QChar m : markers) QVERIFY(!copied.contains(m));
        // A blank row copies nothing and leaves the clipboard alone.
        view.selectRow(2);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    // Drawn pixels, not the layout: a contact run ("Ψ" with no "§") keeps the
    // contact colour through the wrap to the end of the cell, and no glyph
    // after the plain content is drawn in the normal (black) colour.
    void unclosedContactRunPaintsToCellEnd() {
        FeedTable table;
        table.SetRowCount(1);
        // The row is set directly with a display text that opens a "Ψ" run and never closes it,
        // long enough to wrap onto a second line within the 600-pixel column.
        FeedRow cells{};
        cells[kColId] = "9";
        cells[kColDisplay] = "济南 10吨Ψ张先生 13800000000 027-88888888 Zhang Wei Logistics "
                             "Jinan depot 24h; call 13800000000 or 027-88888888 any time";
        table.SetRow(0, cells);
        FeedTableModel model(table);

        FeedLook look;
        look.background = QColor(255, 255, 255);
        look.text = QColor(0, 0, 0);
        look.font.setPixelSize(28);
        // Hard-edged glyphs: every inked pixel is exactly the pen colour.
        look.font.setStyleStrategy(QFont::NoAntialias);
        FeedGridView view;
        view.ApplyLook(look);
        view.resize(900, 300);
        view.setModel(&model);
        view.SetTextColumnWidth(600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // The cell is shrunk by 2 pixels on each side so borders and grid lines at its edge are
        // not counted as ink.
        const QRect cell = view.visualRect(model.index(0, kColDisplay)).adjusted(2, 2, -2, -2);
        QVERIFY(cell.width() > 500);
        const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor contact(128, 0, 0);
        // Counts a pixel as black when its brightest channel is below 160 and its channels differ
        // by under 40; the contact colour (128, 0, 0) has a spread of 128, so it never counts as
        // black.
        auto neutralDark = [](QRgb p) {
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            return hi < 160 && hi - lo < 40;  // black, or black blended into white
        };
        struct Ink {
            int contact = 0, black = 0, other = 0;
            QRgb darkest = qRgb(255, 255, 255);
        };
        auto scan = [&](const QRect& r) {
            Ink ink;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    // Background pixels are skipped, so the three counters only see ink.
                    if (p == look.background.rgb()) continue;
                    if (QColor(p) == contact) ++ink.contact;
                    else if (neutralDark(p)) ++ink.black;
                    else ++ink.other;
                    if (qGray(p) < qGray(ink.darkest)) ink.darkest = p;
                }
            }
            return ink;
        };
        // The cell is taken as two lines split at half height, and thirds of the width pick out
        // the start and end of each line.
        const int third = cell.width() / 3;
        const int half = cell.height() / 2;
        // The plain content at the start of the first line is black.
        const Ink content = scan(QRect(cell.left(), cell.top(), third / 2, half));
        QVERIFY2(content.black > 20, qPrintable(QString::number(content.black)));
        // Everything after the content: the rest of the first line and all
        // of the second, and in particular the last third of each line.
        const QRect later[] = {
            QRect(cell.left() + third, cell.top(), cell.width() - third, half),
            QRect(cell.left(), cell.top() + half, cell.width(), cell.height() - half),
            QRect(cell.right() - third, cell.top(), third, half),
            QRect(cell.right() - third, cell.top() + half, third, cell.height() - half),
        };
        for (const QRect& r : later) {
            const Ink ink = scan(r);
            const QString where = QStringLiteral("(%1,%2 %3x%4) contact %5 black %6 other %7 darkest %8")
                                      .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                      .arg(ink.contact).arg(ink.black).arg(ink.other)
                                      .arg(QColor(ink.darkest).name());
            // Each region after the run starts must hold contact ink and no black ink at all,
            // including the ends of both lines after the wrap.
            QVERIFY2(ink.contact > 50, qPrintable(where));
            QVERIFY2(ink.black == 0, qPrintable(where));
            // The darkest ink has the contact colour's hue: red, no green or blue.
            QVERIFY2(qRed(ink.darkest) - std::max(qGreen(ink.darkest), qBlue(ink.darkest)) > 80,
                     qPrintable(where));
        }
    }

    void pageDecoding() {
        // Both the UTF-8 text and its GBK bytes decode to the same QString.
        QCOMPARE(HtmlPane::DecodePage("<p>欢迎</p>"), QStringLiteral("<p>欢迎</p>"));
        QCOMPARE(HtmlPane::DecodePage(Utf8ToGbk("<p>欢迎</p>")), QStringLiteral("<p>欢迎</p>"));
    }
};

QTEST_MAIN(FeedWidgetsTest)
#include "FeedWidgetsTest.moc"
