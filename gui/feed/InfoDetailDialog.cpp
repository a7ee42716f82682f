/*
 * Shows one posting in a dialog built from a generated form. The constructor styles the controls,
 * asks DescribePosting for the texts and for which buttons apply, and fills them in. For a
 * member's posting it also starts a background worker whose credit result comes back through the
 * dispatcher. Button clicks go to the Context callbacks, each tested for being set first. An event
 * filter on every child takes Enter, Ctrl+C and a click on the source label before the controls
 * see them. done() resets the shared alive_ token, which the queued result checks before it
 * touches any widget.
 */
#include "gui/feed/InfoDetailDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>

#include "core/social/Contact.h"
#include "core/social/SocialRequests.h"
#include "gui/widgets/NoticeBox.h"
#include "ui_InfoDetailDialog.h"

namespace tarvo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString ColorCss(QRgb rgb) { return QColor(rgb).name(); }

QFont SizedFont(const QFont& base, bool bold) {
    QFont font(base);
    font.setPointSize(12);
    font.setBold(bold);
    return font;
}

// Turns a credit icon number into a 1-based picture name: icon kFirstCreditIcon gives
// ":/credit/credit1.png", and kFirstCreditIcon + 5 gives credit6.png.
QString CreditPicture(int icon) {
    const int level = icon - kFirstCreditIcon + 1;
    return QStringLiteral(":/credit/credit%1.png").arg(level);
}

}  // namespace

