#pragma once
// The main window: the feed grid with its labels and navigation, the category
// tree and site list on the right, the web panes, the top bar, the menus and
// the tray icon. It owns the feed state (FeedTable + FeedEngine), the logged-in
// member's profile, the posting last opened in a grid and the local database,
// and it is the FeedHost through which the engine reaches the view.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/account/UserProfile.h"
#include "core/common/Effects.h"
#include "core/feed/FeedEngine.h"
#include "core/feed/FeedRecord.h"
#include "core/feed/FeedTable.h"
#include "core/feed/SelectedPosting.h"
#include "core/feed/TaskRunner.h"
#include "core/store/LocalDatabase.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvo {

class AppObject;
class ConnectionIndicator;
class FeedGridView;
class FeedTableModel;
class HtmlPane;
class RegionCatalogue;

// A feature's controller: installed into the window by InstallFeatures
// (gui/app/Features.cpp), owned by the window, told to stop its workers
// before the state they use goes away.
class Feature {
public:
    virtual ~Feature() = default;
    // Called once when the window is torn down, before anything is deleted:
    // stop timers, let workers finish (never kill them), drop their results.
    virtual void Shutdown() {}
};

class MainWindow : public QMainWindow, public FeedHost {
    Q_OBJECT
public:
    // Replaceable pieces, so tests can build the window without a login
    // dialog, worker threads, sounds or a browser. Null members get the real
    // ones.
    struct Options {
        bool runLogin = true;               // run the login sequence once the event loop runs
        TaskRunner* tasks = nullptr;        // worker threads per job
        Dispatcher* dispatcher = nullptr;   // posts onto this window's thread
        Clock* clock = nullptr;
        Sound* sound = nullptr;
        Launcher* launcher = nullptr;
        Notifier* notifier = nullptr;       // default: the tray icon's messages
        std::function<void(int)> quit;      // ends the program; default QCoreApplication::exit
    };

    // Menu and button ids used as object names ("btn1003", "act7298", ...).
    enum Command : int {
        kCmdViewAllDepart = 7295, kCmdViewDepartCargo = 7296, kCmdViewDepartVehicle = 7297,
        kCmdViewAllArrive = 7298, kCmdViewArriveCargo = 7299, kCmdViewArriveVehicle = 7300,
        kCmdLongDepart = 7301, kCmdLongArrive = 7303,
        kCmdMenuAllDepart = 32779, kCmdMenuDepartCargo = 32780, kCmdMenuDepartVehicle = 32781,
        kCmdMenuAllArrive = 7291, kCmdMenuArriveCargo = 7292, kCmdMenuArriveVehicle = 7293,
        kCmdConsolidation = 32918,
        kCmdRolling = 7363, kCmdContacts = 7364, kCmdSound = 7365,
        kCmdSiteList = 7361, kCmdTopAdvert = 7359, kCmdWelcome = 7312,
        kCmdCancelAutoLogin = 7356, kCmdManualUpdate = 7282, kCmdAbout = 7370, kCmdExit = 32778,
        kCmdTrayShow = 7371, kCmdTrayExit = 7375,
    };

    static constexpr int kMinClientWidth = 500;
    static constexpr int kMinClientHeight = 400;

