#pragma once
// Publishing in the main window: the buttons "发布1" (1007) and "发布2"
// (1008), the menu entries "发布信息一" (7264) and "发布信息二" (32801), the
// composers they open, and the state publishing keeps for the window's
// lifetime: the submission with its interval and the resend list.
#include <QObject>
#include <QPointer>
#include <memory>

#include "core/publish/PublishSubmission.h"
#include "core/publish/ResendList.h"
#include "gui/feed/MainWindow.h"
#include "gui/publish/PublishComposer.h"

namespace tarvo {

class PhrasePublishDialog;
class QuickPublishDialog;

class PublishController : public QObject, public Feature {
    Q_OBJECT
public:
    static constexpr int kCmdPhraseButton = 1007;    // "发布1"
    static constexpr int kCmdQuickButton = 1008;     // "发布2"
    static constexpr int kCmdQuickMenu = 7264;       // "发布信息一"
    static constexpr int kCmdPhraseMenu = 32801;     // "发布信息二"
    static constexpr int kResendTimerMs = 60000;

    explicit PublishController(MainWindow& window);
    ~PublishController() override;

    // Open a composer, modal to the application but without blocking the
    // caller; only once logged in (nullptr otherwise). A composer already
    // open is brought to the front instead.
    QuickPublishDialog* OpenQuickComposer();
    PhrasePublishDialog* OpenPhraseComposer();
    PublishComposer* OpenComposer() const { return open_; }

    PublishSubmission& Submission() { return *submission_; }
    ResendList& Resends() { return resends_; }

    void Shutdown() override;

private:
    ComposerContext Context();
    template <class Dialog>
    Dialog* Open();

    MainWindow& window_;
    ResendList resends_;
    std::unique_ptr<PublishSubmission> submission_;
    QPointer<PublishComposer> open_;
};

}  // namespace tarvo