InfoDetailDialog::InfoDetailDialog(const SelectedPosting& posting, bool guest, Context context, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::InfoDetailDialog>()),
      posting_(posting),
      guest_(guest),
      context_(std::move(context)),
      alive_(std::make_shared<char>(0)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("dlg230"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/feed2.png")));

    // 1. Labels and formats.
    SetUpLook();
    const InfoDetail detail = DescribePosting(posting_, guest_);
    // 2. Enabling.
    ApplyEnabling(detail);
    // 3.-6. Texts; the source and the credit of a member come from the worker.
    Fill(detail);
    // Only a member's posting has a source and credit to look up. Otherwise the source line gets
    // the fixed staff text at once, no worker starts, and CreditFilled stays false.
    if (detail.memberSource) {
        StartCreditWorker();
    } else {
        ui_->lbl1157->setText(QString::fromUtf8(kStaffSource));
    }

    connect(ui_->btn1005, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btn1006, &QPushButton::clicked, this, [this] {
        if (context_.collect) context_.collect();
        reject();
    });
    connect(ui_->btn1010, &QPushButton::clicked, this, [this] {
        if (context_.addFriend) context_.addFriend(this);
    });
    connect(ui_->btn1007, &QPushButton::clicked, this, [this] {
        if (context_.chat) context_.chat();
    });
    connect(ui_->btn1008, &QPushButton::clicked, this, [this] {
        if (context_.qqChat) context_.qqChat(this);
    });
    connect(ui_->btn1009, &QPushButton::clicked, this, [this] {
        // The net-phone button checks the posting's number itself, so the callback may assume a
        // number is there; the other buttons leave every check to their callbacks.
        if (posting_.netPhone.empty()) {
            NoticeBox::Show(this, QString::fromUtf8(kNoNetPhoneMessage));
            return;
        }
        if (context_.netPhoneCall) context_.netPhoneCall(this);
    });
    connect(ui_->btn1011, &QPushButton::clicked, this, [this] {
        if (context_.sms) context_.sms();
    });

    // Keys are looked at before any control of the view sees them: a
    // focused button would otherwise take Enter for itself, a text box Ctrl+C.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    // The source label needs the filter for its left-button release, which eventFilter turns into
    // OpenSource.
    ui_->lbl1157->installEventFilter(this);
    // Focus starts on the close button; Enter is taken by the filter in any case.
    ui_->btn1005->setFocus();
}

InfoDetailDialog::~InfoDetailDialog() = default;

void InfoDetailDialog::SetUpLook() {
    const QString background = QStringLiteral("background-color: %1;").arg(ColorCss(kTitleBackground));
    for (QLabel* title : {ui_->lblContentTitle, ui_->lblContactTitle, ui_->lblInfoTitle}) {
        title->setFont(SizedFont(font(), true));
        title->setStyleSheet(background);
        title->setAutoFillBackground(true);
    }
    for (QLabel* label : {ui_->lblCity, ui_->lblTime, ui_->lblSource, ui_->lblStatus, ui_->lblCredit}) {
        label->setFont(SizedFont(font(), false));
        label->setStyleSheet(background);
    }

    QFont content(ui_->edit1153->font());
    content.setPointSizeF(kTextPointSize);
    content.setBold(false);
    ui_->edit1153->setFont(content);
    ui_->edit1153->setTextColor(QColor(kContentColor));
    QFont contact(ui_->edit1094->font());
    contact.setPointSizeF(kTextPointSize);
    contact.setBold(true);
    ui_->edit1094->setFont(contact);
    ui_->edit1094->setTextColor(QColor(kContactColor));

    // The values read at the size of their labels.
    for (QLabel* value : {ui_->lbl1155, ui_->lbl1156, ui_->lbl1157, ui_->lbl1158, ui_->lbl1159})
        value->setFont(SizedFont(font(), false));
    ui_->lbl1157->setStyleSheet(QStringLiteral("color: %1;").arg(ColorCss(kSourceColor)));
    ui_->lbl1159->setStyleSheet(QStringLiteral("color: %1;").arg(ColorCss(kStarColor)));
    // The "bitmap" property starts at 0 and is set to the icon number only when ApplyCredit shows
    // a picture, so it tells which picture is on screen.
    ui_->pic1160->setProperty("bitmap", 0);
}

void InfoDetailDialog::ApplyEnabling(const InfoDetail& d) {
    ui_->btn1006->setEnabled(d.collect);
    ui_->btn1010->setEnabled(d.addFriend);
    ui_->btn1007->setEnabled(d.chat);
    ui_->btn1008->setEnabled(d.qq);
    ui_->btn1009->setEnabled(d.netPhone);
    ui_->btn1011->setEnabled(d.sms);
}

void InfoDetailDialog::Fill(const InfoDetail& d) {
    // Plain text: a posting's "<" is text, never markup.
    ui_->edit1153->setPlainText(Q(d.content));
    ui_->edit1094->setPlainText(Q(d.contact));
    ui_->lbl1155->setText(Q(d.city));
    ui_->lbl1156->setText(Q(d.time));
    for (QLabel* value : {ui_->lbl1155, ui_->lbl1156, ui_->lbl1157, ui_->lbl1158, ui_->lbl1159})
        value->setTextFormat(Qt::PlainText);
    // The colour is grey unless the status is kClosed or kOpen; any other status keeps the neutral
    // colour.
    QRgb statusColor = kUnknownColor;
    if (d.status == DetailStatus::kClosed) statusColor = kClosedColor;
    if (d.status == DetailStatus::kOpen) statusColor = kOpenColor;
    ui_->lbl1158->setText(Q(d.statusText));
    ui_->lbl1158->setStyleSheet(QStringLiteral("color: %1;").arg(ColorCss(statusColor)));
}

void InfoDetailDialog::StartCreditWorker() {
    ui_->lbl1157->setToolTip(QString::fromUtf8(kMemberSourceTip));
    // The worker captures a copy of the posting and a weak copy of the token, not the dialog's
    // members, so reading the posting never depends on the dialog. Only the posted step uses this,
    // and it does so after checking the token on the user-interface thread.
    std::weak_ptr<char> alive = alive_;
    Dispatcher& dispatcher = context_.dispatcher;
    const SelectedPosting posting = posting_;
    context_.tasks.Run([alive, &dispatcher, posting, this] {
        PostingCredit credit = CreditOf(posting);
        dispatcher.Post([alive, credit = std::move(credit), this] {
            // Closed in the meantime: the view may be gone, nothing is touched.
            if (alive.expired()) return;
            ApplyCredit(credit);
        });
    });
}

void InfoDetailDialog::ApplyCredit(const PostingCredit& credit) {
    ui_->lbl1157->setText(Q(credit.source));
    ui_->lbl1159->setText(Q(credit.stars));
    // An icon of 0 means no picture: creditIcon_ stays 0 and the picture keeps what it had, while
    // the source and star texts are still replaced.
    if (credit.icon != 0) {
        // Other levels leave the picture as it is.
        creditIcon_ = credit.icon;
        ui_->pic1160->setPixmap(QPixmap(CreditPicture(credit.icon)));
        ui_->pic1160->setProperty("bitmap", credit.icon);
    }
    // This is set even when no picture came, so it tells only that the worker's result arrived.
    creditFilled_ = true;
}

void InfoDetailDialog::OpenSource() {
    // A poster id of "0" has no member page, so the click does nothing. A guest gets the no-right
    // notice instead of the page.
    if (posting_.poster == "0") return;
    if (guest_) {
        NoticeBox::Show(this, QString::fromUtf8(kNoMemberPageRightMessage));
        return;
    }
    if (context_.memberPage) context_.memberPage();
}

bool InfoDetailDialog::HandleKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Both the press and the release of Enter are used up, but only the press closes the
        // dialog, so it is rejected once for each keystroke.
        if (key->type() == QEvent::KeyPress) reject();
        return true;
    }
    // Ctrl+C is used up with no action, which stops the text boxes from copying.
    if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier)) return true;
    return false;
}

bool InfoDetailDialog::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        // ShortcutOverride is caught as well, so a shortcut elsewhere in the window cannot act on
        // Enter or Ctrl+C before this dialog does.
        case QEvent::ShortcutOverride:
            if (HandleKey(static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (watched == ui_->lbl1157 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                OpenSource();
                return true;
            }
            break;
        default: break;
    }
    // Every other event, and any key HandleKey leaves alone, goes on unchanged.
    return QDialog::eventFilter(watched, event);
}

void InfoDetailDialog::keyPressEvent(QKeyEvent* event) {
    // This covers keys that reach the dialog itself rather than one of its filtered children.
    if (HandleKey(event)) return;
    QDialog::keyPressEvent(event);
}

void InfoDetailDialog::done(int result) {
    // A worker still on its way finds the view closed and drops its result.
    alive_.reset();
    QDialog::done(result);
}

}  // namespace tarvo
