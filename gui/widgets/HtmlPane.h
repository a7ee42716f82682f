#pragma once
// A light HTML view of a service web page. The page is fetched through the
// service client on a worker thread and shown when it arrives; links open in
// the desktop's browser, never inside the pane.
#include <QTextBrowser>
#include <atomic>
#include <memory>
#include <string>

namespace tarvo {

class Launcher;
class Transport;

class HtmlPane : public QTextBrowser {
    Q_OBJECT
public:
    HtmlPane(Transport& transport, Launcher& launcher, QWidget* parent = nullptr);
    ~HtmlPane() override;

    // Fetches http://host/path and shows it. A later Load supersedes an
    // earlier one still in flight.
    void Load(const std::string& host, const std::string& path);
    // Shows one of the program's own pages (a Qt resource such as
    // ":/html/adv01.htm") at once; it also supersedes a fetch in flight.
    void LoadResource(const QString& resource);
    const std::string& Address() const { return address_; }

    // Page bytes to text: UTF-8 when the bytes are valid UTF-8, else GBK.
    static QString DecodePage(const std::string& bytes);

signals:
    void pageLoaded(bool ok);

private:
    void OnLink(const QUrl& url);

    Transport& transport_;
    Launcher& launcher_;
    std::string host_;
    std::string address_;
    std::shared_ptr<std::atomic<int>> generation_;
};

}  // namespace tarvo
