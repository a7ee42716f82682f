/*
 * Turns a composer's input and the member's profile into either a PendingPosting or a message to
 * show. PreparePosting runs its checks in order, and each refusal returns early with no posting.
 * The contact line and signature come from the ContactLine functions, and CharacterCount supplies
 * the unit of the length limit.
 */
#include "core/publish/PublishAction.h"

#include "core/account/UserProfile.h"
#include "core/publish/ComposerLists.h"
#include "core/regions/RegionCatalogue.h"

namespace tarvo {

// Counts bytes not of the form 10xxxxxx. For example, "货A" is four bytes (three plus one) and
// counts as 2.
std::size_t CharacterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++n;  // every byte that is not a continuation starts one
    }
    return n;
}

PrepareResult PreparePosting(const ComposerInput& input, const UserProfile& member) {
    using namespace publish_messages;
    PrepareResult out;
    if (member.publishPermission == 0) {
        out.message = kNoPermission;
        return out;
    }
    // Only the phrase composer gets a message here; the other composers get neither a posting nor
    // a message.
    if (input.text.empty()) {
        if (input.composer == ComposerKind::Phrase) out.message = kEmpty;
        return out;
    }
    // A text as long as the limit is already refused.
    if (member.maxContentLength > 0 &&
        CharacterCount(input.text) >= static_cast<std::size_t>(member.maxContentLength)) {
        out.message = kTooLong;
        return out;
    }
    const std::string contactLine = BuildContactLine(member, input.contacts, input.composer);
    const std::string signature = BuildSignature(member, input.contacts, contactLine);

    // Member type 1 may not post vehicles and type 2 may not post cargo; any other type may post
    // either.
    const bool vehicle = composer::IsVehicleKind(input.kind);
    if (member.memberType == 1 && vehicle) {
        out.message = kNoVehicleRight;
        return out;
    }
    if (member.memberType == 2 && !vehicle) {
        out.message = kNoCargoRight;
        return out;
    }

    PendingPosting p;
    p.oldId = input.oldId;
    p.ownCity = member.ownCity;
    p.startCity = input.startCity;
    // For example, own city "上海" gives "[上海<its area code>] <text>".
    p.content = "[" + member.ownCity + RegionCatalogue::AreaCodeOf(member.ownCity) + "] " + input.text;
    p.flag = std::to_string(member.memberId);
    p.signature = signature;
    p.type = vehicle ? "1" : "0";
    p.infoType = "0";
    p.historyLine = std::string(vehicle ? "车源" : "货源") + "：" + input.text;
    out.posting = std::move(p);
    return out;
}

}  // namespace tarvo
