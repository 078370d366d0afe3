#include "CairnWire/WireFrame.h"
#include "CairnWire/WireRead.h"

#include <array>

namespace cairnwire {

using namespace WireJSON;

namespace {

constexpr std::array<std::string_view, 8> kCaseNames = {"pair",     "paired", "hello",         "welcome",
                                                        "rejected", "box",    "inviteRequest", "invite"};
static_assert(kCaseNames.size() == std::variant_size_v<WireFrame::Case>);

using F = WireFrame;

Json payload(const F::Pair& f)
{
    Json j = Json::object();
    j["phoneKey"] = base64(f.phoneKey);
    j["phoneName"] = f.phoneName;
    j["proof"] = base64(f.proof);
    return j;
}
Json payload(const F::Paired& f)
{
    Json j = Json::object();
    j["ok"] = f.ok;
    if (f.reason)
        j["reason"] = *f.reason;
    return j;
}
Json payload(const F::Hello& f)
{
    Json j = Json::object();
    j["phoneKey"] = base64(f.phoneKey);
    j["ephemeral"] = base64(f.ephemeral);
    return j;
}
Json payload(const F::Welcome& f)
{
    return Json{{"ephemeral", base64(f.ephemeral)}};
}
Json payload(const F::Rejected& f)
{
    return Json{{"reason", f.reason}};
}
Json payload(const F::Box& f)
{
    return Json{{"_0", base64(f.sealed)}};
}
Json payload(const F::InviteRequest& f)
{
    return Json{{"code", f.code}};
}
Json payload(const F::Invite& f)
{
    Json j = Json::object();
    if (f.url)
        j["url"] = *f.url;
    if (f.reason)
        j["reason"] = *f.reason;
    return j;
}

WireResult<F::Case> readCase(std::size_t index, const Json& p)
{
    switch (index) {
    case 0: {
        F::Pair f;
        CW_READ(f.phoneKey, requireBytes(p, "phoneKey"));
        CW_READ(f.phoneName, requireString(p, "phoneName"));
        CW_READ(f.proof, requireBytes(p, "proof"));
        return f;
    }
    case 1: {
        F::Paired f;
        CW_READ(f.ok, requireBool(p, "ok"));
        CW_READ(f.reason, optionalString(p, "reason"));
        return f;
    }
    case 2: {
        F::Hello f;
        CW_READ(f.phoneKey, requireBytes(p, "phoneKey"));
        CW_READ(f.ephemeral, requireBytes(p, "ephemeral"));
        return f;
    }
    case 3: {
        F::Welcome f;
        CW_READ(f.ephemeral, requireBytes(p, "ephemeral"));
        return f;
    }
    case 4: {
        F::Rejected f;
        CW_READ(f.reason, requireString(p, "reason"));
        return f;
    }
    case 5: {
        F::Box f;
        CW_READ(f.sealed, requireBytes(p, "_0"));
        return f;
    }
    case 6: {
        F::InviteRequest f;
        CW_READ(f.code, requireString(p, "code"));
        return f;
    }
    case 7: {
        F::Invite f;
        CW_READ(f.url, optionalString(p, "url"));
        CW_READ(f.reason, optionalString(p, "reason"));
        return f;
    }
    }
    return std::unexpected(decodingError("WireFrame", kOneKeyMessage));
}

} // namespace

std::span<const std::string_view> WireFrame::caseNames()
{
    return kCaseNames;
}

std::string_view WireFrame::caseName() const
{
    return kCaseNames[value.index()];
}

Json WireFrame::toJson() const
{
    return caseObject(caseName(), std::visit([](const auto& f) { return payload(f); }, value));
}

WireResult<WireFrame> WireFrame::fromJson(const Json& json)
{
    auto c = readEnumeration<WireFrame::Case>(json, kCaseNames, "WireFrame", readCase);
    if (!c)
        return std::unexpected(c.error());
    return WireFrame{std::move(*c)};
}

WireResult<Bytes> WireFrame::encoded() const
{
    return encode(toJson());
}

WireResult<WireFrame> WireFrame::decode(std::span<const std::uint8_t> bytes)
{
    auto json = WireJSON::decode(bytes);
    if (!json)
        return std::unexpected(json.error());
    return fromJson(*json);
}

} // namespace cairnwire
