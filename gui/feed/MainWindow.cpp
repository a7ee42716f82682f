/*
 * The client's main window builds the widgets, menus and tray icon, and owns the feed table and a
 * FeedEngine that fills it. It also serves as that engine's host for counts, timers, sounds and
 * redraws. Each collaborator is either taken from Options or created and owned here. Construction
 * opens the local database and, when that works, queues the login. OnLoginSucceeded then sets up
 * the engine, panes and timers. Tree clicks, menus and toolbar buttons change the engine's site
 * list, mode and info type and restart its fetch. Every way out, whether menu, tray, close or a
 * cancelled login, goes through ExitProgram, which acts only once.
 */
#include "gui/feed/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cstdio>

#include "core/app/AppObject.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/Network.h"
#include "core/prefs/AutoLoginFlag.h"
#include "core/prefs/SettingsKeys.h"
#include "core/regions/RegionCatalogue.h"
#include "gui/account/LoginFlow.h"
#include "gui/app/Features.h"
#include "gui/account/UpdateDialog.h"
#include "gui/feed/ConnectionIndicator.h"
#include "gui/feed/AboutDialog.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/FeedTableModel.h"
#include "gui/widgets/HtmlPane.h"
#include "gui/widgets/NoticeBox.h"
#include "gui/widgets/QtDispatcher.h"
#include "gui/widgets/QtLauncher.h"
#include "gui/widgets/Skins.h"
#include "gui/widgets/SoundPlayer.h"
#include "gui/widgets/TrayNotifier.h"

