#pragma once
// The contact part of a posting: which of the member's contact values go
// into it (six tick boxes whose state the settings file keeps), the
// contact line built from them, and the signature sent as "Msg_Tel".
#include <string>

namespace tarvo {

class ProfileFile;
struct UserProfile;

// Which composer is at work. The phrase composer writes a blank after a lone
// net-phone number; the consolidation composer keeps its contact boxes
// under keys of its own.
enum class ComposerKind { Quick, Phrase, Consolidation };

// The tick state of the six contact boxes.
struct ContactChoice {
    bool telephone = true;   // always part of the line; the box is never enabled
    bool mobile = false;
    bool telephone2 = false;
    bool netPhone = false;
    bool name = false;
    bool company = false;

    bool operator==(const ContactChoice&) const = default;

    // [Setting] strTeltarvocom, strSjtarvocom, strTel1tarvocom,
    // strSj1tarvocom, strName1tarvocom, strCompanytarvocom (the
    // consolidation composer: strTel1000056, strSj1000056, strTel11000056,
    // strSj11000056, strName11000056, strCompany1000056): "1" ticked, "0"
    // not; anything else (an absent key too) leaves a box unticked, except
    // the telephone's, where an absent key counts as ticked.
    static ContactChoice Load(const ProfileFile& settings, ComposerKind composer = ComposerKind::Quick);
};

// Which contact box a click changed.
enum class ContactBox { Telephone, Mobile, Telephone2, NetPhone, Name, Company };
// Writes one box's state ("1"/"0") at once, as every click does.
bool SaveContactBox(ProfileFile& settings, ContactBox box, bool ticked,
                    ComposerKind composer = ComposerKind::Quick);
const char* ContactBoxKey(ContactBox box, ComposerKind composer = ComposerKind::Quick);

// The telephone, then whichever of mobile, second telephone and net phone
// are ticked and at least three GBK bytes long, in the fixed arrangement of
// each combination.
std::string BuildContactLine(const UserProfile& member, const ContactChoice& choice, ComposerKind composer);

// "<company> <name> Tel:<line>" when a company is ticked and present, else
// "<name> Tel:<line>" (the name empty when not ticked).
std::string BuildSignature(const UserProfile& member, const ContactChoice& choice,
                           const std::string& contactLine);

}  // namespace tarvo
