/*
 * Maps the remote-control records and messages to JSON and back through compile-time tables. Each
 * table entry pairs a JSON key with a pointer to the member that holds its value, and the toJson
 * and fromJson methods only hand the right table to the WireFields helpers. Because one table
 * serves both directions, a field added or renamed there changes writing and reading together. The
 * keys are what the other device sees, so changing one breaks peers that still use the old key,
 * while renaming a C++ member does not.
 */
#include "CairnWire/RemoteMessage.h"
#include "CairnWire/WireFields.h"

namespace cairnwire {

namespace {

using M = RemoteMessage;
using WireFields::field;
using WireFields::wireCase;

// ---- the records' fields, in key order ---------------------------------------------------------

constexpr auto kSequenceStatusFields = std::tuple{field("title", &SequenceStatus::title),
                                                  field("step", &SequenceStatus::step),
                                                  field("count", &SequenceStatus::count),
                                                  field("stepTitle", &SequenceStatus::stepTitle),
                                                  field("waitingForGo", &SequenceStatus::waitingForGo),
                                                  field("secondsLeft", &SequenceStatus::secondsLeft)};

// Kept as a tuple even for a single field, so this record goes through the same write and
// readRecord calls as the larger ones.
constexpr auto kModeControlFields = std::tuple{field("standbyNeedsCode", &ModeControl::standbyNeedsCode)};

// A status member that is missing from this table would be neither written nor read, and nothing
// here would report it.
constexpr auto kRemoteStatusFields = std::tuple{
    field("macName", &RemoteStatus::macName),
    field("armed", &RemoteStatus::armed),
    field("held", &RemoteStatus::held),
    field("outputMissing", &RemoteStatus::outputMissing),
    field("onAirTitle", &RemoteStatus::onAirTitle),
    field("nextCueTitle", &RemoteStatus::nextCueTitle),
    field("nextCueAt", &RemoteStatus::nextCueAt),
    field("feedbackMarginDB", &RemoteStatus::feedbackMarginDB),
    field("sequence", &RemoteStatus::sequence),
    field("mode", &RemoteStatus::mode),
};

// Describes a single button; the "board" message below carries its buttons under the key "_0".
constexpr auto kBoardButtonFields =
    std::tuple{field("slot", &BoardButton::slot), field("title", &BoardButton::title),
               field("duration", &BoardButton::duration), field("subtitle", &BoardButton::subtitle)};

// ---- the message's cases, in the order of RemoteMessage::Case ----------------------------------

constexpr auto kMessageCases = std::tuple{
    // Sent by the computer.
    wireCase<M::Status>("status", field("_0", &M::Status::status)),
    wireCase<M::Board>("board", field("_0", &M::Board::buttons)),
    wireCase<M::Result>("result", field("requestID", &M::Result::requestID), field("ok", &M::Result::ok),
                        field("message", &M::Result::message)),
    wireCase<M::Pong>("pong", field("sentAt", &M::Pong::sentAt)),
    wireCase<M::LiveState>("liveState", field("open", &M::LiveState::open), field("reason", &M::LiveState::reason)),
    // Sent by the phone.
    wireCase<M::RequestBoard>("requestBoard"),
    wireCase<M::Play>("play", field("slot", &M::Play::slot), field("requestID", &M::Play::requestID)),
    wireCase<M::PlayEmergency>("playEmergency", field("slot", &M::PlayEmergency::slot),
                               field("pin", &M::PlayEmergency::pin), field("requestID", &M::PlayEmergency::requestID)),
    wireCase<M::StopAll>("stopAll", field("requestID", &M::StopAll::requestID)),
    wireCase<M::Hold>("hold", field("_0", &M::Hold::hold), field("requestID", &M::Hold::requestID)),
    wireCase<M::TalkClip>("talkClip", field("audio", &M::TalkClip::audio), field("requestID", &M::TalkClip::requestID)),
    wireCase<M::Ping>("ping", field("sentAt", &M::Ping::sentAt)),
    wireCase<M::LiveStart>("liveStart", field("requestID", &M::LiveStart::requestID)),
    wireCase<M::LiveAudio>("liveAudio", field("seq", &M::LiveAudio::seq), field("pcm", &M::LiveAudio::pcm)),
    wireCase<M::LiveStop>("liveStop"),
    wireCase<M::Go>("go", field("requestID", &M::Go::requestID)),
    wireCase<M::NextStep>("nextStep", field("requestID", &M::NextStep::requestID)),
    wireCase<M::SetLive>("setLive", field("_0", &M::SetLive::live), field("code", &M::SetLive::code),
                         field("requestID", &M::SetLive::requestID)),
};

// Worked out at compile time from the case table, so a new case needs no second list of names to
// be kept in step. Keys and member names may differ in that table: SetLive::live, for one, travels
// as "_0".
constexpr auto kMessageCaseNames = WireFields::caseNames(kMessageCases);

} // namespace

// ---- records ------------------------------------------------------------------------------------

Json SequenceStatus::toJson() const
{
    // The table reaches the members through pointers, so this method needs no change when a field
    // is added to it.
    return WireFields::write(*this, kSequenceStatusFields);
}

WireResult<SequenceStatus> SequenceStatus::fromJson(const Json& value)
{
    // A failed read comes back as the WireResult's error, so no half-filled record reaches the
    // caller.
    return WireFields::readRecord(value, kSequenceStatusFields);
}

Json ModeControl::toJson() const
{
    return WireFields::write(*this, kModeControlFields);
}

WireResult<ModeControl> ModeControl::fromJson(const Json& value)
{
    return WireFields::readRecord(value, kModeControlFields);
}

Json RemoteStatus::toJson() const
{
    return WireFields::write(*this, kRemoteStatusFields);
}

WireResult<RemoteStatus> RemoteStatus::fromJson(const Json& value)
{
    return WireFields::readRecord(value, kRemoteStatusFields);
}

Json BoardButton::toJson() const
{
    return WireFields::write(*this, kBoardButtonFields);
}

WireResult<BoardButton> BoardButton::fromJson(const Json& value)
{
    return WireFields::readRecord(value, kBoardButtonFields);
}

// ---- the message --------------------------------------------------------------------------------

std::span<const std::string_view> RemoteMessage::caseNames()
{
    // The names live in a namespace-scope constant, so the returned span stays valid for the whole
    // run.
    return kMessageCaseNames;
}

Json RemoteMessage::toJson() const
{
    // Passes the value member, not the whole object as the records do, since the table describes
    // the cases that value can hold.
    return WireFields::writeEnumeration(value, kMessageCases);
}

WireResult<RemoteMessage> RemoteMessage::fromJson(const Json& json)
{
    // Uses the same case table as toJson, so a case has to be listed there to be read as well as
    // written.
    return WireFields::readMessage<RemoteMessage>(json, kMessageCases, "RemoteMessage");
}

} // namespace cairnwire