namespace tarvo {
namespace {

const char* const kMyInfo = "我的信息";
const char* const kFavourites = "收藏的信息";
const char* const kRecentlyViewed = "最近查看";
const char* const kFriends = "好友列表";
const char* const kNationwide = "全国信息";
const char* const kProvincePlaceholder = "选择省";
const char* const kCityPlaceholder = "选择市";
const char* const kDatabaseMissing =
    "文件丢失,连接本地信息资料库失败,\n\n请重新下载客户端或联系管理员!";
const char* const kQuickSearchEmpty = "请选择或填写关键字后查询!";
const char* const kTitleFallback = "总部咨询电话:400-555-0188";
const char* const kAutoLoginCancelled = "已取消自动登录,下次启动程序时请手动登录。";
// The program's own page in the advertisement panes until the member's
// pages replace it after login.
const char* const kAdvertPlaceholder = ":/html/adv01.htm";

// What a friend's tree item keeps besides its name.
constexpr int kFriendRecordRole = Qt::UserRole + 1;
// A friend item keeps its record id under the first role and its member id under the second. The
// member id is what lists the friend's postings; the record id goes to the friend menu hook.
constexpr int kFriendMemberRole = Qt::UserRole + 2;

// Timer periods of the window's own jobs.
constexpr int kChatPollMs = 30000;
// These periods go with timer ids set in OnLoginSucceeded: 7 for the online sign and 6 for the
// chat poll.
constexpr int kOnlineSignMs = 60000;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QFont LabelFont() {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    return font;
}

// The quick-choice menu and the view menu of the menu bar carry the same view
// commands under different ids and slightly different texts.
struct ViewCommand {
    int quickId;       // 0: not in the quick-choice menu
    int menuId;
    const char* quickText;
    const char* caption;
    int infoType;
    int mode;
};
// Each entry becomes two actions, one per menu, and both call SetListing with the same caption,
// info type and mode. The quick id is passed as the item to check in both cases, so choosing the
// menu-bar command also ticks the matching quick-choice entry.
constexpr ViewCommand kViewCommands[] = {
    {MainWindow::kCmdViewAllDepart, MainWindow::kCmdMenuAllDepart, "全部出发信息", "全部出发信息", 8, 0},
    {MainWindow::kCmdViewDepartCargo, MainWindow::kCmdMenuDepartCargo, ">> 出发货源", ">>出发货源", 0, 0},
    {MainWindow::kCmdViewDepartVehicle, MainWindow::kCmdMenuDepartVehicle, ">> 出发车源", ">>出发车源", 1, 0},
    {MainWindow::kCmdViewAllArrive, MainWindow::kCmdMenuAllArrive, "全部到达信息", "全部到达信息", 8, 1},
    {MainWindow::kCmdViewArriveCargo, MainWindow::kCmdMenuArriveCargo, "<< 到达货源", "<<到达货源", 0, 1},
    {MainWindow::kCmdViewArriveVehicle, MainWindow::kCmdMenuArriveVehicle, "<< 到达车源", "<<到达车源", 1, 1},
};

// The province a member's record names, as the tree writes it.
std::string ProvinceShortName(const std::string& province) {
    // Cuts the name at the first "省" and keeps what comes before it, so "河北省" gives "河北". A name
    // without that character comes back whole.
    const std::string sheng = "省";
    const auto at = province.find(sheng);
    return at == std::string::npos ? province : province.substr(0, at);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

MainWindow::MainWindow(AppObject& app, QWidget* parent) : MainWindow(app, Options{}, parent) {}

MainWindow::MainWindow(AppObject& app, Options options, QWidget* parent)
    : QMainWindow(parent), app_(app), options_(std::move(options)) {
    setObjectName(QStringLiteral("mainWindow"));
    // A collaborator passed in Options is borrowed and must outlive the window. Otherwise one is
    // made here and held in an own* member, and the destructor shuts down the owned task runner.
    if (options_.tasks) {
        tasks_ = options_.tasks;
    } else {
        ownTasks_ = std::make_unique<ThreadTaskRunner>();
        tasks_ = ownTasks_.get();
    }
    if (options_.dispatcher) {
        dispatcher_ = options_.dispatcher;
    } else {
        ownDispatcher_ = std::make_unique<QtDispatcher>(this);
        dispatcher_ = ownDispatcher_.get();
    }
    // The clock has no owned alternative: without one in Options, the shared SystemClock instance
    // is used.
    clock_ = options_.clock ? options_.clock : &SystemClock::Instance();
    if (options_.sound) {
        sound_ = options_.sound;
    } else {
        ownSound_ = std::make_unique<SoundPlayer>();
        sound_ = ownSound_.get();
    }
    if (options_.launcher) {
        launcher_ = options_.launcher;
    } else {
        ownLauncher_ = std::make_unique<QtLauncher>();
        launcher_ = ownLauncher_.get();
    }
    if (!options_.quit) {
        options_.quit = [](int code) {
            // Queued, so that an exit asked for before the event loop runs
            // still ends it as soon as it starts.
            QMetaObject::invokeMethod(
                qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
        };
    }

    // The engine takes the clock, dispatcher and task runner chosen above, so it must come after
    // them. It is made before BuildUi, whose handlers call engine_.
    engine_ = std::make_unique<FeedEngine>(app_.GetTransport(), app_, *clock_, *dispatcher_, *tasks_,
                                           *this, table_);
    BuildUi();
    // The default notifier is made after BuildUi because it takes tray_, which BuildTray sets and
    // leaves null when there is no system tray.
    if (options_.notifier) {
        notifier_ = options_.notifier;
    } else {
        ownNotifier_ = std::make_unique<TrayNotifier>(tray_);
        notifier_ = ownNotifier_.get();
    }
    // OnInitDialog sets started_ only after the database opened. Features are installed only then,
    // and main checks Started() before entering the event loop.
    OnInitDialog();
    if (started_) InstallFeatures(*this);
}

MainWindow::~MainWindow() {
    // Workers hold references to the table and to this window: stop them
    // before anything they touch goes away.
    engine_->Shutdown();
    for (auto& feature : features_) feature->Shutdown();
    // Only a task runner owned here is shut down; a borrowed one is left to its owner.
    if (ownTasks_) ownTasks_->Shutdown();
    // Features are dropped only after they and the workers have stopped.
    features_.clear();
    // The model and the panes refer to members (the table, the launcher)
    // that go away before Qt deletes this window's children.
    delete takeCentralWidget();
    // The model is parented to this window but deleted now, while table_ still exists. The
    // pointers are cleared so nothing afterwards reaches the deleted widgets.
    delete model_;
    model_ = nullptr;
    grid_ = nullptr;
    // The database is closed here as well as in ExitProgram, so a window destroyed without going
    // through ExitProgram still closes it.
    database_.Close();
}

void MainWindow::OnInitDialog() {
    setWindowIcon(QIcon(QStringLiteral(":/icons/feed2.png")));

    // A database that cannot be opened ends start-up. The message is shown, the file at that path
    // is removed, quit(0) is queued and started_ stays false.
    if (!database_.Open(app_.DatabasePath())) {
        ShowMessage(QString::fromUtf8(kDatabaseMissing));
        QFile::remove(Q(app_.DatabasePath()));
        options_.quit(0);
        return;
    }
    // The stored skin is applied before the window is first shown.
    ApplySkin(ReadSetting(settings::kKeySkin, settings::kDefaultSkin));

    // When the stored kKeyPwd value equals kFlagOn, contacts are hidden and the button is locked
    // before anyone logs in.
    if (ReadSetting(settings::kKeyPwd, settings::kDefaultPwd) == settings::kFlagOn) LockContactsHidden();

    for (HtmlPane* pane : {paneTop_, paneCenter_, paneBottom_}) pane->LoadResource(QString::fromUtf8(kAdvertPlaceholder));

    started_ = true;
    // The login runs queued, once the event loop is running, so the constructor returns and main
    // can reach exec first. Options can turn it off.
    if (options_.runLogin) {
        QMetaObject::invokeMethod(this, [this] { RunLoginSequence(); }, Qt::QueuedConnection);
    }
}

QPushButton* MainWindow::MakeButton(int id, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text);
    // Object names are "btn" followed by the id, e.g. id 1017 gives "btn1017".
    button->setObjectName(QStringLiteral("btn%1").arg(id));
    if (!tip.isEmpty()) button->setToolTip(tip);
    // With NoFocus, a click on a button leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QAction* MainWindow::MakeAction(QMenu* menu, int id, const QString& text, std::function<void()> slot,
                                bool checkable) {
    auto* action = menu->addAction(text);
    action->setObjectName(QStringLiteral("act%1").arg(id));
    action->setCheckable(checkable);
    // The slot is moved into the lambda, which runs it on each trigger.
    connect(action, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
    // Menu 137 and the menu bar both hold some ids' texts; the first one made
    // is the one tests and callers find by id.
    actions_.emplace(id, action);
    return action;
}

void MainWindow::BuildUi() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    // Top advertisement strip, closed until the advertisement mode is known.
    topAdvertArea_ = new QWidget(central);
    topAdvertArea_->setObjectName(QStringLiteral("topAdvert"));
    {
        auto* row = new QHBoxLayout(topAdvertArea_);
        row->setContentsMargins(0, 0, 0, 0);
        auto* caption = new QLabel(QStringLiteral(">>> 广告信息:"), topAdvertArea_);
        caption->setObjectName(QStringLiteral("lblAdvert"));
        caption->setFont(LabelFont());
        paneTop_ = new HtmlPane(app_.GetTransport(), *launcher_, topAdvertArea_);
        paneTop_->setObjectName(QStringLiteral("pane1034"));
        // The top and bottom panes have fixed heights, so spare height goes to the feed and the
        // right panel.
        paneTop_->setFixedHeight(60);
        row->addWidget(caption);
        row->addWidget(paneTop_, 1);
    }
    topAdvertArea_->hide();
    outer->addWidget(topAdvertArea_);

    auto* topBar = new QWidget(central);
    topBar->setObjectName(QStringLiteral("topBar"));
    BuildTopBar(topBar);
    outer->addWidget(topBar);

    auto* body = new QHBoxLayout;
    body->setSpacing(2);
    outer->addLayout(body, 1);

    // Feed page and welcome page share the middle.
    stack_ = new QStackedWidget(central);
    stack_->setObjectName(QStringLiteral("feedStack"));
    auto* feedPage = new QWidget(stack_);
    feedPage->setObjectName(QStringLiteral("feedPage"));
    {
        auto* v = new QVBoxLayout(feedPage);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* bar = new QWidget(feedPage);
        bar->setObjectName(QStringLiteral("captionBar"));
        bar->setAutoFillBackground(true);
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, QColor(31, 78, 140));
        bar->setPalette(pal);
        auto* h = new QHBoxLayout(bar);
        h->setContentsMargins(4, 2, 4, 2);
        captionLabel_ = new QLabel(QString::fromUtf8(kNationwide), bar);
        captionLabel_->setObjectName(QStringLiteral("lbl1024"));
        captionLabel_->setFont(LabelFont());
        captionLabel_->setStyleSheet(QStringLiteral("color: rgb(255,255,255);"));
        viewCaptionLabel_ = new QLabel(bar);
        viewCaptionLabel_->setObjectName(QStringLiteral("lblViewCaption"));
        viewCaptionLabel_->setFont(LabelFont());
        viewCaptionLabel_->setStyleSheet(QStringLiteral("color: rgb(255,255,255);"));
        hintLabel_ = new QLabel(QStringLiteral("双击信息可以看到更多资料"), bar);
        hintLabel_->setObjectName(QStringLiteral("lblHint"));
        hintLabel_->setFont(LabelFont());
        hintLabel_->setStyleSheet(QStringLiteral("color: rgb(0,255,255);"));
        countLabel_ = new QLabel(QStringLiteral("共 0 条信息"), bar);
        countLabel_->setObjectName(QStringLiteral("lbl1025"));
        countLabel_->setFont(LabelFont());
        countLabel_->setStyleSheet(QStringLiteral("color: rgb(237,245,72);"));
        // The place, the view and the count must stay readable in a narrow
        // window; the hint is the one that gives way.
        for (QLabel* l : {captionLabel_, viewCaptionLabel_, countLabel_})
            l->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        hintLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(captionLabel_);
        h->addSpacing(12);
        h->addWidget(viewCaptionLabel_);
        h->addSpacing(12);
        hintLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(hintLabel_, 1);
        h->addSpacing(12);
        connection_ = new ConnectionIndicator(bar);
        connection_->setFont(LabelFont());
        h->addWidget(connection_);
        h->addSpacing(6);
        h->addWidget(countLabel_);
        h->addSpacing(12);
        // Each navigation button passes its how to NavigateAndSettle: 0 refetches the listing, and
        // 1 to 4 scroll to the top, a page up, a page down or the bottom.
        struct Nav {
            int id;
            const char* tip;
            int how;
        };
        const Nav navs[] = {{1017, "刷新显示", 0}, {1018, "首页", 1}, {1019, "上页", 2},
                            {1020, "下页", 3}, {1021, "末页", 4}};
        for (const auto& nav : navs) {
            auto* b = MakeButton(nav.id, QString::fromUtf8(nav.tip), QString::fromUtf8(nav.tip));
            const int how = nav.how;
            connect(b, &QPushButton::clicked, this, [this, how] { NavigateAndSettle(how); });
            h->addWidget(b);
        }
        v->addWidget(bar);

        // The model reads table_, which this window owns; the destructor deletes the model before
        // table_ goes away.
        model_ = new FeedTableModel(table_, this);
        grid_ = new FeedGridView(feedPage);
        grid_->setObjectName(QStringLiteral("grid1031"));
        grid_->setModel(model_);
        grid_->ApplyLook(FeedLook::FromSettings(app_.Settings()));
        // Scrolling asks the engine for rows only after login, so scrolling before login fetches
        // nothing.
        connect(grid_, &FeedGridView::scrollSettled, this, [this] {
            if (loggedIn_) engine_->OnScrollSettled();
        });
        connect(grid_, &FeedGridView::rowDoubleClicked, this, &MainWindow::OnRowDoubleClicked);
        connect(grid_, &FeedGridView::rowContextMenu, this, &MainWindow::OnRowContextMenu);
        // The feed on top; the search results pane, once placed, below it.
        feedSplitter_ = new QSplitter(Qt::Vertical, feedPage);
        feedSplitter_->setObjectName(QStringLiteral("feedSplitter"));
        feedSplitter_->setHandleWidth(3);
        feedSplitter_->setChildrenCollapsible(false);
        feedSplitter_->addWidget(grid_);
        v->addWidget(feedSplitter_, 1);
    }
    stack_->addWidget(feedPage);
    paneWelcome_ = new HtmlPane(app_.GetTransport(), *launcher_, stack_);
    paneWelcome_->setObjectName(QStringLiteral("pane1110"));
    stack_->addWidget(paneWelcome_);
    // Index 0 is the feed page and index 1 the welcome pane; ShowFeedView and ShowWelcomePage
    // switch between them by these indexes.
    stack_->setCurrentIndex(0);
    body->addWidget(stack_, 1);

    // Right-hand panel: category tree, site list, a web pane.
    rightPanel_ = new QWidget(central);
    rightPanel_->setObjectName(QStringLiteral("rightPanel"));
    // The panel has a fixed width, so the feed takes all extra width; ToggleSitePanel hides and
    // shows it.
    rightPanel_->setFixedWidth(180);
    {
        auto* v = new QVBoxLayout(rightPanel_);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        tree_ = new QTreeWidget(rightPanel_);
        tree_->setObjectName(QStringLiteral("tree1015"));
        tree_->setHeaderHidden(true);
        tree_->setColumnCount(1);
        tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(tree_, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem* item, int) { OnTreeItemClicked(item); });
        tree_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree_, &QTreeWidget::customContextMenuRequested, this, &MainWindow::OnTreeContextMenu);
        v->addWidget(tree_, 3);
        auto* cities = new QLabel(QStringLiteral("城市列表"), rightPanel_);
        cities->setObjectName(QStringLiteral("lblCityList"));
        cities->setFont(LabelFont());
        v->addWidget(cities);
        siteList_ = new QListWidget(rightPanel_);
        siteList_->setObjectName(QStringLiteral("list1097"));
        v->addWidget(siteList_, 1);
        paneCenter_ = new HtmlPane(app_.GetTransport(), *launcher_, rightPanel_);
        paneCenter_->setObjectName(QStringLiteral("pane1032"));
        v->addWidget(paneCenter_, 1);
    }
    body->addWidget(rightPanel_);

