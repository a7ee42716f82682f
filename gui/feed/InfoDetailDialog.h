#pragma once
// "查看信息": one posting in full, with what its buttons may do to reach the
// poster. Everything shown comes from the selected posting as it was when
// the view opened. The source line, the credit stars and the credit picture
// are filled by a worker after opening; closing never waits for it, and
// what it brings after the close is dropped.
//
// Enter closes the view; Ctrl+C is swallowed, so its texts cannot be copied
// with the keyboard.
#include <QDialog>
#include <functional>
#include <memory>

#include "core/common/Effects.h"
#include "core/feed/InfoDetail.h"
#include "core/feed/SelectedPosting.h"
#include "core/feed/TaskRunner.h"

namespace Ui {
class InfoDetailDialog;
}

namespace tarvo {

class InfoDetailDialog : public QDialog {
    Q_OBJECT
public:
    // What the buttons run; the dialog decides only whether they may. A
    // function given `parent` shows its messages over the dialog.
    struct Context {
        TaskRunner& tasks;
        Dispatcher& dispatcher;
        std::function<void()> collect;                 // the dialog closes afterwards
        std::function<void(QWidget* parent)> addFriend;
        std::function<void()> chat;
        std::function<void(QWidget* parent)> qqChat;       // with its empty-number message
        std::function<void(QWidget* parent)> netPhoneCall;  // number known to be there
        std::function<void()> sms;
        std::function<void()> memberPage;
    };

    // Colours of the view, as red, green, blue.
    static constexpr QRgb kTitleBackground = 0xA6CAF0;  // behind the titles and labels
    static constexpr QRgb kContentColor = 0x0000FF;
    static constexpr QRgb kContactColor = 0x840000;
    static constexpr QRgb kClosedColor = 0x0000FF;
    static constexpr QRgb kOpenColor = 0xFF0000;
    static constexpr QRgb kUnknownColor = 0x808080;
    static constexpr QRgb kSourceColor = 0x0000FF;
    static constexpr QRgb kStarColor = 0xFEB900;
    // The content and contact texts: 250 twips.
    static constexpr double kTextPointSize = 12.5;

    InfoDetailDialog(const SelectedPosting& posting, bool guest, Context context, QWidget* parent = nullptr);
    ~InfoDetailDialog() override;

    const SelectedPosting& Posting() const { return posting_; }
    // The credit picture shown (kFirstCreditIcon..+5), 0 while none is.
    int CreditIcon() const { return creditIcon_; }
    // The worker has filled the source and the credit.
    bool CreditFilled() const { return creditFilled_; }
    // The source line was clicked.
    void OpenSource();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void SetUpLook();
    void ApplyEnabling(const InfoDetail& detail);
    void Fill(const InfoDetail& detail);
    void StartCreditWorker();
    void ApplyCredit(const PostingCredit& credit);
    // Enter and Ctrl+C as the view treats them; true when the key was used up.
    bool HandleKey(QKeyEvent* key);

    std::unique_ptr<Ui::InfoDetailDialog> ui_;
    SelectedPosting posting_;
    bool guest_;
    Context context_;
    // Alive while the view is open; the worker's result checks it on the
    // user-interface thread before touching anything.
    std::shared_ptr<char> alive_;
    int creditIcon_ = 0;
    bool creditFilled_ = false;
};

}  // namespace tarvo
