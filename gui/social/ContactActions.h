#pragma once
// Reaching a member from anywhere in the program: QQ chat, a net-phone call
// and the member page, each with its messages. The chat window, the grid's
// icon columns and the row and friend menus all call these.
#include <string>

#include "core/social/Contact.h"

class QWidget;

namespace tarvo {

class AppObject;
class MainWindow;

// The partner site named in QQ addresses: the service's own domain.
std::string QqSiteName(const AppObject& app);
// The net-phone program and its download page as this installation names them.
NetPhone NetPhoneOf(const AppObject& app);

// QQ chat with `number`. With `checkNumber`, an empty number shows its
// message instead (the friend menu launches without the check).
void QqChat(MainWindow& window, QWidget* parent, const std::string& number, bool checkNumber);
// Net-phone call: the install message and the download page when the program
// is missing, the message for an empty number, otherwise the program dials.
void NetPhoneCall(MainWindow& window, QWidget* parent, const std::string& number);
// The member page of `memberId` ("0" or empty: nothing), in the browser
// dialog ("查看会员资料").
void MemberPage(MainWindow& window, const std::string& memberId);

}  // namespace tarvo