    // Bottom strip.
    auto* bottom = new QWidget(central);
    bottom->setObjectName(QStringLiteral("bottomStrip"));
    {
        auto* h = new QHBoxLayout(bottom);
        h->setContentsMargins(0, 0, 0, 0);
        auto* notice = new QLabel(QStringLiteral("用公安部门推荐的放心网站"), bottom);
        notice->setObjectName(QStringLiteral("lblNotice"));
        notice->setFont(LabelFont());
        notice->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
        paneBottom_ = new HtmlPane(app_.GetTransport(), *launcher_, bottom);
        paneBottom_->setObjectName(QStringLiteral("pane1033"));
        paneBottom_->setFixedHeight(40);
        h->addWidget(notice);
        h->addWidget(paneBottom_, 1);
    }
    outer->addWidget(bottom);

    setCentralWidget(central);

    // These come after the widgets: BuildTree fills tree_, and BuildTray hands it the trayMenu_
    // that BuildMenus creates.
    BuildTree();
    BuildMenus();
    BuildTray();

    // The minimum is set here as well as in resizeEvent.
    setMinimumSize(kMinClientWidth, kMinClientHeight);
    setWindowTitle(QStringLiteral("Tarvo"));
}

namespace {
// Left to right, the places of the top bar's controls.
constexpr int kTopBarOrder[] = {1001, 1002, 1148, 1149, 1093, 1010, 1022, 1003,
                                1004, 1005, 1006, 1007, 1008, 1009, 1011};
// Returns an id's place in kTopBarOrder; an id that is not listed ranks after all 15 listed ones.
// For example, 1001 ranks 0, 1011 ranks 14, and any other id ranks 15.
int TopBarRank(int id) {
    for (int i = 0; i < static_cast<int>(std::size(kTopBarOrder)); ++i)
        if (kTopBarOrder[i] == id) return i;
    return static_cast<int>(std::size(kTopBarOrder));
}
}  // namespace

// Inserts the widget after every placed item whose rank is not greater than its own. Controls
// therefore land in kTopBarOrder order whatever order they are added in, and equal ranks keep
// their insertion order. With 1001 and 1003 placed, 1148 (rank 2) goes to position 1, between
// them.
void MainWindow::PlaceInTopBar(int id, QWidget* widget, int stretch) {
    auto* h = static_cast<QHBoxLayout*>(topBar_->layout());
    const int rank = TopBarRank(id);
    std::size_t at = 0;
    while (at < topBarItems_.size() && TopBarRank(topBarItems_[at].first) <= rank) ++at;
    // topBarItems_ and the layout get the same index, so both stay in step.
    h->insertWidget(static_cast<int>(at), widget, stretch);
    topBarItems_.insert(topBarItems_.begin() + static_cast<std::ptrdiff_t>(at), {id, widget});
}

QPushButton* MainWindow::AddTopBarButton(int id, const QString& text, const QString& tip,
                                         std::function<void()> onClick) {
    QPushButton* button = MakeButton(id, text, tip);
    connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
    PlaceInTopBar(id, button);
    return button;
}

// A pane is added hidden below the grid, and the grid to pane stretch ratio is set to 3:2 for when
// it is shown.
void MainWindow::PlaceUnderFeed(QWidget* pane) {
    pane->hide();
    feedSplitter_->addWidget(pane);
    feedSplitter_->setStretchFactor(0, 3);
    feedSplitter_->setStretchFactor(feedSplitter_->indexOf(pane), 2);
}

QWidget* MainWindow::TopBarWidget(int id) const {
    for (const auto& [itemId, widget] : topBarItems_)
        if (itemId == id) return widget;
    return nullptr;
}

