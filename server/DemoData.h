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

// Seeds members (the demo login among them), about two hundred postings
// spread over the last two days, a few closed and deleted ones, a friend
// and a favourite. Meant for an empty database.
void SeedDemoData(ServerStore& store);

}  // namespace tarvo
