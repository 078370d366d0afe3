/*
 * Translates control requests and replies between their C++ values and JSON text. Requests are
 * parsed in stages: size, syntax, object, command word, then that command's own fields, and the
 * first failure is returned as the error. Encoding a request yields a JSON value without a line
 * ending, while encoding a reply yields the finished line. Command words appear in both the
 * request parser and the request encoder, so the two must change together.
 */
#include "Orvane/control/ControlProtocol.h"

namespace orvane {

namespace {

JsonError error(std::string text)
{
    return JsonError{std::move(text)};
}

} // namespace

JsonResult<ControlRequest> parseControlRequest(std::string_view line)
{
    // Checked before parsing, so an oversized line costs no JSON work. Exactly 65536 bytes still
    // pass; 65537 do not.
    if (line.size() > kMaxControlLine)
        return std::unexpected(error("The request is too long."));
    const auto parsed = json::parse(line);
    if (!parsed)
        return std::unexpected(parsed.error());
    const Json& j = *parsed;
    if (!j.is_object())
        return std::unexpected(error("The request must be an object."));
    const auto command = json::requireString(j, "command");
    if (!command)
        return std::unexpected(command.error());
    const std::string& c = *command;
    if (c == "play-button") {
        const auto button = json::requireInt(j, "button");
        if (!button)
            return std::unexpected(button.error());
        // Guards the narrowing cast below, which would otherwise turn a huge number into a
        // different button. Whether the button exists is left to the command: 12 passes here.
        if (*button < INT32_MIN || *button > INT32_MAX)
            return std::unexpected(error("The button number is out of range."));
        return ControlIntent{PlayQuickBoardButtonIntent{static_cast<int>(*button)}};
    }
    if (c == "play") {
        const auto id = json::requireUuid(j, "id");
        if (!id)
            return std::unexpected(id.error());
        const auto title = json::optionalString(j, "title");
        if (!title)
            return std::unexpected(title.error());
        // Without a title the UUID's text stands in, so a later refusal still has something to
        // name the item by. isSequence is not part of the request and is set to false; perform
        // looks among both kinds by id.
        return ControlIntent{PlayAnnouncementIntent{{*id, title->value_or(json::uuidText(*id)), false}}};
    }
    if (c == "items") {
        const auto text = json::optionalString(j, "text");
        if (!text)
            return std::unexpected(text.error());
        // An absent text stays nullopt and asks for the listing, whereas an empty string counts as
        // a given text and goes to the search.
        return ItemsRequest{*text};
    }
    if (c == "stop-all")
        return ControlIntent{StopAllIntent{}};
    if (c == "hold")
        return ControlIntent{HoldScheduleIntent{}};
    if (c == "resume")
        return ControlIntent{ResumeScheduleIntent{}};
    if (c == "go-live")
        return ControlIntent{GoLiveIntent{}};
    if (c == "standby") {
        const auto code = json::optionalString(j, "code");
        if (!code)
            return std::unexpected(code.error());
        return ControlIntent{GoToStandbyIntent{*code}};
    }
    return std::unexpected(error("Unknown command \"" + c + "\"."));
}

// Writes the form parseControlRequest reads. Optional fields are left out when unset rather than
// written as null, and an item's isSequence is dropped, so it comes back as false.
Json encodeControlRequest(const ControlRequest& request)
{
    Json j = Json::object();
    if (const auto* items = std::get_if<ItemsRequest>(&request)) {
        j["command"] = "items";
        if (items->text)
            j["text"] = *items->text;
        return j;
    }
    // The std::get below cannot throw, since the other alternative, ItemsRequest, has already
    // returned.
    std::visit(
        [&](const auto& i) {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, PlayQuickBoardButtonIntent>) {
                j["command"] = "play-button";
                j["button"] = i.button;
            } else if constexpr (std::is_same_v<T, PlayAnnouncementIntent>) {
                j["command"] = "play";
                j["id"] = json::uuidText(i.item.id);
                j["title"] = i.item.title;
            } else if constexpr (std::is_same_v<T, StopAllIntent>) {
                j["command"] = "stop-all";
            } else if constexpr (std::is_same_v<T, HoldScheduleIntent>) {
                j["command"] = "hold";
            } else if constexpr (std::is_same_v<T, ResumeScheduleIntent>) {
                j["command"] = "resume";
            } else if constexpr (std::is_same_v<T, GoLiveIntent>) {
                j["command"] = "go-live";
            } else {
                j["command"] = "standby";
                if (i.code)
                    j["code"] = *i.code;
            }
        },
        std::get<ControlIntent>(request));
    return j;
}

std::string encodeControlReply(const ControlReply& reply)
{
    Json j = Json::object();
    j["ok"] = reply.ok;
    j["message"] = reply.message;
    // An empty list is still written as [], which keeps "nothing found" apart from a reply that
    // carries no list.
    if (reply.items) {
        j["items"] = Json::array();
        for (const auto& e : *reply.items)
            j["items"].push_back(Json{{"id", json::uuidText(e.id)}, {"title", e.title}, {"isSequence", e.isSequence}});
    }
    // If the reply cannot be turned into text, a fixed refusal goes out instead, so the caller
    // still receives one readable line. JSON escapes line breaks inside strings, so the added
    // newline marks the end.
    return json::dumpCompact(j).value_or(R"({"ok":false,"message":"The answer could not be written."})") + "\n";
}

JsonResult<ControlReply> parseControlReply(std::string_view line)
{
    const auto parsed = json::parse(line);
    if (!parsed)
        return std::unexpected(parsed.error());
    if (!parsed->is_object())
        return std::unexpected(error("The answer must be an object."));
    ControlReply reply;
    const auto ok = json::requireBool(*parsed, "ok");
    if (!ok)
        return std::unexpected(ok.error());
    // Unlike ok, the message may be missing, as in an items answer, and then becomes an empty
    // string.
    const auto message = json::optionalString(*parsed, "message");
    if (!message)
        return std::unexpected(message.error());
    reply.ok = *ok;
    reply.message = message->value_or("");
    if (const Json* items = json::member(*parsed, "items")) {
        if (!items->is_array())
            return std::unexpected(error("The items must be a list."));
        // Created before the loop so that an empty array gives a present but empty list.
        reply.items.emplace();
        for (const auto& e : *items) {
            const auto id = json::requireUuid(e, "id");
            const auto title = json::requireString(e, "title");
            const auto isSequence = json::requireBool(e, "isSequence");
            // One bad item rejects the whole reply; no shortened list is returned.
            if (!id || !title || !isSequence)
                return std::unexpected(error("An item of the answer is unreadable."));
            reply.items->push_back({*id, *title, *isSequence});
        }
    }
    return reply;
}

} // namespace orvane