QMenu* MainWindow::FeatureMenu(MenuSlot slot) const {
    auto it = featureMenus_.find(slot);
    return it == featureMenus_.end() ? nullptr : it->second;
}

// The new command is appended and then moved before `before` when one is given. Making its menu
// visible is what reveals a feature menu that BuildMenus hid.
QAction* MainWindow::AddCommand(QMenu* menu, int id, const QString& text, std::function<void()> slot,
                                QAction* before) {
    QAction* action = MakeAction(menu, id, text, std::move(slot));
    if (before) {
        menu->removeAction(action);
        menu->insertAction(before, action);
    }
    menu->menuAction()->setVisible(true);
    return action;
}

void MainWindow::BuildTopBar(QWidget* host) {
    topBar_ = host;
    auto* h = new QHBoxLayout(host);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(3);
    // This stretch starts at index 0, but PlaceInTopBar inserts from index 0 onwards, so it ends
    // up after every control and the bar packs to the left.
    h->addStretch(0);

    auto* quick = MakeButton(1001, QStringLiteral("快捷选择"));
    connect(quick, &QPushButton::clicked, this, [this, quick] {
        // The menu pops up just below the button's lower-left corner.
        quickMenu_->popup(quick->mapToGlobal(QPoint(0, quick->height())));
    });
    PlaceInTopBar(1001, quick);

    provinceCombo_ = new QComboBox(host);
    provinceCombo_->setObjectName(QStringLiteral("combo1148"));
    provinceCombo_->addItem(QString::fromUtf8(kProvincePlaceholder));
    for (const auto& province : RegionCatalogue::ProvinceList(ProvinceListId::MainTree)) {
        provinceCombo_->addItem(Q(province));
    }
    // Index 0 is the placeholder, which OnProvinceChosen treats as no province.
    provinceCombo_->setCurrentIndex(0);
    provinceCombo_->setMinimumContentsLength(5);
    provinceCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated fires only on a user's choice, not on setCurrentIndex, so filling the combo here
    // does not rebuild the city list.
    connect(provinceCombo_, &QComboBox::activated, this, &MainWindow::OnProvinceChosen);
    PlaceInTopBar(1148, provinceCombo_);

    cityCombo_ = new QComboBox(host);
    cityCombo_->setObjectName(QStringLiteral("combo1149"));
    cityCombo_->addItem(QString::fromUtf8(kCityPlaceholder));
    cityCombo_->setMinimumContentsLength(6);
    cityCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PlaceInTopBar(1149, cityCombo_);

    keywordEdit_ = new QLineEdit(host);
    keywordEdit_->setObjectName(QStringLiteral("edit1093"));
    keywordEdit_->setMinimumWidth(120);
    // The keyword edit is given stretch 1, so it takes the spare width of the bar.
    PlaceInTopBar(1093, keywordEdit_, 1);

    rollingButton_ = MakeButton(1003, QStringLiteral("停止"), QStringLiteral("切换是否下载并滚动信息"));
    connect(rollingButton_, &QPushButton::clicked, this, &MainWindow::ToggleRolling);
    PlaceInTopBar(1003, rollingButton_);

    contactsButton_ = MakeButton(1004, QStringLiteral("加密"), QStringLiteral("切换是否不显示电话及用户名"));
    connect(contactsButton_, &QPushButton::clicked, this, &MainWindow::ToggleContactsButton);
    PlaceInTopBar(1004, contactsButton_);

    siteButton_ = MakeButton(1009, QStringLiteral(">>"));
    connect(siteButton_, &QPushButton::clicked, this, &MainWindow::ToggleSitePanel);
    PlaceInTopBar(1009, siteButton_);

    advertButton_ = MakeButton(1011, QStringLiteral("︾"));
    connect(advertButton_, &QPushButton::clicked, this, &MainWindow::ToggleTopAdvert);
    PlaceInTopBar(1011, advertButton_);
}

void MainWindow::BuildTree() {
    tree_->clear();
    // The four fixed folders come first, then one item per province with its cities as children.
    // FriendsFolder later finds the friends folder by its text.
    for (const char* top : {kMyInfo, kFavourites, kRecentlyViewed, kFriends}) {
        auto* item = new QTreeWidgetItem(tree_, QStringList{QString::fromUtf8(top)});
        Q_UNUSED(item);
    }
    for (const auto& province : RegionCatalogue::ProvinceList(ProvinceListId::MainTree)) {
        auto* item = new QTreeWidgetItem(tree_, QStringList{Q(province)});
        for (const auto& city : RegionCatalogue::ChildrenOf(RegionTableId::CityShort, province)) {
            new QTreeWidgetItem(item, QStringList{Q(city)});
        }
    }
}

void MainWindow::BuildMenus() {
    // Quick-choice menu under button 1001.
    quickMenu_ = new QMenu(this);
    quickMenu_->setObjectName(QStringLiteral("menu137"));
    for (const auto& v : kViewCommands) {
        // The command is copied so that each lambda captures its own entry by value.
        const ViewCommand cmd = v;
        MakeAction(quickMenu_, cmd.quickId, QString::fromUtf8(cmd.quickText),
                   [this, cmd] { SetListing(cmd.caption, cmd.quickId, cmd.infoType, cmd.mode); }, true);
    }
    quickMenu_->addSeparator();
    // The two long-term entries are checkable like the view entries, but SetLongTerm sets their
    // checks itself.
    MakeAction(quickMenu_, kCmdLongDepart, QStringLiteral("长期出发信息"), [this] { SetLongTerm(kCmdLongDepart); },
               true);
    MakeAction(quickMenu_, kCmdLongArrive, QStringLiteral("长期到达信息"), [this] { SetLongTerm(kCmdLongArrive); },
               true);

    // Menu bar.
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menu136"));
    QMenu* system = bar->addMenu(QStringLiteral("系统(&S)"));
    system->setObjectName(QStringLiteral("menuSystem"));
    MakeAction(system, kCmdCancelAutoLogin, QStringLiteral("取消自动登录"), [this] { CancelAutoLogin(); });
    MakeAction(system, kCmdManualUpdate, QStringLiteral("手工升级"), [this] { ManualUpdate(); });
    system->addSeparator();
    MakeAction(system, kCmdExit, QStringLiteral("退出程序"), [this] { ExitProgram(); });

    QMenu* view = bar->addMenu(QStringLiteral("查看(&V)"));
    view->setObjectName(QStringLiteral("menuView"));
    for (const auto& v : kViewCommands) {
        const ViewCommand cmd = v;
        MakeAction(view, cmd.menuId, QString::fromUtf8(cmd.caption),
                   [this, cmd] { SetListing(cmd.caption, cmd.quickId, cmd.infoType, cmd.mode); });
    }
    MakeAction(view, kCmdConsolidation, QStringLiteral("拼箱信息"),
               [this] { SetListing("拼箱信息", 0, 8, 4); });
    view->addSeparator();
    MakeAction(view, kCmdRolling, QStringLiteral("停止/滚动信息"), [this] { ToggleRolling(); });
    MakeAction(view, kCmdContacts, QStringLiteral("显示/隐藏联系信息"), [this] { ToggleContactsCommand(); });
    MakeAction(view, kCmdSound, QStringLiteral("打开/关闭声音提示"), [this] { ToggleSound(); });
    view->addSeparator();
    MakeAction(view, kCmdSiteList, QStringLiteral("显示/隐藏站点列表"), [this] { ToggleSitePanel(); });
    MakeAction(view, kCmdTopAdvert, QStringLiteral("显示/隐藏顶部广告"), [this] { ToggleTopAdvert(); });
    MakeAction(view, kCmdWelcome, QStringLiteral("欢迎页面"), [this] { ShowWelcomePage(); });

    // Feature menus, hidden until a feature puts a command into them.
    featureMenus_[MenuSlot::System] = system;
    // System and View are ordinary menus that features can also add to; they are visible from the
    // start.
    featureMenus_[MenuSlot::View] = view;
    const struct {
        MenuSlot slot;
        const char* title;
        const char* name;
    } featureMenus[] = {{MenuSlot::Publish, "发布(&P)", "menuPublish"},
                        {MenuSlot::Search, "搜索(&F)", "menuSearch"},
                        {MenuSlot::Tools, "常用工具(&T)", "menuTools"},
                        {MenuSlot::Services, "增值服务(&M)", "menuServices"}};
    for (const auto& m : featureMenus) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(m.title));
        menu->setObjectName(QString::fromUtf8(m.name));
        // These four stay hidden until AddCommand puts a command into them.
        menu->menuAction()->setVisible(false);
        featureMenus_[m.slot] = menu;
    }

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    // Help is registered for features too and is visible from the start.
    featureMenus_[MenuSlot::Help] = help;
    help->setObjectName(QStringLiteral("menuHelp"));
    MakeAction(help, kCmdAbout, QStringLiteral("版本信息"), [this] { ShowAbout(); });

    // Tray menu.
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("menu237"));
    MakeAction(trayMenu_, kCmdTrayShow, QStringLiteral("打开主窗口"), [this] { ShowWindowFromTray(); });
    MakeAction(trayMenu_, kCmdTrayExit, QStringLiteral("软件退出"), [this] { ExitProgram(); });
}

