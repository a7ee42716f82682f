#pragma once
// Publishing in the main window: the buttons "发布1" (1007) and "发布2"
// (1008), the menu entries "发布信息一" (7264), "发布信息二" (32801) and
// "发布拼箱" (32919), the composers they open with their history and resend
// manager dialogs, and the state publishing keeps for the window's
// lifetime: the submission with its interval and the resend list, whose
// passes timer 60 starts on the window's workers.
#include <QObject>
#include <QPointer>
#include <memory>

#include "core/publish/PublishSubmission.h"
#include "core/publish/ResendList.h"
#include "gui/feed/MainWindow.h"
#include "gui/publish/PublishComposer.h"

namespace tarvo {

class ConsolidationPublishDialog;
class HistoryDialog;
class PhrasePublishDialog;
class QuickPublishDialog;
class ResendManagerDialog;

class PublishController : public QObject, public Feature {
    Q_OBJECT
public:
    static constexpr int kCmdPhraseButton = 1007;    // "发布1"
    static constexpr int kCmdQuickButton = 1008;     // "发布2"
    static constexpr int kCmdQuickMenu = 7264;       // "发布信息一"
    static constexpr int kCmdPhraseMenu = 32801;     // "发布信息二"
    static constexpr int kCmdConsolidationMenu = 32919;  // "发布拼箱"
    static constexpr int kResendTimerMs = 60000;

    explicit PublishController(MainWindow& window);
    ~PublishController() override;

    // Open a composer, modal to the application but without blocking the
    // caller; only once logged in (nullptr otherwise). A composer already
    // open is brought to the front instead.
    QuickPublishDialog* OpenQuickComposer();
    PhrasePublishDialog* OpenPhraseComposer();
    ConsolidationPublishDialog* OpenConsolidationComposer();
    PublishComposer* OpenComposer() const { return open_; }

    // "历史信息" and "重发管理" of a composer: modal over it, without
    // blocking the caller. "使用" in the history goes back to `composer`.
    HistoryDialog* OpenHistory(PublishComposer& composer);
    ResendManagerDialog* OpenResendManager(QWidget* over);

    PublishSubmission& Submission() { return *submission_; }
    ResendList& Resends() { return resends_; }

    void Shutdown() override;

private:
    ComposerContext Context();
    template <class Dialog>
    Dialog* Open();
    // Resends one entry on the pass's worker.
    ResendList::SendOutcome Resend(const PendingPosting& record);

    MainWindow& window_;
    ResendList resends_;
    std::unique_ptr<PublishSubmission> submission_;
    QPointer<PublishComposer> open_;
};

}  // namespace tarvo
