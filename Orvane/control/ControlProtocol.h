#pragma once
// The control socket's wire form: one request per connection, one line of JSON each way.
//   {"command":"play-button","button":3}  {"command":"play","id":"<UUID>","title":"Doors"}
//   {"command":"items","text":"door"}     {"command":"stop-all"}  {"command":"hold"}
//   {"command":"resume"}  {"command":"go-live"}  {"command":"standby","code":"1234"}
// The answer: {"ok":true,"message":"..."}, {"ok":true,"items":[{"id","title","isSequence"}]}
// or {"ok":false,"message":"<refusal>"}.

#include "Orvane/base/Json.h"
#include "Orvane/control/ControlIntents.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane {

// The listing, or the search when a text is given.
struct ItemsRequest {
    std::optional<std::string> text;
    bool operator==(const ItemsRequest&) const = default;
};

using ControlRequest = std::variant<ControlIntent, ItemsRequest>;

inline constexpr std::size_t kMaxControlLine = 64 * 1024;

JsonResult<ControlRequest> parseControlRequest(std::string_view line);
Json encodeControlRequest(const ControlRequest& request);

struct ControlReply {
    bool ok = false;
    std::string message;
    std::optional<std::vector<LibraryItemEntity>> items;
    bool operator==(const ControlReply&) const = default;
};

std::string encodeControlReply(const ControlReply& reply); // one line, newline-terminated
JsonResult<ControlReply> parseControlReply(std::string_view line);

} // namespace orvane
