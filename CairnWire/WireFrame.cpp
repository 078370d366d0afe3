/*
 * Ties each WireFrame case to its JSON name and payload fields in one constexpr table, which
 * drives both directions. toJson() walks the table to the entry at the variant's index and writes
 * it; fromJson() picks the entry by name and fills the payload. A new case needs an entry at the
 * same position as in WireFrame::Case.
 */
#include "CairnWire/WireFrame.h"
#include "CairnWire/WireFields.h"

namespace cairnwire {

namespace {

using F = WireFrame;
using WireFields::field;
using WireFields::wireCase;

// The cases in the order of WireFrame::Case, each with its payload's fields in key order.
constexpr auto kFrameCases = std::tuple{
    wireCase<F::Pair>("pair", field("phoneKey", &F::Pair::phoneKey), field("phoneName", &F::Pair::phoneName),
                      field("proof", &F::Pair::proof)),
    wireCase<F::Paired>("paired", field("ok", &F::Paired::ok), field("reason", &F::Paired::reason)),
    wireCase<F::Hello>("hello", field("phoneKey", &F::Hello::phoneKey), field("ephemeral", &F::Hello::ephemeral)),
    wireCase<F::Welcome>("welcome", field("ephemeral", &F::Welcome::ephemeral)),
    wireCase<F::Rejected>("rejected", field("reason", &F::Rejected::reason)),
    wireCase<F::Box>("box", field("_0", &F::Box::sealed)),
    wireCase<F::InviteRequest>("inviteRequest", field("code", &F::InviteRequest::code)),
    wireCase<F::Invite>("invite", field("url", &F::Invite::url), field("reason", &F::Invite::reason)),
};

// Has static storage, so the span that caseNames() returns stays valid for the whole run.
constexpr auto kFrameCaseNames = WireFields::caseNames(kFrameCases);

} // namespace

std::span<const std::string_view> WireFrame::caseNames()
{
    return kFrameCaseNames;
}

Json WireFrame::toJson() const
{
    return WireFields::writeEnumeration(value, kFrameCases);
}

WireResult<WireFrame> WireFrame::fromJson(const Json& json)
{
    return WireFields::readMessage<WireFrame>(json, kFrameCases, "WireFrame");
}

} // namespace cairnwire
