#include "CairnWire/RemoteMessage.h"
#include "CairnWire/WireRead.h"

#include <array>

namespace cairnwire {

using namespace WireJSON;

namespace {

WireError notAnObject()
{
    return {WireError::Kind::decoding, "Expected an object."};
}

} // namespace

// ---- records ------------------------------------------------------------------------------------

Json SequenceStatus::toJson() const
{
    Json j = Json::object();
    j["title"] = title;
    j["step"] = step;
    j["count"] = count;
    j["stepTitle"] = stepTitle;
    j["waitingForGo"] = waitingForGo;
    j["secondsLeft"] = number(secondsLeft);
    return j;
}

WireResult<SequenceStatus> SequenceStatus::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::unexpected(notAnObject());
    SequenceStatus s;
    CW_READ(s.title, requireString(value, "title"));
    CW_READ(s.step, requireInt(value, "step"));
    CW_READ(s.count, requireInt(value, "count"));
    CW_READ(s.stepTitle, requireString(value, "stepTitle"));
    CW_READ(s.waitingForGo, requireBool(value, "waitingForGo"));
    CW_READ(s.secondsLeft, requireDouble(value, "secondsLeft"));
    return s;
}

Json ModeControl::toJson() const
{
    Json j = Json::object();
    j["standbyNeedsCode"] = standbyNeedsCode;
    return j;
}

WireResult<ModeControl> ModeControl::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::unexpected(notAnObject());
    ModeControl m;
    CW_READ(m.standbyNeedsCode, requireBool(value, "standbyNeedsCode"));
    return m;
}

Json RemoteStatus::toJson() const
{
    Json j = Json::object();
    j["macName"] = macName;
    j["armed"] = armed;
    j["held"] = held;
    j["outputMissing"] = outputMissing;
    if (onAirTitle)
        j["onAirTitle"] = *onAirTitle;
    if (nextCueTitle)
        j["nextCueTitle"] = *nextCueTitle;
    if (nextCueAt)
        j["nextCueAt"] = date(*nextCueAt);
    if (feedbackMarginDB)
        j["feedbackMarginDB"] = number(*feedbackMarginDB);
    if (sequence)
        j["sequence"] = sequence->toJson();
    if (mode)
        j["mode"] = mode->toJson();
    return j;
}

WireResult<RemoteStatus> RemoteStatus::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::unexpected(notAnObject());
    RemoteStatus s;
    CW_READ(s.macName, requireString(value, "macName"));
    CW_READ(s.armed, requireBool(value, "armed"));
    CW_READ(s.held, requireBool(value, "held"));
    CW_READ(s.outputMissing, requireBool(value, "outputMissing"));
    CW_READ(s.onAirTitle, optionalString(value, "onAirTitle"));
    CW_READ(s.nextCueTitle, optionalString(value, "nextCueTitle"));
    CW_READ(s.nextCueAt, optionalDate(value, "nextCueAt"));
    CW_READ(s.feedbackMarginDB, optionalDouble(value, "feedbackMarginDB"));
    if (const Json* seq = member(value, "sequence")) {
        auto sequence = SequenceStatus::fromJson(*seq);
        if (!sequence)
            return std::unexpected(sequence.error());
        s.sequence = std::move(*sequence);
    }
    if (const Json* mode = member(value, "mode")) {
        auto m = ModeControl::fromJson(*mode);
        if (!m)
            return std::unexpected(m.error());
        s.mode = *m;
    }
    return s;
}

Json BoardButton::toJson() const
{
    Json j = Json::object();
    j["slot"] = slot;
    j["title"] = title;
    j["duration"] = number(duration);
    j["subtitle"] = subtitle;
    return j;
}

WireResult<BoardButton> BoardButton::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::unexpected(notAnObject());
    BoardButton b;
    CW_READ(b.slot, requireInt(value, "slot"));
    CW_READ(b.title, requireString(value, "title"));
    CW_READ(b.duration, requireDouble(value, "duration"));
    CW_READ(b.subtitle, requireString(value, "subtitle"));
    return b;
}

// ---- the message --------------------------------------------------------------------------------