void MainWindow::BuildTray() {
    // Without a system tray, tray_ stays null. ExitProgram checks for that, and the default
    // notifier receives the null.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    // The tray uses the window icon, or the packaged icon if the window has none yet.
    tray_ = new QSystemTrayIcon(windowIcon().isNull() ? QIcon(QStringLiteral(":/icons/feed2.png")) : windowIcon(), this);
    tray_->setToolTip(QStringLiteral("Tarvo"));
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click toggles the window's visibility, and a single click pops up the tray menu
        // at the cursor.
        if (reason == QSystemTrayIcon::DoubleClick) {
            if (isVisible()) {
                hide();
            } else {
                ShowWindowFromTray();
            }
        } else if (reason == QSystemTrayIcon::Trigger) {
            trayMenu_->popup(QCursor::pos());
        }
    });
    tray_->show();
}

QAction* MainWindow::CommandAction(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Settings

std::string MainWindow::ReadSetting(const char* key, const char* defaultValue) const {
    // Every window setting lives in the kSectionSetting section; login details go to
    // kSectionUserInfo instead.
    return app_.Settings().Read(settings::kSectionSetting, key, defaultValue);
}

bool MainWindow::WriteSetting(const char* key, const std::string& value) {
    return app_.Settings().Write(settings::kSectionSetting, key, value);
}

// ---------------------------------------------------------------------------
// FeedHost

void MainWindow::SetCount(long total) {
    char text[64];
    // The text is built by snprintf into a fixed 64-byte buffer, so it cannot overrun; for
    // example, 1234 gives "共 1234 条信息".
    std::snprintf(text, sizeof text, "共 %ld 条信息", total);
    countLabel_->setText(QString::fromUtf8(text));
}

void MainWindow::ReportFeedRequest(bool ok) { connection_->Report(ok); }

// The failure text stays in the count label until the next SetCount replaces it.
void MainWindow::ShowListingFailed() {
    countLabel_->setText(QString::fromUtf8(ConnectionIndicator::kListingFailedText));
}

void MainWindow::ShowFeedView() {
    welcomeShown_ = false;
    stack_->setCurrentIndex(0);
}

void MainWindow::Redraw() { grid_->viewport()->update(); }

int MainWindow::FirstVisibleRow() { return grid_->FirstVisibleRow(); }

void MainWindow::StartTimer(int id, int ms) {
    // The map reference creates a null entry on first use, so each id gets one timer that is
    // reused. start() restarts a running timer with the new period.
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("timer%1").arg(id));
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimerTick(id); });
    }
    timer->start(ms);
}

void MainWindow::StopTimer(int id) {
    auto it = timers_.find(id);
    // Stopping an id that was never started does nothing.
    if (it != timers_.end() && it->second) it->second->stop();
}

bool MainWindow::IsTimerActive(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second && it->second->isActive();
}

void MainWindow::OnTimerTick(int id) {
    // The engine checks the login first and runs the login sequence instead
    // when there is none.
    if (exiting_) return;
    engine_->OnTimer(id);
}

void MainWindow::PlayArrivalSound(const std::string& kind) {
    // Sounds play only when the stored kKeySound2 value equals kFlagOn. Kind "0" plays STOCK, kind
    // "1" plays CAR, and any other kind stays silent.
    if (ReadSetting(settings::kKeySound2, settings::kDefaultSound2) != settings::kFlagOn) return;
    if (kind == "0") {
        sound_->Play("STOCK");
    } else if (kind == "1") {
        sound_->Play("CAR");
    }
}

bool MainWindow::LoggedIn() { return loggedIn_; }

void MainWindow::RunLoginSequence() {
    // Timers and clicks can ask for a login while the dialog is up.
    if (inLogin_ || exiting_) return;
    inLogin_ = true;
    // Timer 0 is stopped before the window hides for the login dialog.
    StopTimer(0);
    hide();
    LoginFlow flow(app_, this);
    // Run returns only when the login has finished, with true for a login or guest entry and false
    // for a cancel.
    const bool ok = flow.Run();
    // inLogin_ is cleared before either outcome, so a later request can start a new login.
    inLogin_ = false;
    if (!ok) {
        // Cancel in the login dialog ends the program at once.
        ExitProgram();
        return;
    }
    OnLoginSucceeded(flow.Profile(), flow.IsGuest());
}

// ---------------------------------------------------------------------------
// After login

