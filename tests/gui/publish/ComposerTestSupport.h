#pragma once
// What the composer tests share: a member, a context whose publish step is
// recorded instead of sent, the notice-box messages, and choosing an item of
// a combo box through its pop-up list as a member would.
#include <QAbstractItemView>
#include <QComboBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "core/account/UserProfile.h"
#include "core/prefs/ProfileFile.h"
#include "core/publish/PendingPosting.h"
#include "core/publish/ResendList.h"
#include "gui/publish/PublishComposer.h"
#include "gui/widgets/NoticeBox.h"

namespace composer_test {

inline tarvo::UserProfile Member() {
    tarvo::UserProfile m;
    m.userName = "demo";
    m.memberId = 1001;
    m.publishPermission = 1;
    m.memberType = 0;
    m.ownProvince = "山东";
    m.ownCity = "济南";
    m.telephone = "0531-55501234";
    m.mobile = "13900001111";
    m.telephone2 = "0531-55505678";
    m.netPhone = "81234567";
    m.contactName = "王建国";
    m.company = "济南通达物流";
    return m;
}

// A composer's surroundings, with the publish step recorded.
struct Harness {
    QTemporaryDir dir;
    tarvo::UserProfile member = Member();
    std::unique_ptr<tarvo::ProfileFile> settings;
    tarvo::ResendList resends;
    std::vector<tarvo::PendingPosting> published;
    std::vector<tarvo::ResendEntry> pendingAtPublish;
    bool accept = true;
    int welcomeSwitches = 0;
    QStringList messages;

    Harness() {
        settings = std::make_unique<tarvo::ProfileFile>(dir.path().toStdString() + "/Cfg.dat");
        tarvo::NoticeBox::SetInterceptor([this](const QString& text) { messages << text; });
    }
    ~Harness() { tarvo::NoticeBox::SetInterceptor({}); }

    tarvo::ComposerContext Context() {
        tarvo::ComposerContext ctx;
        ctx.member = &member;
        ctx.settings = settings.get();
        ctx.resends = &resends;
        ctx.publish = [this](const tarvo::PendingPosting& p) {
            published.push_back(p);
            pendingAtPublish.push_back(resends.Pending());
            return accept;
        };
        ctx.published = [this] { ++welcomeSwitches; };
        return ctx;
    }
};

// Opens the combo's list and clicks the item, so the combo reports it as the
// member's choice.
inline bool Choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index < 0) return false;
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, 5000)) return false;
    const QModelIndex item = view->model()->index(index, combo->modelColumn());
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    if (!QTest::qWaitFor([&] { return !view->isVisible(); }, 5000)) return false;
    return combo->currentIndex() == index;
}

inline QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
}

}  // namespace composer_test
