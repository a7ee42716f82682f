#pragma once
// "Register.asp": registration of new members ("Reg") and the password
// change of a member ("ModifyRegPWD").
//
// The service checks every entry again by the rules the registration dialog
// applies, so a request that did not come through the dialog cannot store
// what the dialog would refuse. Such a request is answered "RegError", which
// the client does not retry (unlike "Error", which means "try again").
#include <string>

namespace tarvo {

class PasswordGate;
class RouteTable;
class ServerStore;

// With `reviewMembers` new members wait for approval ("RegNoGo"); without,
// they are approved at once ("RegSuccess"). Both scripts hash a password,
// so both run on the hashers of `passwords`; the password change checks the
// old password behind its throttle too.
void RegisterRegisterRoutes(RouteTable& routes, ServerStore& store, PasswordGate& passwords, bool reviewMembers);

}  // namespace tarvo
