/*
 * Turns an invite into JSON and a link, and back. url runs toJson, the JSON encoder and base64url;
 * fromUrl undoes those steps in reverse and ends in fromJson. fromJson says what was wrong,
 * whereas fromUrl reduces every failure to an empty result.
 */
#include "CairnWire/PairingInvite.h"
#include "CairnWire/WireRead.h"

#include <QUrl>
#include <QUrlQuery>

namespace cairnwire {

using namespace WireJSON;

Json PairingInvite::toJson() const
{
    Json j = Json::object();
    j["version"] = version;
    j["macName"] = macName;
    j["serviceName"] = serviceName;
    j["hosts"] = hosts;
    j["port"] = port;
    j["macKey"] = base64(macKey);
    j["token"] = base64(token);
    // Absent optionals are left out of the object instead of being written as null.
    if (relayURL)
        j["relayURL"] = *relayURL;
    if (roomSecret)
        j["roomSecret"] = base64(*roomSecret);
    return j;
}

WireResult<PairingInvite> PairingInvite::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::unexpected(decodingError("PairingInvite", "Expected an object."));
    PairingInvite invite;
    CW_READ(invite.version, requireInt(value, "version"));
    CW_READ(invite.macName, requireString(value, "macName"));
    CW_READ(invite.serviceName, requireString(value, "serviceName"));
    const Json* hosts = nullptr;
    CW_READ(hosts, requireArray(value, "hosts"));
    for (const Json& host : *hosts) {
        // Checked first because get<std::string> throws on any other JSON type, and errors here
        // travel as results.
        if (!host.is_string())
            return std::unexpected(decodingError("PairingInvite", "Expected strings in \"hosts\"."));
        invite.hosts.push_back(host.get<std::string>());
    }
    CW_READ(invite.port, requireUInt16(value, "port"));
    CW_READ(invite.macKey, requireBytes(value, "macKey"));
    CW_READ(invite.token, requireBytes(value, "token"));
    CW_READ(invite.relayURL, optionalString(value, "relayURL"));
    CW_READ(invite.roomSecret, optionalBytes(value, "roomSecret"));
    return invite;
}

std::string PairingInvite::url() const
{
    auto bytes = encode(toJson());
    // If encoding fails the link still comes back, with nothing after "d="; fromUrl refuses such a
    // link.
    return "orvane://pair?d=" + (bytes ? base64url(*bytes) : std::string());
}

std::optional<PairingInvite> PairingInvite::fromUrl(std::string_view link)
{
    // The scheme as written, compared exactly (the URL parser would fold its case).
    const auto colon = link.find(':');
    // The npos test comes first, so a link without a colon is refused before its prefix is
    // compared.
    if (colon == std::string_view::npos || link.substr(0, colon) != scheme)
        return std::nullopt;

    const QUrl url(QString::fromUtf8(link.data(), qsizetype(link.size())), QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery())
        return std::nullopt;
    std::optional<QString> d;
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The first "d" wins even when it is empty; later ones are not looked at.
        if (name == QLatin1String("d")) {
            d = value;
            break;
        }
    }
    if (!d || d->isEmpty())
        return std::nullopt;

    // Maps the two base64url characters to their standard counterparts, as fromBase64 is given the
    // standard alphabet.
    std::string text = d->toStdString();
    for (char& c : text) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    // Restores the padding that url leaves off: 134 characters get two '=' to reach 136, and a
    // multiple of 4 gets none.
    while (text.size() % 4 != 0)
        text += '=';
    auto bytes = fromBase64(text);
    if (!bytes)
        return std::nullopt;
    auto json = decode(*bytes);
    if (!json)
        return std::nullopt;
    auto invite = fromJson(*json);
    if (!invite)
        return std::nullopt;
    return std::move(*invite);
}

} // namespace cairnwire
