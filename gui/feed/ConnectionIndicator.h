#pragma once
// The feed's connection state in the caption bar above the grid. The feed
// shows no message box when its requests fail, so without this a service
// outage looks like a quiet market: the indicator appears while the feed's
// requests fail and goes away with the first one that succeeds.
#include <QLabel>

namespace tarvo {

class ConnectionIndicator : public QLabel {
    Q_OBJECT
public:
    static constexpr const char* kOutageText = "连接中断，正在重试…";
    // The count label's text for a listing whose first page could not be fetched.
    static constexpr const char* kListingFailedText = "连接失败";

    explicit ConnectionIndicator(QWidget* parent = nullptr);

    // One feed request's outcome.
    void Report(bool ok);
    bool Outage() const { return outage_; }

private:
    bool outage_ = false;
};

}  // namespace tarvo
