// Multi-area customisation in the main window: the dialog's rules, one
// dialog at a time, the stored choice, and the menu of button 1002 offering it
// again as the site list.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/feed/FeedEngine.h"
#include "core/net/Codecs.h"
#include "gui/prefs/MultiAreaDialog.h"
#include "gui/prefs/PrefsController.h"
#include "tests/gui/WindowTestSupport.h"

using namespace tarvo;
using namespace tarvo::testing;

class MultiAreaTest : public QObject {
    Q_OBJECT
private:
    // Looks up a named child control; a missing one stops the whole test run through qFatal, not
    // just the current test.
    template <typename T>
    static T* Find(QWidget* d, const char* name) {
        T* w = d->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // Selects the item whose text matches exactly; if none matches, QVERIFY2 records the failure
    // and returns from this helper before anything is selected.
    static void Pick(QListWidget* list, const QString& text) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(text));
        list->setCurrentItem(items.first());
    }
    // The province is picked first because the dialog's city list starts empty until a province is
    // chosen (checked in dialogRules).
    static void AddCity(MultiAreaDialog* d, const QString& province, const QString& city) {
        Pick(Find<QListWidget>(d, "provinceList"), province);
        Pick(Find<QListWidget>(d, "cityList"), city);
        Find<QPushButton>(d, "addButton")->click();
    }
    static QStringList Chosen(MultiAreaDialog* d) {
        QStringList out;
        auto* list = Find<QListWidget>(d, "chosenList");
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // Clicking btn1002 brings up the popup; it is hidden again at once so later steps act on its
    // actions only. Returns null when no menu named menuMultiArea exists.
    static QMenu* MenuOf(MainWindow& w) {
        Find<QPushButton>(&w, "btn1002")->click();
        QMenu* menu = w.findChild<QMenu*>(QStringLiteral("menuMultiArea"));
        if (menu) menu->hide();
        return menu;
    }

private slots:
    // Before login neither the direct call nor the menu's act101 entry may create a dialog.
    void nothingBeforeLogin() {
        WindowHarness h;
        MainWindow& w = h.Make();
        QCOMPARE(Find<QPushButton>(&w, "btn1002")->text(), QStringLiteral("多地区定制"));
        QVERIFY(OpenMultiAreaDialog(w) == nullptr);
        QMenu* menu = MenuOf(w);
        QVERIFY(menu);
        menu->findChild<QAction*>(QStringLiteral("act101"))->trigger();
        QVERIFY(w.findChild<MultiAreaDialog*>() == nullptr);
    }

    // Exercises the dialog's add, remove, limit and confirm rules against the messages the harness
    // collects.
    void dialogRules() {
        WindowHarness h;
        MainWindow& w = h.Login();
        MultiAreaDialog* d = OpenMultiAreaDialog(w);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("多地区定制"));
        QVERIFY(!d->isModal());
        auto* provinces = Find<QListWidget>(d, "provinceList");
        // The province list has 31 entries in a fixed order, so its first and last items are
        // checked.
        QCOMPARE(provinces->count(), 31);
        QCOMPARE(provinces->item(0)->text(), QStringLiteral("北京"));
        QCOMPARE(provinces->item(30)->text(), QStringLiteral("甘肃"));
        QCOMPARE(Find<QListWidget>(d, "cityList")->count(), 0);

        // Nothing selected.
        Find<QPushButton>(d, "addButton")->click();
        QCOMPARE(h.messages, QStringList{QStringLiteral("请选择您要添加的城市")});
        h.messages.clear();

        AddCity(d, QStringLiteral("北京"), QStringLiteral("北京市"));
        AddCity(d, QStringLiteral("天津"), QStringLiteral("天津市"));
        // A city already chosen is skipped without any message, so the list stays at two.
        AddCity(d, QStringLiteral("北京"), QStringLiteral("北京市"));  // again: ignored, no word
        QCOMPARE(Chosen(d), (QStringList{QStringLiteral("北京市"), QStringLiteral("天津市")}));
        QVERIFY(h.messages.isEmpty());
        AddCity(d, QStringLiteral("山东"), QStringLiteral("济南"));
        // A double-click adds as well.
        Pick(Find<QListWidget>(d, "provinceList"), QStringLiteral("山东"));
        auto* cities = Find<QListWidget>(d, "cityList");
        Pick(cities, QStringLiteral("青岛"));
        // The signal is emitted directly to stand for a user's double-click on the current city.
        emit cities->itemDoubleClicked(cities->currentItem());
        QCOMPARE(Chosen(d).size(), 4);
        // With four cities already chosen, a fifth is refused with a message and the list keeps
        // its four.
        AddCity(d, QStringLiteral("山东"), QStringLiteral("烟台"));
        QCOMPARE(h.messages, QStringList{QStringLiteral("定制选择的城市不能超过4个")});
        QCOMPARE(Chosen(d).size(), 4);
        h.messages.clear();

        // Removing: nothing selected, the selected one, a double-click, all.
        auto* chosen = Find<QListWidget>(d, "chosenList");
        // Both the selection and the current item are cleared so the remove button finds nothing
        // to act on.
        chosen->clearSelection();
        chosen->setCurrentItem(nullptr);
        Find<QPushButton>(d, "removeButton")->click();
        QCOMPARE(h.messages, QStringList{QStringLiteral("    请选择您要删除的信息!    ")});
        // Row 1 holds 天津市, so removing it leaves 北京市, 济南 and 青岛.
        chosen->setCurrentRow(1);
        Find<QPushButton>(d, "removeButton")->click();
        QCOMPARE(Chosen(d), (QStringList{QStringLiteral("北京市"), QStringLiteral("济南"), QStringLiteral("青岛")}));
        // Row 2 is now 青岛; double-clicking it removes it.
        emit chosen->itemDoubleClicked(chosen->item(2));
        QCOMPARE(Chosen(d), (QStringList{QStringLiteral("北京市"), QStringLiteral("济南")}));
        Find<QPushButton>(d, "clearButton")->click();
        QVERIFY(Chosen(d).isEmpty());

        // An empty choice is not stored.
        h.messages.clear();
        // Confirming an empty list shows a message, keeps the dialog open and writes no setting;
        // the read therefore returns its "<absent>" default.
        Find<QPushButton>(d, "okButton")->click();
        QCOMPARE(h.messages, QStringList{QStringLiteral("请选择您要定制的城市")});
        QVERIFY(d->isVisible());
        QCOMPARE(h.app->Settings().Read("Setting", "MutiArea_tarvocom", "<absent>"), std::string("<absent>"));
    }

    void oneDialogAtATime() {
        WindowHarness h;
        MainWindow& w = h.Login();
        MultiAreaDialog* first = OpenMultiAreaDialog(w);
        QVERIFY(first);
        // A second open while the first dialog exists returns the same object, and only one dialog
        // child exists.
        QCOMPARE(OpenMultiAreaDialog(w), first);
        QCOMPARE(w.findChildren<MultiAreaDialog*>().size(), 1);
        Find<QPushButton>(first, "cancelButton")->click();
        QVERIFY(!first->isVisible());
        // Once the first dialog is cancelled and hidden, opening again yields a new, visible
        // dialog.
        MultiAreaDialog* second = OpenMultiAreaDialog(w);
        QVERIFY(second && second != first);
        QVERIFY(second->isVisible());
    }

    void confirmedChoiceIsStoredAppliedAndOffered() {
        WindowHarness h;
        MainWindow& w = h.Login();
        QCOMPARE(w.Engine().Mode(), 1);
        MultiAreaDialog* d = OpenMultiAreaDialog(w);
        AddCity(d, QStringLiteral("北京"), QStringLiteral("北京市"));
        AddCity(d, QStringLiteral("天津"), QStringLiteral("天津市"));
        // Requests made during login are dropped so that only those caused by confirming are
        // counted.
        h.transport.Clear();
        Find<QPushButton>(d, "okButton")->click();
        // The chosen cities are stored joined with "+" and become the window's site list.
        QCOMPARE(h.app->Settings().Read("Setting", "MutiArea_tarvocom"), std::string("北京市+天津市"));
        QCOMPARE(w.SiteList(), (std::vector<std::string>{"北京市", "天津市"}));
        // The listing starts anew for both cities; the view mode stays (arrivals).
        QCOMPARE(w.Engine().Mode(), 1);
        // Exactly one listing request follows, with the cities comma-joined and URL-encoded as
        // KeyWords on GetSearchInfo.jsp, because the mode remains 1.
        const auto listing = h.transport.Matching("action=GetTopDatas");
        QCOMPARE(listing.size(), std::size_t(1));
        QCOMPARE(listing[0].second, "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&KeyWords=" +
                                        UrlEncodeText("北京市,天津市") + "&inType=8&Code=&InfoType=0");

        // After a confirmed choice the menu gains act102, labelled with the stored value.
        QMenu* menu = MenuOf(w);
        QAction* stored = menu->findChild<QAction*>(QStringLiteral("act102"));
        QVERIFY(stored);
        QCOMPARE(stored->text(), QStringLiteral("北京市+天津市"));
    }

    void storedChoiceIsTheDepartureListingOfItsCities() {
        WindowHarness h;
        // Written by an earlier run (or by hand): short names work the same.
        h.app->Settings().Write("Setting", "MutiArea_tarvocom", "北京+天津");
        MainWindow& w = h.Login();
        QMenu* menu = MenuOf(w);
        QCOMPARE(menu->actions().size(), 2);
        QAction* stored = menu->findChild<QAction*>(QStringLiteral("act102"));
        QCOMPARE(stored->text(), QStringLiteral("北京+天津"));
        h.transport.Clear();
        // Triggering the stored entry splits the value on "+" into the site list and switches the
        // engine to mode 0.
        stored->trigger();
        QCOMPARE(w.SiteList(), (std::vector<std::string>{"北京", "天津"}));
        QCOMPARE(w.Engine().Mode(), 0);
        const auto listing = h.transport.Matching("action=GetTopDatas");
        QCOMPARE(listing.size(), std::size_t(1));
        // In mode 0 the cities go comma-joined as Code on GetInfo.jsp instead of KeyWords on
        // GetSearchInfo.jsp.
        QCOMPARE(listing[0].second, "/vendra/client2/GetInfo.jsp?action=GetTopDatas&Code=" +
                                        UrlEncodeText("北京,天津") + "&inType=8&InfoType=0");
    }

    // Without a stored value the menu has a single entry, and triggering it after login opens the
    // dialog.
    void noStoredChoiceNoSecondEntry() {
        WindowHarness h;
        MainWindow& w = h.Login();
        QMenu* menu = MenuOf(w);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("多地区定制"));
        menu->actions()[0]->trigger();
        QVERIFY(w.findChild<MultiAreaDialog*>());
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(MultiAreaTest)
#include "MultiAreaTest.moc"
