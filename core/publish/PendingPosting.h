#pragma once
// The posting about to be sent: filled completely by a publish composer
// just before the submission, and read by it. The resend scheduler sends
// from a second record of the same shape, so a composer filling one never
// disturbs a resend in progress. Every field is text, as it goes on the wire.
#include <string>

namespace tarvo {

struct PendingPosting {
    std::string oldId;        // the posting published again; empty for a new one
    std::string ownCity;      // the member's own city (Msg_Code)
    std::string startCity;    // departure city chosen in the composer
    std::string content;      // "[<own city><area code>] <text>"
    std::string flag;         // the member id in decimal
    std::string signature;    // company, name, "Tel:" and the contact line
    std::string type;         // "0" cargo, "1" vehicle
    std::string infoType;     // "0" ordinary, "1" consolidation
    std::string historyLine;  // "货源：<text>" / "车源：<text>"

    bool operator==(const PendingPosting&) const = default;
};

}  // namespace tarvo
