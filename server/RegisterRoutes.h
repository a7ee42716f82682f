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

class RouteTable;
class ServerStore;

// With `reviewMembers` new members wait for approval ("RegNoGo"); without,
// they are approved at once ("RegSuccess").
void RegisterRegisterRoutes(RouteTable& routes, ServerStore& store, bool reviewMembers);

}  // namespace tarvo
