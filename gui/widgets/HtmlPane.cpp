/*
 * Shows service web pages and bundled resource pages in a text browser. Load fetches on the global
 * thread pool and posts the decoded page back to the user-interface thread through the application
 * object. A shared generation counter is bumped by every Load, every LoadResource and the
 * destructor, so the worker and the posted call can drop superseded results. Clicked links are
 * resolved against the last host and handed to the launcher.
 */
#include "gui/widgets/HtmlPane.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include "core/common/Effects.h"
#include "core/net/TextCodec.h"
#include "core/net/Transport.h"

namespace tarvo {
namespace {

bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // trail is 0 for ASCII, 1 for 110xxxxx, 2 for 1110xxxx, 3 for 11110xxx, and -1 for any
        // other lead byte, which fails.
        const int trail = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // A sequence cut off by the end of the bytes fails; each continuation byte must be
        // 10xxxxxx.
        if (trail < 0 || i + trail >= s.size()) return false;
        for (int k = 1; k <= trail; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += trail + 1;
    }
    return true;
}

}  // namespace

HtmlPane::HtmlPane(Transport& transport, Launcher& launcher, QWidget* parent)
    : QTextBrowser(parent),
      transport_(transport),
      launcher_(launcher),
      generation_(std::make_shared<std::atomic<int>>(0)) {
    // The browser never follows links itself; OnLink receives them instead.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlPane::OnLink);
}

HtmlPane::~HtmlPane() { ++*generation_; }

QString HtmlPane::DecodePage(const std::string& bytes) {
    if (IsValidUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromStdString(GbkToUtf8(bytes));
}

void HtmlPane::Load(const std::string& host, const std::string& path) {
    host_ = host;
    address_ = "http://" + host + path;
    // mine is this request's number. The counter is shared so the worker can still read it after
    // the pane is destroyed.
    const int mine = ++*generation_;
    auto generation = generation_;
    QPointer<HtmlPane> self(this);
    Transport* transport = &transport_;
    QThreadPool::globalInstance()->start([=] {
        std::string body = transport->Get(host, path);
        // Superseded already: skip decoding.
        if (generation->load() != mine) return;
        QString html = DecodePage(body);
        // The pane may be gone by now: post to the application and check there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, mine, html, ok = !body.empty()] {
                // Checked again on the user-interface thread, since a newer load or the destructor
                // may have run while the call was queued.
                if (!self || generation->load() != mine) return;
                self->setHtml(html);
                emit self->pageLoaded(ok);
            },
            Qt::QueuedConnection);
    });
}

void HtmlPane::LoadResource(const QString& resource) {
    // Bumping the counter drops any fetch in flight. Clearing host_ leaves relative links in
    // resource pages unresolved.
    ++*generation_;
    host_.clear();
    address_ = resource.toStdString();
    QFile file(resource);
    const bool ok = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = ok ? file.readAll() : QByteArray();
    setHtml(DecodePage(bytes.toStdString()));
    emit pageLoaded(ok);
}

void HtmlPane::OnLink(const QUrl& url) {
    QUrl target = url;
    if (url.isRelative() && !host_.empty())
        target = QUrl(QString::fromStdString("http://" + host_ + "/")).resolved(url);
    launcher_.OpenUrl(target.toString().toStdString());
}

}  // namespace tarvo
