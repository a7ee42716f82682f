#pragma once
// "ChatInfo.asp": online signs and the chat relay between members.
//
// A member is online while his last online sign is younger than the online
// window and he has not signed off since. A message waits on the service
// until the recipient's chat window fetches it ("GetMsgInfo"), which hands it
// over exactly once. The incoming-chat poll ("AutoGetSendInfo") names each
// waiting sender once, so a member who closes a chat window is not pestered
// again by the same unread message every half minute.
#include <functional>

namespace tarvo {

class RouteTable;
class ServerStore;
class Sessions;

// Seconds since the epoch; tests pass their own clock.
using EpochClock = std::function<long long()>;

// A sign-off ("SetOffLineSign") also ends the session it carries in
// `sessions`, when given.
void RegisterChatRoutes(RouteTable& routes, ServerStore& store, int onlineSeconds,
                        EpochClock clock = {}, Sessions* sessions = nullptr);

}  // namespace tarvo