void MainWindow::OnLoginSucceeded(const UserProfile& profile, bool guest) {
    profile_ = profile;
    guest_ = guest;

    // 1. Data host in the background; the window counts as logged in.
    tasks_->Run([this] {
        // The worker makes up to three attempts and stops at the first success. loggedIn_ is set
        // right away, without waiting for it.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (app_.SelectDataHost()) break;
        }
    });
    loggedIn_ = true;

    // 2. Remember an account login.
    if (!guest_) {
        // The user name and password are written Base64-encoded, and only for an account login.
        app_.Settings().Write(settings::kSectionUserInfo, settings::kKeyUserName, Base64EncodeText(profile_.userName));
        app_.Settings().Write(settings::kSectionUserInfo, settings::kKeyUserPassword,
                              Base64EncodeText(profile_.password));
    }

    // 3. The engine reads the hosts from the application object on every
    // request; it only needs to know who is asking.
    engine_->SetMemberId(profile_.memberId);
    engine_->SetHomeRegion(profile_.ownCity);

    // 4. Shown maximised. Without a window manager (a bare X server) there is
    // nobody to maximise it, so it is given the whole screen first.
    if (QScreen* sc = screen()) resize(sc->availableGeometry().size());
    // showMaximized comes after the resize, so a window manager that does maximise still has the
    // final say.
    showMaximized();

    // 5. Title.
    RefreshTitle();

    // 6. A guest never sees contacts.
    if (guest_) LockContactsHidden();

    // 7. First page of the home region; friends.
    engine_->StartFirstFetchAfterLogin();
    if (friendsLoadHook_ && !guest_) friendsLoadHook_();

    // 8. The first listing is the arrival listing.
    if (engine_->Mode() == 1) {
        viewCaptionLabel_->setText(QStringLiteral("全部到达信息"));
        CheckQuickChoice(kCmdViewAllArrive);
    }

    // 9. Home province opened in the tree, home region in the site list.
    const QString province = Q(ProvinceShortName(profile_.ownProvince));
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (item->text(0) == province) {
            item->setExpanded(true);
            break;
        }
    }
    std::vector<std::string> sites;
    // With no own city the site list is empty, and the caption shows the nationwide text.
    if (!profile_.ownCity.empty()) sites.push_back(profile_.ownCity);
    siteList_->clear();
    for (const auto& s : sites) siteList_->addItem(Q(s));
    engine_->SetSiteList(sites);
    UpdateSiteCaption();

    // 10. The member's pages, then the advertisement mode.
    LoadWebPanes();
    FetchAdvertMode();

    // 11. Online sign now and every minute; the chat poll every 30 s.
    engine_->SendOnlineSign();
    // The sign is sent once now and then every kOnlineSignMs by timer 7.
    StartTimer(7, kOnlineSignMs);
    StartTimer(6, kChatPollMs);

    // 12. Feed view in front.
    ShowFeedView();
}

void MainWindow::RefreshTitle() {
    std::string first = profile_.titleText1;
    if (first.empty()) {
        // When the service gives no first title text, the home address and the fallback text are
        // used instead.
        first = "Tarvo " + PageUrl(app_.HomeSiteHost(), "/") + " " + kTitleFallback;
    }
    // The two title parts are joined by a full-width space.
    setWindowTitle(Q(first + "\u3000" + profile_.titleText2));
}

void MainWindow::LoadWebPanes() {
    const std::string& host = app_.WebSiteHost();
    const std::string user = profile_.userName;
    paneCenter_->Load(host, FormatPath(endpoints::kSoftCenter, user.c_str()));
    paneBottom_->Load(host, FormatPath(endpoints::kSoftBottom, user.c_str()));
    paneTop_->Load(host, FormatPath(endpoints::kSoftTop, user.c_str()));
    paneWelcome_->Load(host, FormatPath(endpoints::kWelcome, user.c_str()));
}

void MainWindow::FetchAdvertMode() {
    // The worker gets its own copies of the host, so nothing it reads belongs to the caller.
    const std::string host = app_.WebSiteHost();
    std::vector<std::string> hosts{host};
    tasks_->Run([this, host, hosts] {
        // Without a network, nothing is posted back and the strip stays closed.
        if (!NetworkPresent(hosts)) return;
        std::string reply = app_.GetTransport().Get(host, endpoints::kAdvSign);
        // The reply is applied on the user-interface thread through the dispatcher.
        dispatcher_->Post([this, reply] { ApplyAdvertMode(reply); });
    });
}

void MainWindow::ApplyAdvertMode(const std::string& reply) {
    // "0" or "1" first, the mode third; anything else keeps the area closed.
    if (reply.empty() || reply == "Error" || reply.size() < 3 || (reply[0] != '0' && reply[0] != '1')) return;
    const char mode = reply[2];
    if (mode != '0' && mode != '1' && mode != '2') return;
    advertMode_ = std::string(1, mode);
    // The strip is toggled open only if it is closed; if it is already open, its visibility is not
    // looked at again.
    if (!topAdvertOpen_) ToggleTopAdvert();
}

// ---------------------------------------------------------------------------
// Choosing what the feed shows

void MainWindow::OnTreeItemClicked(QTreeWidgetItem* item) {
    if (!item) return;
    // Before login, a click runs the login first and is dropped if the login does not succeed.
    if (!loggedIn_) {
        RunLoginSequence();
        if (!loggedIn_) return;
    }
    // Provinces, and the friends folder even while it is empty, are folders.
    if (item->childCount() > 0) return;
    if (!item->parent() && item->text(0) == QString::fromUtf8(kFriends)) return;
    if (IsFriendItem(item)) {
        ListFriendPostings(S(item->text(0)), S(item->data(0, kFriendMemberRole).toString()));
        return;
    }
    const std::string text = S(item->text(0));
    // The clicked city alone becomes the site list before its listing is fetched.
    SetSiteList({text});
    SelectTreeItem(text);
}

void MainWindow::SetSiteList(const std::vector<std::string>& sites) {
    siteList_->clear();
    for (const auto& s : sites) siteList_->addItem(Q(s));
    engine_->SetSiteList(sites);
    UpdateSiteCaption();
}

std::vector<std::string> MainWindow::SiteList() const {
    std::vector<std::string> sites;
    for (int i = 0; i < siteList_->count(); ++i) sites.push_back(S(siteList_->item(i)->text()));
    return sites;
}

void MainWindow::UpdateCaption() { UpdateSiteCaption(); }

void MainWindow::UpdateSiteCaption() {
    const std::vector<std::string> sites = SiteList();
    std::string caption;
    // With no sites the caption is the nationwide text. One site shows "◆ " and its name, plus its
    // area code in brackets when the catalogue has one. Several sites are joined with "·", as in
    // "A·B·C".
    if (sites.empty()) {
        caption = kNationwide;
    } else if (sites.size() == 1) {
        const std::string code = RegionCatalogue::AreaCodeOf(sites[0]);
        caption = "◆ " + sites[0];
        if (!code.empty()) caption += "(" + code + ")";
    } else {
        caption = sites[0];
        for (std::size_t i = 1; i < sites.size(); ++i) caption += "·" + sites[i];
    }
    captionLabel_->setText(Q(caption));
}

QString MainWindow::ViewCaption() const { return viewCaptionLabel_->text(); }

void MainWindow::SelectTreeItem(const std::string& text) {
    // An empty text or the nationwide text clears the listing without a fetch.
    if (text.empty() || text == kNationwide) {
        engine_->ClearListing();
        return;
    }
    if (text == kMyInfo) {
        // The member flag is the bare member id for the member's own postings. For favourites it
        // is wrapped as "B" + id + "E", so member 42 gives "B42E".
        engine_->SetMemberFlag(std::to_string(profile_.memberId));
        engine_->SetMode(2);
    } else if (text == kFavourites) {
        engine_->SetMemberFlag("B" + std::to_string(profile_.memberId) + "E");
        engine_->SetMode(3);
    } else if (text == kRecentlyViewed) {
        engine_->SetMode(8);
    } else {
        // Friends are listed by their member id (ListFriendPostings), never
        // looked up by a name, which several friends or a city may share.
        const QString caption = ViewCaption();
        // The mode follows the words in the view caption. A caption with none of the three words
        // leaves the engine's mode as it was.
        if (caption.contains(QStringLiteral("出发"))) {
            engine_->SetMode(0);
        } else if (caption.contains(QStringLiteral("到达"))) {
            engine_->SetMode(1);
        } else if (caption.contains(QStringLiteral("拼箱"))) {
            engine_->SetMode(4);
        }
    }
    // The engine fetches first, then the grid goes to the top; asking for rows waits for a login.
    engine_->StartListingFetch();
    grid_->ScrollToTop();
    if (loggedIn_) engine_->OnScrollSettled();
}