    explicit MainWindow(AppObject& app, QWidget* parent = nullptr);
    MainWindow(AppObject& app, Options options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // False when start-up failed (local database missing): the message was
    // shown, the file removed and the program asked to end.
    bool Started() const { return started_; }

    // ---- FeedHost ---------------------------------------------------------
    void SetCount(long total) override;
    void ShowFeedView() override;
    void Redraw() override;
    int FirstVisibleRow() override;
    void StartTimer(int id, int ms) override;
    void StopTimer(int id) override;
    void PlayArrivalSound(const std::string& kind) override;
    bool LoggedIn() override;
    void RunLoginSequence() override;
    void UpdateCaption() override;
    void ReportFeedRequest(bool ok) override;
    void ShowListingFailed() override;

    // The steps after a successful login, in order.
    void OnLoginSucceeded(const UserProfile& profile, bool guest);

    // ---- What the user chooses ---------------------------------------------
    // What a click on a tree leaf (or a site-list change) does.
    void SelectTreeItem(const std::string& text);
    // A view command: caption, check mark in the quick-choice menu (0: none),
    // info type, listing mode; fetches the listing.
    void SetListing(const std::string& caption, int checkItem, int infoType, int mode);
    // Long-term commands: second caption and check marks only.
    void SetLongTerm(int command);
    // Replaces the site list (and the caption above the grid).
    void SetSiteList(const std::vector<std::string>& sites);
    std::vector<std::string> SiteList() const;

    void ToggleRolling();
    void ToggleContactsButton();
    void ToggleContactsCommand();
    void ToggleSound();
    void ToggleSitePanel();
    void ToggleTopAdvert();
    // Shows the welcome pane; `countVisit` adds one to the visit counter
    // (the menu command does, a successful publication does not).
    void ShowWelcomePage(bool countVisit = true);
    // "取消自动登录": the next start waits for the member; said in the notice box.
    void CancelAutoLogin();
    // Re-reads the list look (colours, font) from the settings file, as after
    // "保存" in the settings dialog; the search pane follows listLookChanged.
    void ReapplyListLook();
    // "手工升级": after a login, ask the service for a newer version and install it.
    void ManualUpdate();
    void ShowAbout();
    void ShowMessage(const QString& text);

    // Quick search: shows the hint when nothing is chosen, otherwise hands the
    // chosen text to the search handler (installed by the search pane).
    void QuickSearch();
    void SetQuickSearchHandler(std::function<void(const std::string&)> handler);

    // The program's single exit path (close box, menu, tray).
    void ExitProgram();

    // Row commands of the feed grid.
    void OnRowDoubleClicked(int row, int col);
    void OnRowContextMenu(int row, int col, const QPoint& globalPos);

    // Friends under "好友列表", in list order. Each tree item keeps its
    // record and member ids: friends are told apart by them, never by the
    // name shown, which many share ("个体车主").
    struct FriendItem {
        std::string recordId;
        std::string name;
        std::string memberId;
    };
    void SetFriends(const std::vector<FriendItem>& friends);
    // What a click on a friend does: the site list becomes the name and the
    // friend's own postings (member id as the fetch key, mode 2) are listed.
    void ListFriendPostings(const std::string& name, const std::string& memberId);

    // Hooks for features that plug in later: the friends-list load after
    // login, the detail view on a double-click, the row context menus (216,
    // 217 or 218). The chat poll and the resend tick are installed on the
    // engine (SetChatPollHandler, SetResendHandler).
    void SetFriendsLoadHook(std::function<void()> hook) { friendsLoadHook_ = std::move(hook); }
    void SetDetailViewHook(std::function<void(int row)> hook) { detailViewHook_ = std::move(hook); }
    void SetRowMenuHook(std::function<void(int row, int menuId, const QPoint&)> hook) {
        rowMenuHook_ = std::move(hook);
    }
    // A right-click on a friend under "好友列表" (menu 200), with the
    // friend's record id.
    void SetFriendMenuHook(std::function<void(const std::string& recordId, const QPoint&)> hook) {
        friendMenuHook_ = std::move(hook);
    }

    // A row's chat, QQ or net-phone icon column double-clicked (kColChatIcon,
    // kColQqIcon, kColNetPhoneIcon). These read the row itself; they do not
    // count as opening it (SelectedPosting and recently viewed stay).
    void SetContactColumnHook(std::function<void(int row, int col)> hook) {
        contactColumnHook_ = std::move(hook);
    }

    // ---- Where features put their commands ---------------------------------
    // The menu-bar menus, in their fixed order. A feature menu stays hidden
    // until a command is added to it.
    enum class MenuSlot { System, View, Publish, Search, Tools, Services, Help };
    QMenu* FeatureMenu(MenuSlot slot) const;
    QMenu* TrayMenu() const { return trayMenu_; }
    // Adds a command (object name "act<id>", found by CommandAction(id)) to
    // a menu; `before`, when given, is the action it is inserted ahead of.
    QAction* AddCommand(QMenu* menu, int id, const QString& text, std::function<void()> slot,
                        QAction* before = nullptr);
    // Adds a button (object name "btn<id>") to the top bar at its fixed place
    // among 1001, 1002, 1148, 1149, 1093, 1010, 1022, 1003, 1004, 1005, 1006,
    // 1007, 1008, 1009, 1011.
    QPushButton* AddTopBarButton(int id, const QString& text, const QString& tip,
                                 std::function<void()> onClick);
    QWidget* TopBarWidget(int id) const;
    // Puts a pane below the feed grid, a 3-pixel splitter between them
    // (the search results pane). It starts hidden; showing it makes room.
    void PlaceUnderFeed(QWidget* pane);
    // The window owns installed features and shuts them down first.
    template <class T>
    T* AdoptFeature(std::unique_ptr<T> feature) {
        T* raw = feature.get();
        features_.push_back(std::move(feature));
        return raw;
    }
    // The installed feature of type T, or null.
    template <class T>
    T* FindFeature() const {
        for (const auto& feature : features_) {
            if (auto* found = dynamic_cast<T*>(feature.get())) return found;
        }
        return nullptr;
    }

    // ---- State other windows read -----------------------------------------
    AppObject& App() { return app_; }
    FeedTable& Table() { return table_; }
    FeedEngine& Engine() { return *engine_; }
    FeedGridView* Grid() { return grid_; }
    const UserProfile& Profile() const { return profile_; }
    // The password changes when the member changes it.
    UserProfile& Profile() { return profile_; }
    bool IsGuest() const { return guest_; }
    const tarvo::SelectedPosting& Selected() const { return selectedPosting_; }
    tarvo::SelectedPosting& Selected() { return selectedPosting_; }
    LocalDatabase& Database() { return database_; }
    TaskRunner& Tasks() { return *tasks_; }
    Dispatcher& GetDispatcher() { return *dispatcher_; }
    Launcher& GetLauncher() { return *launcher_; }
    Sound& GetSound() { return *sound_; }
    Clock& GetClock() { return *clock_; }
    Notifier& GetNotifier() { return *notifier_; }
    bool Rolling() const { return rolling_; }
    bool ContactsShown() const;
    bool WelcomeShown() const { return welcomeShown_; }
    bool SitePanelCollapsed() const { return sitePanelCollapsed_; }
    bool TopAdvertOpen() const { return topAdvertOpen_; }
    const std::string& AdvertMode() const { return advertMode_; }
    QString ViewCaption() const;
    QAction* CommandAction(int id) const;
    bool IsTimerActive(int id) const;
    std::string ReadSetting(const char* key, const char* defaultValue) const;
    bool WriteSetting(const char* key, const std::string& value);

signals:
    // For the search pane, which follows the rolling state with its own
    // timer and rebuilds its rows when contacts are shown or hidden.
    void rollingChanged(bool on);
    void contactsChanged(bool shown);
    void listLookChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildUi();
    void BuildTopBar(QWidget* host);
    void BuildMenus();
    void BuildTree();
    void BuildTray();
    QPushButton* MakeButton(int id, const QString& text, const QString& tip = {});
    QAction* MakeAction(QMenu* menu, int id, const QString& text, std::function<void()> slot,
                        bool checkable = false);
    void OnInitDialog();
    void OnTreeItemClicked(QTreeWidgetItem* item);
    void OnTreeContextMenu(const QPoint& pos);
    QTreeWidgetItem* FriendsFolder() const;
    bool IsFriendItem(const QTreeWidgetItem* item) const;
    void OnProvinceChosen(int index);
    void OnTimerTick(int id);
    void CheckQuickChoice(int id);
    void UpdateSiteCaption();
    void LockContactsHidden();
    void RebuildRowsInView();
    void RefreshTitle();
    void LoadWebPanes();
    void FetchAdvertMode();
    void ApplyAdvertMode(const std::string& reply);
    void ShowWindowFromTray();
    void FillSelectedPosting(int row);
    void NavigateAndSettle(int how);

    AppObject& app_;
    Options options_;
    std::unique_ptr<ThreadTaskRunner> ownTasks_;
    std::unique_ptr<Dispatcher> ownDispatcher_;
    std::unique_ptr<Sound> ownSound_;
    std::unique_ptr<Launcher> ownLauncher_;
    std::unique_ptr<Notifier> ownNotifier_;
    TaskRunner* tasks_ = nullptr;
    Dispatcher* dispatcher_ = nullptr;
    Clock* clock_ = nullptr;
    Sound* sound_ = nullptr;
    Launcher* launcher_ = nullptr;
    Notifier* notifier_ = nullptr;

    FeedTable table_;
    std::unique_ptr<FeedEngine> engine_;
    LocalDatabase database_;
    UserProfile profile_;
    tarvo::SelectedPosting selectedPosting_;

    bool started_ = false;
    bool loggedIn_ = false;
    bool guest_ = false;
    bool inLogin_ = false;
    bool exiting_ = false;
    bool rolling_ = true;
    bool contactsLocked_ = false;
    bool welcomeShown_ = false;
    bool sitePanelCollapsed_ = false;
    bool topAdvertOpen_ = false;
    bool restorePending_ = false;
    std::string advertMode_;   // "" unset, else "0", "1" or "2"
    std::map<int, QTimer*> timers_;

    // Widgets
    QStackedWidget* stack_ = nullptr;
    FeedGridView* grid_ = nullptr;
    QSplitter* feedSplitter_ = nullptr;
    FeedTableModel* model_ = nullptr;
    QLabel* captionLabel_ = nullptr;
    QLabel* viewCaptionLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    ConnectionIndicator* connection_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    QComboBox* provinceCombo_ = nullptr;
    QComboBox* cityCombo_ = nullptr;
    QLineEdit* keywordEdit_ = nullptr;
    QPushButton* rollingButton_ = nullptr;
    QPushButton* contactsButton_ = nullptr;
    QPushButton* siteButton_ = nullptr;
    QPushButton* advertButton_ = nullptr;
    QPushButton* quickButton_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QListWidget* siteList_ = nullptr;
    QWidget* rightPanel_ = nullptr;
    QWidget* topAdvertArea_ = nullptr;
    HtmlPane* paneCenter_ = nullptr;   // 1032
    HtmlPane* paneBottom_ = nullptr;   // 1033
    HtmlPane* paneTop_ = nullptr;      // 1034
    HtmlPane* paneWelcome_ = nullptr;  // 1110
    QMenu* quickMenu_ = nullptr;       // 137
    QMenu* trayMenu_ = nullptr;        // 237
    QSystemTrayIcon* tray_ = nullptr;
    std::map<int, QAction*> actions_;

    std::function<void(const std::string&)> quickSearchHandler_;
    std::function<void()> friendsLoadHook_;
    std::function<void(int)> detailViewHook_;
    std::function<void(int, int, const QPoint&)> rowMenuHook_;
    std::function<void(int, int)> contactColumnHook_;
    std::function<void(const std::string&, const QPoint&)> friendMenuHook_;

    QWidget* topBar_ = nullptr;
    std::vector<std::pair<int, QWidget*>> topBarItems_;   // in layout order
    std::map<MenuSlot, QMenu*> featureMenus_;
    std::vector<std::unique_ptr<Feature>> features_;
    void PlaceInTopBar(int id, QWidget* widget, int stretch = 0);
};

}  // namespace tarvo
