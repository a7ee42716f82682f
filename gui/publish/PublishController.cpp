/*
 * Wires publishing into the main window. The constructor builds the submission over the app's
 * transport and the window's services, hooks the resend list to the window's timer, its task pool
 * and the feed engine's resend callback, and adds the top-bar buttons and menu commands.
 * Open<Dialog> keeps at most one composer in open_, a QPointer that nulls itself once a dialog
 * with WA_DeleteOnClose is deleted. Each composer's ComposerContext routes publish, history and
 * resend-manager requests back here, so they all share one submission and one resend list.
 * Shutdown stops resend passes and unhooks the engine before deleting any open composer.
 */
#include "gui/publish/PublishController.h"

#include <QMenu>
#include <QPushButton>

#include "core/app/AppObject.h"
#include "core/feed/FeedEngine.h"
#include "gui/publish/ConsolidationPublishDialog.h"
#include "gui/publish/PhrasePublishDialog.h"
#include "gui/publish/QuickPublishDialog.h"
#include "gui/publish/ResendManagerDialog.h"
#include "gui/store/HistoryDialog.h"
#include "gui/widgets/NoticeBox.h"

namespace tarvo {

PublishController::PublishController(MainWindow& window) : window_(window) {
    AppObject& app = window_.App();
    // The submission keeps a reference to resends_. That member is declared before submission_, so
    // it is built first and destroyed last. The service host is passed as a lambda so that it is
    // read at each call rather than fixed now.
    submission_ = std::make_unique<PublishSubmission>(PublishSubmission::Services{
        app.GetTransport(), [&app] { return app.ServiceHost(); }, SystemClock::Instance(),
        window_.GetDispatcher(), window_.Profile(), window_.Database(), resends_, &window_.Engine()});
    // Messages appear over the composer that caused them.
    submission_->SetMessageSink([this](const std::string& text) {
        // open_ is a QPointer<PublishComposer>, so it is cast up to QWidget. With no composer
        // open, the message appears over the main window.
        QWidget* over = open_ ? static_cast<QWidget*>(open_.data()) : &window_;
        NoticeBox::Show(over, QString::fromStdString(text));
    });
    // The list itself starts and stops the window's resend timer. kResendTimerMs is 60000, so a
    // tick comes once a minute while the timer runs.
    resends_.SetTimerControl([this] { window_.StartTimer(FeedEngine::kResendTimer, kResendTimerMs); },
                             [this] { window_.StopTimer(FeedEngine::kResendTimer); });
    // Passes run on the window's task pool, and each entry of a pass goes through Resend below.
    resends_.SetPassRunner(&window_.Tasks(), &SystemClock::Instance(),
                           [this](const PendingPosting& record) { return Resend(record); });
    // Each tick of the engine's resend timer becomes a pass check on the list.
    window_.Engine().SetResendHandler([this] { resends_.OnResendTimer(); });

    // Button 1007 ("发布1") opens the phrase composer and 1008 ("发布2") the quick one. The menu
    // entries in the lines below pair the other way round.
    window_.AddTopBarButton(kCmdPhraseButton, QStringLiteral("发布1"), {}, [this] { OpenPhraseComposer(); });
    window_.AddTopBarButton(kCmdQuickButton, QStringLiteral("发布2"), {}, [this] { OpenQuickComposer(); });
    QMenu* menu = window_.FeatureMenu(MainWindow::MenuSlot::Publish);
    window_.AddCommand(menu, kCmdQuickMenu, QStringLiteral("发布信息一"), [this] { OpenQuickComposer(); });
    window_.AddCommand(menu, kCmdPhraseMenu, QStringLiteral("发布信息二"), [this] { OpenPhraseComposer(); });
    window_.AddCommand(menu, kCmdConsolidationMenu, QStringLiteral("发布拼箱"),
                       [this] { OpenConsolidationComposer(); });
}

// Shutdown nulls open_, so running it again here after an earlier call deletes no composer twice.
PublishController::~PublishController() { Shutdown(); }

void PublishController::Shutdown() {
    // A pass in the middle of an entry finishes it; no further one starts.
    resends_.Shutdown();
    // With the handler cleared, later timer ticks no longer reach the list that is being shut
    // down.
    window_.Engine().SetResendHandler({});
    if (open_) {
        // Its history and manager dialogs are its children.
        delete open_.data();
        open_ = nullptr;
    }
}

// Runs on the pass's worker. ResendPosting reports whether the send succeeded and fills newId,
// which the list uses as the entry's next posting id.
ResendList::SendOutcome PublishController::Resend(const PendingPosting& record) {
    ResendList::SendOutcome outcome;
    outcome.sent = submission_->ResendPosting(record, &outcome.newId);
    return outcome;
}

// Every callback captures this, so a composer must not outlive the controller. Shutdown deletes
// any open composer for that reason.
ComposerContext PublishController::Context() {
    ComposerContext ctx;
    ctx.member = &window_.Profile();
    ctx.settings = &window_.App().Settings();
    ctx.resends = &resends_;
    ctx.publish = [this](const PendingPosting& posting) { return submission_->PublishPosting(posting); };
    ctx.published = [this] { window_.ShowWelcomePage(false); };
    ctx.openHistory = [this](PublishComposer& composer) { OpenHistory(composer); };
    ctx.openResendManager = [this](PublishComposer& composer) { OpenResendManager(&composer); };
    return ctx;
}

HistoryDialog* PublishController::OpenHistory(PublishComposer& composer) {
    AppObject& app = window_.App();
    HistoryContext ctx;
    ctx.database = &window_.Database();
    ctx.transport = &app.GetTransport();
    ctx.serviceHost = [&app] { return app.ServiceHost(); };
    ctx.memberId = window_.Profile().memberId;
    ctx.tasks = &window_.Tasks();
    QPointer<PublishComposer> target(&composer);
    // The QPointer turns "使用" into a no-op if the composer has been closed while its history
    // stayed open.
    ctx.use = [target](const QString& line, const QString& id) {
        if (target) target->LoadPosting(line, id);
    };
    // A posting the history reports as ended is also dropped from the resend list.
    ctx.postingEnded = [this](const std::string& id) { resends_.RemoveEntry(id); };
    // Parented to the composer, the history dialog is deleted together with it.
    auto* dialog = new HistoryDialog(std::move(ctx), &composer);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    return dialog;
}

ResendManagerDialog* PublishController::OpenResendManager(QWidget* over) {
    // Without a widget to sit over, the manager opens over the main window.
    auto* dialog = new ResendManagerDialog(resends_, over ? over : &window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    return dialog;
}

template <class Dialog>
Dialog* PublishController::Open() {
    // When the member is logged out, nothing opens and the caller gets nullptr.
    if (!window_.LoggedIn()) return nullptr;
    if (open_) {
        open_->raise();
        open_->activateWindow();
        // If the open composer is of another kind, it is still raised, but the cast gives nullptr.
        return qobject_cast<Dialog*>(open_.data());
    }
    auto* dialog = new Dialog(Context(), &window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // open_ is set before show, so a second request that arrives during showing finds this dialog.
    open_ = dialog;
    dialog->show();
    return dialog;
}

QuickPublishDialog* PublishController::OpenQuickComposer() { return Open<QuickPublishDialog>(); }
PhrasePublishDialog* PublishController::OpenPhraseComposer() { return Open<PhrasePublishDialog>(); }
ConsolidationPublishDialog* PublishController::OpenConsolidationComposer() {
    return Open<ConsolidationPublishDialog>();
}

}  // namespace tarvo