namespace {

constexpr std::array<std::string_view, 18> kCaseNames = {
    "status", "board",    "result", "pong",      "liveState", "requestBoard", "play", "playEmergency", "stopAll",
    "hold",   "talkClip", "ping",   "liveStart", "liveAudio", "liveStop",     "go",   "nextStep",      "setLive"};
static_assert(kCaseNames.size() == std::variant_size_v<RemoteMessage::Case>);

using M = RemoteMessage;

Json payload(const M::Status& m)
{
    return Json{{"_0", m.status.toJson()}};
}
Json payload(const M::Board& m)
{
    Json list = Json::array();
    for (const auto& b : m.buttons)
        list.push_back(b.toJson());
    Json j = Json::object();
    j["_0"] = std::move(list);
    return j;
}
Json payload(const M::Result& m)
{
    Json j = Json::object();
    j["requestID"] = uuidText(m.requestID);
    j["ok"] = m.ok;
    if (m.message)
        j["message"] = *m.message;
    return j;
}
Json payload(const M::Pong& m)
{
    return Json{{"sentAt", date(m.sentAt)}};
}
Json payload(const M::LiveState& m)
{
    Json j = Json::object();
    j["open"] = m.open;
    if (m.reason)
        j["reason"] = *m.reason;
    return j;
}
Json payload(const M::RequestBoard&)
{
    return Json::object();
}
Json payload(const M::Play& m)
{
    Json j = Json::object();
    j["slot"] = m.slot;
    j["requestID"] = uuidText(m.requestID);
    return j;
}
Json payload(const M::PlayEmergency& m)
{
    Json j = Json::object();
    j["slot"] = m.slot;
    j["pin"] = m.pin;
    j["requestID"] = uuidText(m.requestID);
    return j;
}
Json payload(const M::StopAll& m)
{
    return Json{{"requestID", uuidText(m.requestID)}};
}
Json payload(const M::Hold& m)
{
    Json j = Json::object();
    j["_0"] = m.hold;
    j["requestID"] = uuidText(m.requestID);
    return j;
}
Json payload(const M::TalkClip& m)
{
    Json j = Json::object();
    j["audio"] = base64(m.audio);
    j["requestID"] = uuidText(m.requestID);
    return j;
}
Json payload(const M::Ping& m)
{
    return Json{{"sentAt", date(m.sentAt)}};
}
Json payload(const M::LiveStart& m)
{
    return Json{{"requestID", uuidText(m.requestID)}};
}
Json payload(const M::LiveAudio& m)
{
    Json j = Json::object();
    j["seq"] = m.seq;
    j["pcm"] = base64(m.pcm);
    return j;
}
Json payload(const M::LiveStop&)
{
    return Json::object();
}
Json payload(const M::Go& m)
{
    return Json{{"requestID", uuidText(m.requestID)}};
}
Json payload(const M::NextStep& m)
{
    return Json{{"requestID", uuidText(m.requestID)}};
}
Json payload(const M::SetLive& m)
{
    Json j = Json::object();
    j["_0"] = m.live;
    if (m.code)
        j["code"] = *m.code;
    j["requestID"] = uuidText(m.requestID);
    return j;
}

WireResult<M::Case> readCase(std::size_t index, const Json& p)
{
    switch (index) {
    case 0: {
        const Json* object = nullptr;
        CW_READ(object, requireObject(p, "_0"));
        auto status = RemoteStatus::fromJson(*object);
        if (!status)
            return std::unexpected(status.error());
        return M::Status{std::move(*status)};
    }
    case 1: {
        const Json* list = nullptr;
        CW_READ(list, requireArray(p, "_0"));
        M::Board board;
        board.buttons.reserve(list->size());
        for (const Json& item : *list) {
            auto b = BoardButton::fromJson(item);
            if (!b)
                return std::unexpected(b.error());
            board.buttons.push_back(std::move(*b));
        }
        return board;
    }
    case 2: {
        M::Result m;
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        CW_READ(m.ok, requireBool(p, "ok"));
        CW_READ(m.message, optionalString(p, "message"));
        return m;
    }
    case 3: {
        M::Pong m;
        CW_READ(m.sentAt, requireDate(p, "sentAt"));
        return m;
    }
    case 4: {
        M::LiveState m;
        CW_READ(m.open, requireBool(p, "open"));
        CW_READ(m.reason, optionalString(p, "reason"));
        return m;
    }
    case 5:
        return M::RequestBoard{};
    case 6: {
        M::Play m;
        CW_READ(m.slot, requireInt(p, "slot"));
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        return m;
    }
    case 7: {
        M::PlayEmergency m;
        CW_READ(m.slot, requireInt(p, "slot"));
        CW_READ(m.pin, requireString(p, "pin"));
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        return m;
    }
    case 8: {
        M::StopAll m;
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        return m;
    }
    case 9: {
        M::Hold m;
        CW_READ(m.hold, requireBool(p, "_0"));
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        return m;
    }
    case 10: {
        M::TalkClip m;
        CW_READ(m.audio, requireBytes(p, "audio"));
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        return m;
    }
    case 11: {
        M::Ping m;
        CW_READ(m.sentAt, requireDate(p, "sentAt"));
        return m;
    }
    case 12: {
        M::LiveStart m;
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        return m;
    }
    case 13: {
        M::LiveAudio m;
        CW_READ(m.seq, requireUInt32(p, "seq"));
        CW_READ(m.pcm, requireBytes(p, "pcm"));
        return m;
    }
    case 14:
        return M::LiveStop{};
    case 15: {
        M::Go m;
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        return m;
    }
    case 16: {
        M::NextStep m;
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        return m;
    }
    case 17: {
        M::SetLive m;
        CW_READ(m.live, requireBool(p, "_0"));
        CW_READ(m.code, optionalString(p, "code"));
        CW_READ(m.requestID, requireUuid(p, "requestID"));
        return m;
    }
    }
    return std::unexpected(decodingError("RemoteMessage", kOneKeyMessage));
}

} // namespace

std::span<const std::string_view> RemoteMessage::caseNames()
{
    return kCaseNames;
}

std::string_view RemoteMessage::caseName() const
{
    return kCaseNames[value.index()];
}

Json RemoteMessage::toJson() const
{
    return caseObject(caseName(), std::visit([](const auto& m) { return payload(m); }, value));
}

WireResult<RemoteMessage> RemoteMessage::fromJson(const Json& json)
{
    auto c = readEnumeration<RemoteMessage::Case>(json, kCaseNames, "RemoteMessage", readCase);
    if (!c)
        return std::unexpected(c.error());
    return RemoteMessage{std::move(*c)};
}

WireResult<Bytes> RemoteMessage::encoded() const
{
    return encode(toJson());
}

WireResult<RemoteMessage> RemoteMessage::decode(std::span<const std::uint8_t> bytes)
{
    auto json = WireJSON::decode(bytes);
    if (!json)
        return std::unexpected(json.error());
    return fromJson(*json);
}

} // namespace cairnwire
