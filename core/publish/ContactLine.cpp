/*
 * Reads and writes the tick state of the six contact boxes in the settings file's Setting section,
 * and turns the ticked values of a member's profile into a contact line and a signature.
 * ContactBoxKey picks each box's key per composer; Load and SaveContactBox both go through it, so
 * a box is read from the same key it is written to. BuildContactLine filters the optional numbers
 * through Usable before choosing an arrangement, and BuildSignature wraps the finished line with
 * the name and company.
 */
#include "core/publish/ContactLine.h"

#include "core/account/UserProfile.h"
#include "core/net/TextCodec.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"

namespace tarvo {
namespace {

// Values shorter than this many GBK bytes are left out of the line.
constexpr std::size_t kShortestContactBytes = 3;

// A box counts as ticked only when the stored value equals kFlagOn; `absent` is handed to Read for
// a key that is not there.
bool Ticked(const ProfileFile& settings, const char* key, const char* absent) {
    return settings.Read(settings::kSectionSetting, key, absent) == settings::kFlagOn;
}

// Null when the box is unticked or the value is too short. For example, a ticked value of one
// Chinese character (two GBK bytes) gives null and is left out of the line.
const std::string* Usable(bool ticked, const std::string& value) {
    return ticked && GbkLength(value) >= kShortestContactBytes ? &value : nullptr;
}

}  // namespace

// Only the telephone passes kFlagOn as its fallback, which is why a missing telephone key reads as
// ticked while the other five read as unticked.
ContactChoice ContactChoice::Load(const ProfileFile& settings, ComposerKind composer) {
    auto ticked = [&](ContactBox box, const char* absent) {
        return Ticked(settings, ContactBoxKey(box, composer), absent);
    };
    ContactChoice c;
    c.telephone = ticked(ContactBox::Telephone, settings::kFlagOn);
    c.mobile = ticked(ContactBox::Mobile, "");
    c.telephone2 = ticked(ContactBox::Telephone2, "");
    c.netPhone = ticked(ContactBox::NetPhone, "");
    c.name = ticked(ContactBox::Name, "");
    c.company = ticked(ContactBox::Company, "");
    return c;
}

// The switch returns for every enumerator. The final return is reached only by a value outside the
// enum, and it falls back to the quick composer's telephone key.
const char* ContactBoxKey(ContactBox box, ComposerKind composer) {
    const bool own = composer == ComposerKind::Consolidation;
    switch (box) {
        case ContactBox::Telephone: return own ? settings::kKeyStrTelPx : settings::kKeyStrTel;
        case ContactBox::Mobile: return own ? settings::kKeyStrSjPx : settings::kKeyStrSj;
        case ContactBox::Telephone2: return own ? settings::kKeyStrTel1Px : settings::kKeyStrTel1;
        case ContactBox::NetPhone: return own ? settings::kKeyStrSj1Px : settings::kKeyStrSj1;
        case ContactBox::Name: return own ? settings::kKeyStrName1Px : settings::kKeyStrName1;
        case ContactBox::Company: return own ? settings::kKeyStrCompanyPx : settings::kKeyStrCompany;
    }
    return settings::kKeyStrTel;
}

bool SaveContactBox(ProfileFile& settings, ContactBox box, bool ticked, ComposerKind composer) {
    return settings.Write(settings::kSectionSetting, ContactBoxKey(box, composer),
                          ticked ? settings::kFlagOn : settings::kFlagOff);
}

// The telephone is always taken as it stands: neither choice.telephone nor the length rule is
// applied to it. With the mobile and net phone usable and the second telephone not, the result is
// "tel mobile 网电:net".
std::string BuildContactLine(const UserProfile& member, const ContactChoice& choice, ComposerKind composer) {
    const std::string& tel = member.telephone;
    const std::string* mobile = Usable(choice.mobile, member.mobile);
    const std::string* tel2 = Usable(choice.telephone2, member.telephone2);
    const std::string* net = Usable(choice.netPhone, member.netPhone);

    // The arrangement differs per combination; this is the one members
    // have always seen, trailing blanks included.
    if (!tel2 && !net && !mobile) return tel;
    if (!tel2 && !net && mobile) return tel + " " + *mobile;
    if (!tel2 && net && !mobile) return tel + " 网电:" + *net + (composer == ComposerKind::Phrase ? " " : "");
    if (!tel2 && net && mobile) return tel + " " + *mobile + " 网电:" + *net;
    if (tel2 && !net && !mobile) return tel + " " + *tel2 + " ";
    if (tel2 && !net && mobile) return tel + " " + *mobile + " " + *tel2;
    if (tel2 && net && !mobile) return tel + " " + *tel2 + " 网电:" + *net;
    return tel + " " + *mobile + " " + *tel2 + " 网电:" + *net;
}

// The company counts only when it is ticked and not empty. With the company ticked as "X" and the
// name unticked, the result is "X  Tel:<line>", with two blanks.
std::string BuildSignature(const UserProfile& member, const ContactChoice& choice,
                           const std::string& contactLine) {
    const std::string name = choice.name ? member.contactName : std::string();
    const std::string company = choice.company ? member.company : std::string();
    if (!company.empty()) return company + " " + name + " Tel:" + contactLine;
    return name + " Tel:" + contactLine;
}

}  // namespace tarvo