void MainWindow::SetListing(const std::string& caption, int checkItem, int infoType, int mode) {
    // Before login, listing commands are ignored entirely, including the caption and check
    // changes.
    if (!loggedIn_) return;
    viewCaptionLabel_->setText(Q(caption));
    CheckQuickChoice(checkItem);
    engine_->SetInfoType(infoType);
    engine_->SetMode(mode);
    engine_->StartListingFetch();
}

void MainWindow::CheckQuickChoice(int id) {
    for (const auto& v : kViewCommands) {
        // Only the quick-choice entries are looked at: the one matching id is checked and all
        // others are unchecked, so an id of 0 unchecks them all.
        if (QAction* a = CommandAction(v.quickId)) a->setChecked(v.quickId == id);
    }
}

void MainWindow::SetLongTerm(int command) {
    // Only the view caption and the two long-term check marks change here. Ids other than the two
    // long-term commands are ignored.
    if (command != kCmdLongDepart && command != kCmdLongArrive) return;
    viewCaptionLabel_->setText(command == kCmdLongDepart ? QStringLiteral("长期出发信息")
                                                         : QStringLiteral("长期到达信息"));
    CommandAction(kCmdLongDepart)->setChecked(command == kCmdLongDepart);
    CommandAction(kCmdLongArrive)->setChecked(command == kCmdLongArrive);
}

void MainWindow::OnProvinceChosen(int index) {
    // The city list is rebuilt on every choice; the placeholder at index 0 leaves only the city
    // placeholder.
    cityCombo_->clear();
    cityCombo_->addItem(QString::fromUtf8(kCityPlaceholder));
    if (index > 0) {
        const std::string province = S(provinceCombo_->itemText(index));
        for (const auto& city : RegionCatalogue::ChildrenOf(RegionTableId::CityShort, province)) {
            cityCombo_->addItem(Q(city));
        }
    }
    cityCombo_->setCurrentIndex(0);
}

QTreeWidgetItem* MainWindow::FriendsFolder() const {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* folder = tree_->topLevelItem(i);
        if (folder->text(0) == QString::fromUtf8(kFriends)) return folder;
    }
    return nullptr;
}

bool MainWindow::IsFriendItem(const QTreeWidgetItem* item) const {
    // A friend is a leaf directly under the friends folder; provinces' cities also have parents,
    // which is why the parent is compared.
    return item && item->childCount() == 0 && item->parent() && item->parent() == FriendsFolder();
}

void MainWindow::SetFriends(const std::vector<FriendItem>& friends) {
    QTreeWidgetItem* folder = FriendsFolder();
    if (!folder) return;
    // takeChildren detaches the old friend items and qDeleteAll frees them before the new list is
    // added.
    qDeleteAll(folder->takeChildren());
    for (const FriendItem& f : friends) {
        auto* item = new QTreeWidgetItem(folder, QStringList{Q(f.name)});
        item->setData(0, kFriendRecordRole, Q(f.recordId));
        item->setData(0, kFriendMemberRole, Q(f.memberId));
    }
}

void MainWindow::ListFriendPostings(const std::string& name, const std::string& memberId) {
    // Listing goes by member id in mode 2, the same mode as the member's own postings, with the
    // friend's name as the one site.
    if (!loggedIn_) return;
    SetSiteList({name});
    engine_->SetMemberFlag(memberId);
    engine_->SetMode(2);
    engine_->StartListingFetch();
    grid_->ScrollToTop();
    engine_->OnScrollSettled();
}

void MainWindow::OnTreeContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = tree_->itemAt(pos);
    if (!IsFriendItem(item)) return;
    tree_->setCurrentItem(item);
    // The friend item is made current before the hook gets its record id and the click point in
    // screen coordinates.
    if (friendMenuHook_)
        friendMenuHook_(S(item->data(0, kFriendRecordRole).toString()), tree_->viewport()->mapToGlobal(pos));
}

void MainWindow::NavigateAndSettle(int how) {
    // how 0 refetches without asking for rows, 1 to 4 move the grid and then ask for the rows in
    // view, and any other value does nothing.
    switch (how) {
    case 0:
        if (loggedIn_) engine_->StartListingFetch();
        return;
    case 1: grid_->ScrollToTop(); break;
    case 2: grid_->PageUp(); break;
    case 3: grid_->PageDown(); break;
    case 4: grid_->ScrollToBottom(); break;
    default: return;
    }
    if (loggedIn_) engine_->OnScrollSettled();
}

// ---------------------------------------------------------------------------
// Toggles

void MainWindow::ToggleRolling() {
    // Before login the toggle is ignored, so the button text and rolling_ stay as they are.
    if (!loggedIn_) return;
    rolling_ = !rolling_;
    // The engine starts or stops the new-page timer with it.
    engine_->SetRolling(rolling_);
    rollingButton_->setText(rolling_ ? QStringLiteral("停止") : QStringLiteral("滚动"));
    emit rollingChanged(rolling_);
}

bool MainWindow::ContactsShown() const { return table_.ContactsShown(); }

// The lock works one way: nothing in this window enables the button again.
void MainWindow::LockContactsHidden() {
    contactsLocked_ = true;
    contactsButton_->setText(QStringLiteral("解密"));
    contactsButton_->setEnabled(false);
    // Rows are rebuilt and the signal emitted only when contacts were shown, so locking twice does
    // no work.
    if (table_.ContactsShown()) {
        table_.SetContactsShown(false);
        RebuildRowsInView();
        emit contactsChanged(false);
    }
}

void MainWindow::ToggleContactsButton() {
    if (!loggedIn_ || contactsLocked_) return;
    // The new state comes from the table, not from the button text.
    const bool shown = !table_.ContactsShown();
    table_.SetContactsShown(shown);
    contactsButton_->setText(shown ? QStringLiteral("加密") : QStringLiteral("解密"));
    RebuildRowsInView();
    emit contactsChanged(shown);
}

void MainWindow::ToggleContactsCommand() {
    // Guests are ignored. When kKeyPwd is on, the command locks contacts hidden instead of
    // toggling them.
    if (guest_) return;
    if (ReadSetting(settings::kKeyPwd, settings::kDefaultPwd) == settings::kFlagOn) {
        LockContactsHidden();
        return;
    }
    ToggleContactsButton();
}

void MainWindow::RebuildRowsInView() {
    // The rows in view (from one above the first visible row) take the new
    // state now; the others when they are next rebuilt.
    const int first = std::max(0, grid_->FirstVisibleRow() - 1);
    const int last = std::min(table_.RowCount(), first + 30);
    for (int row = first; row < last; ++row) {
        // Rows not yet delivered have no text and are skipped.
        if (table_.HasText(row)) table_.RebuildRowText(row);
    }
    Redraw();
}

