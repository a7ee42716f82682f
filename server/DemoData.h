#pragma once
// Demo members and postings, and the generator of realistic postings that
// the simulator also uses.
#include <random>
#include <string>
#include <vector>

namespace tarvo {

class ServerStore;
struct Member;
struct Posting;

// The documented demo login.
inline constexpr const char* kDemoUser = "demo";
inline constexpr const char* kDemoPassword = "demo123";
// Generated members "member001" ... log in with this shared password.
inline constexpr const char* kDemoMemberPassword = "tarvo123";
inline constexpr int kDemoMemberCount = 300;
inline constexpr int kDemoPostingCount = 2000;
// Where the demo login lives; the simulator sends some traffic its way.
inline constexpr const char* kDemoCity = "济南";

// A city postings come from: its short name, province and area code.
struct DemoCity {
    const char* name;
    const char* province;
    const char* areaCode;
};
const std::vector<DemoCity>& DemoCities();

// A freight posting as a member or an anonymous poster would write it:
// "[济南0531] 济南到广州 有钢材30吨 求9.6米高栏车 今天装货". `poster` may be
// null (a non-member posting). `towards`, when it names a demo city, is the
// destination (or, when the poster lives there, nothing changes). The time is
// left empty (now).
Posting MakeDemoPosting(std::mt19937& rng, const Member* poster, const char* towards = nullptr);

// A chat line another member might send the demo login.
std::string DemoChatLine(std::mt19937& rng);

// Seeds the documented logins and kDemoMemberCount generated members across
// the demo cities, kDemoPostingCount postings spread over the last three
// days (some closed, some deleted), a few friends and two favourites of the
// demo login. Meant for an empty database.
void SeedDemoData(ServerStore& store);

}  // namespace tarvo