void MainWindow::ToggleSound() {
    const std::string value = ReadSetting(settings::kKeySound2, settings::kDefaultSound2);
    // The stored value is flipped between "0" and "1"; any other stored value is left as it is.
    if (value == "0") {
        WriteSetting(settings::kKeySound2, "1");
    } else if (value == "1") {
        WriteSetting(settings::kKeySound2, "0");
    }
}

void MainWindow::ToggleSitePanel() {
    // While the welcome page is shown, the toggle is ignored.
    if (welcomeShown_) return;
    sitePanelCollapsed_ = !sitePanelCollapsed_;
    rightPanel_->setVisible(!sitePanelCollapsed_);
    siteButton_->setText(sitePanelCollapsed_ ? QStringLiteral("<<") : QStringLiteral(">>"));
}

void MainWindow::ToggleTopAdvert() {
    topAdvertOpen_ = !topAdvertOpen_;
    if (topAdvertOpen_) {
        advertButton_->setText(QStringLiteral("︽"));
        // Every mode shows the HTML strip: the animated variant is not carried.
        topAdvertArea_->setVisible(!advertMode_.empty());
    } else {
        advertButton_->setText(QStringLiteral("︾"));
        topAdvertArea_->hide();
    }
}

void MainWindow::ShowWelcomePage(bool countVisit) {
    welcomeShown_ = true;
    stack_->setCurrentIndex(1);
    if (!countVisit) return;
    // The visit counter is read through ToInt and written back one higher, only when countVisit is
    // true.
    const long count = static_cast<long>(ToInt(ReadSetting(settings::kKeyWelNum, settings::kDefaultWelNum)));
    WriteSetting(settings::kKeyWelNum, std::to_string(count + 1));
}

void MainWindow::CancelAutoLogin() {
    // The flag the login dialog reads, so the next start really waits.
    WriteAutoLogin(app_.Settings(), false);
    ShowMessage(QString::fromUtf8(kAutoLoginCancelled));
}

void MainWindow::ReapplyListLook() {
    grid_->ApplyLook(FeedLook::FromSettings(app_.Settings()));
    emit listLookChanged();
}

void MainWindow::ShowAbout() {
    AboutDialog dialog(app_, *launcher_, this);
    dialog.exec();
}

void MainWindow::ShowMessage(const QString& text) { NoticeBox::Show(this, text); }

void MainWindow::QuickSearch() {
    if (!loggedIn_) return;
    std::string text = S(keywordEdit_->text());
    // The search text is the keyword; failing that, the chosen city; failing that, the chosen
    // province. The placeholders never count as a choice.
    if (text.empty() && cityCombo_->currentText() != QString::fromUtf8(kCityPlaceholder)) {
        text = S(cityCombo_->currentText());
    }
    if (text.empty() && provinceCombo_->currentText() != QString::fromUtf8(kProvincePlaceholder)) {
        text = S(provinceCombo_->currentText());
    }
    if (text.empty()) {
        ShowMessage(QString::fromUtf8(kQuickSearchEmpty));
        keywordEdit_->setFocus();
        return;
    }
    // With no handler set, a non-empty search does nothing.
    if (quickSearchHandler_) quickSearchHandler_(text);
}

void MainWindow::SetQuickSearchHandler(std::function<void(const std::string&)> handler) {
    quickSearchHandler_ = std::move(handler);
}

// ---------------------------------------------------------------------------
// Rows

void MainWindow::FillSelectedPosting(int row) {
    // Also remembered as viewed, unless this is the recently-viewed listing
    // itself or the row has not been delivered yet.
    engine_->FillSelectedPosting(selectedPosting_, table_.RowAt(row));
}

void MainWindow::OnRowDoubleClicked(int row, int col) {
    // The kind-icon and display columns open the posting; the selected posting is filled even if
    // the detail hook is absent.
    if (col == kColKindIcon || col == kColDisplay) {
        FillSelectedPosting(row);
        if (detailViewHook_ && table_.HasText(row)) detailViewHook_(row);
    } else if (col == kColChatIcon || col == kColQqIcon || col == kColNetPhoneIcon) {
        // Chat, QQ and net-phone columns belong to the social commands; they
        // read the row itself and do not count as opening it.
        if (contactColumnHook_ && table_.HasText(row)) contactColumnHook_(row, col);
    }
}

void MainWindow::OnRowContextMenu(int row, int col, const QPoint& globalPos) {
    if (col != kColDisplay || !table_.HasText(row)) return;
    FillSelectedPosting(row);
    const std::vector<std::string> sites = SiteList();
    const std::string site = sites.size() == 1 ? sites[0] : std::string();
    // The menu id depends on a single site: 217 for the member's own postings, 218 for favourites,
    // and 216 otherwise, including when there are several sites.
    const int menuId = site == kMyInfo ? 217 : site == kFavourites ? 218 : 216;
    if (rowMenuHook_) rowMenuHook_(row, menuId, globalPos);
}

// ---------------------------------------------------------------------------
// Window size, close, tray

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const Qt::WindowStates old = change->oldState();
        const Qt::WindowStates now = windowState();
        // A restore is noted only when the window leaves a minimised or maximised state for a
        // normal one; resizeEvent then acts on it once.
        if ((old & (Qt::WindowMinimized | Qt::WindowMaximized)) &&
            !(now & (Qt::WindowMinimized | Qt::WindowMaximized))) {
            restorePending_ = true;
        }
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (restorePending_) {
        // Coming back from minimised or maximised: a predictable size in the
        // corner rather than whatever the window manager remembers.
        restorePending_ = false;
        if (QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            move(area.topLeft());
            // The window takes two thirds of the available area, but no less than the minimum. An
            // area of 1920 by 1040 gives 1280 by 693.
            resize(std::max(kMinClientWidth, area.width() * 2 / 3),
                   std::max(kMinClientHeight, area.height() * 2 / 3));
            return;
        }
    }
    const QSize size = event->size();
    if (size.width() < kMinClientWidth || size.height() < kMinClientHeight) {
        // A size below the minimum is raised in each dimension that falls short.
        resize(std::max(size.width(), kMinClientWidth), std::max(size.height(), kMinClientHeight));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing always ends the program through ExitProgram; the tray does not keep it running.
    ExitProgram();
    event->accept();
}

void MainWindow::ShowWindowFromTray() {
    if (!isVisible()) {
        // A hidden window comes back maximised; a visible one is only raised and activated.
        showMaximized();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void MainWindow::ManualUpdate() {
    if (!loggedIn_) return;
    // Ending for the updater goes through the ordinary exit path, so the
    // sign-off notice is sent and the database closed first.
    UpdateDialog::RunManual(app_, this, *launcher_, [this] { ExitProgram(); });
}

void MainWindow::ExitProgram() {
    // Later calls return at once, so the sign-off and quit happen only once.
    if (exiting_) return;
    exiting_ = true;
    hide();
    if (tray_) tray_->hide();
    for (auto& [id, timer] : timers_) {
        if (timer) timer->stop();
    }
    // The sign-off is sent only by a logged-in account, never by a guest.
    if (loggedIn_ && !guest_) app_.SendSignOff(static_cast<int>(profile_.memberId));
    engine_->Shutdown();
    database_.Close();
    // The default quit is queued, so it takes effect when control is back in the event loop.
    options_.quit(0);
}

}  // namespace tarvo
