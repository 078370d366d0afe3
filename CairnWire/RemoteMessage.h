/*
 * Models a remote-control message as one variant, with small value records for the state the
 * computer reports. A sender fills one case and calls encoded(), which turns the message into a
 * Json value and then into UTF-8 bytes; decode() goes the other way and yields a message or a
 * WireError. SecureSession::seal and open put those bytes into a box and take them out. The
 * position of a case in the variant ties it to its JSON name, so the two orders have to change
 * together.
 */
#pragma once
// The application messages a paired phone and the computer exchange inside sealed boxes, and
// the records the computer's messages carry.

#include "CairnWire/WireJSON.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cairnwire {

struct SequenceStatus {
    std::string title;
    std::int64_t step = 0; // counted from 0
    std::int64_t count = 0;
    std::string stepTitle;
    bool waitingForGo = false;
    // Has to be finite: the struct accepts an infinity or NaN, but encoded() then fails for the
    // whole message.
    double secondsLeft = 0;

    bool operator==(const SequenceStatus&) const = default;
    Json toJson() const;
    static WireResult<SequenceStatus> fromJson(const Json& value);
};

struct ModeControl {
    bool standbyNeedsCode = false;

    bool operator==(const ModeControl&) const = default;
    Json toJson() const;
    static WireResult<ModeControl> fromJson(const Json& value);
};

struct RemoteStatus {
    std::string macName;
    bool armed = false;
    bool held = false;
    bool outputMissing = false;
    // Unset and empty are different states: operator== tells them apart, and the WireFields writer
    // leaves an unset optional out but writes an empty text as an empty string.
    std::optional<std::string> onAirTitle;
    std::optional<std::string> nextCueTitle;
    std::optional<WireDate> nextCueAt;
    std::optional<double> feedbackMarginDB;
    std::optional<SequenceStatus> sequence;
    std::optional<ModeControl> mode;

    bool operator==(const RemoteStatus&) const = default;
    Json toJson() const;
    static WireResult<RemoteStatus> fromJson(const Json& value);
};

struct BoardButton {
    // The default 0 is outside that range, so a button needs its slot set before it identifies
    // anything.
    std::int64_t slot = 0; // 1 to 9; the button's identity
    std::string title;
    double duration = 0;
    std::string subtitle;

    bool operator==(const BoardButton&) const = default;
    Json toJson() const;
    static WireResult<BoardButton> fromJson(const Json& value);
};

struct RemoteMessage {
    // Sent by the computer.
    struct Status {
        RemoteStatus status;
        bool operator==(const Status&) const = default;
    };
    struct Board {
        std::vector<BoardButton> buttons;
        bool operator==(const Board&) const = default;
    };
    struct Result {
        // Same name and type as the requestID in phone messages such as Play, which lets a result
        // be matched to its request.
        QUuid requestID;
        bool ok = false;
        std::optional<std::string> message;
        bool operator==(const Result&) const = default;
    };
    struct Pong {
        WireDate sentAt;
        bool operator==(const Pong&) const = default;
    };
    struct LiveState {
        bool open = false;
        std::optional<std::string> reason;
        bool operator==(const LiveState&) const = default;
    };
    // Sent by the phone.
    struct RequestBoard {
        bool operator==(const RequestBoard&) const = default;
    };
    struct Play {
        std::int64_t slot = 0;
        QUuid requestID;
        bool operator==(const Play&) const = default;
    };
    struct PlayEmergency {
        std::int64_t slot = 0;
        std::string pin;
        QUuid requestID;
        bool operator==(const PlayEmergency&) const = default;
    };
    struct StopAll {
        QUuid requestID;
        bool operator==(const StopAll&) const = default;
    };
    struct Hold {
        bool hold = false; // written under "_0"
        QUuid requestID;
        bool operator==(const Hold&) const = default;
    };
    struct TalkClip {
        // Base64 in the JSON, so the text grows by a third: 3,000 bytes become 4,000 characters,
        // and the sealed box is encoded as Base64 once more in its frame.
        Bytes audio;
        QUuid requestID;
        bool operator==(const TalkClip&) const = default;
    };
    struct Ping {
        WireDate sentAt;
        bool operator==(const Ping&) const = default;
    };
    struct LiveStart {
        QUuid requestID;
        bool operator==(const LiveStart&) const = default;
    };
    struct LiveAudio {
        // WireFields reads this type with requireUInt32, which refuses a negative number or one
        // above 4294967295 rather than wrapping it.
        std::uint32_t seq = 0;
        Bytes pcm;
        bool operator==(const LiveAudio&) const = default;
    };
    struct LiveStop {
        bool operator==(const LiveStop&) const = default;
    };
    struct Go {
        QUuid requestID;
        bool operator==(const Go&) const = default;
    };
    struct NextStep {
        QUuid requestID;
        bool operator==(const NextStep&) const = default;
    };
    struct SetLive {
        bool live = false; // written under "_0"
        std::optional<std::string> code;
        QUuid requestID;
        bool operator==(const SetLive&) const = default;
    };

    using Case = std::variant<Status, Board, Result, Pong, LiveState, RequestBoard, Play, PlayEmergency, StopAll, Hold,
                              TalkClip, Ping, LiveStart, LiveAudio, LiveStop, Go, NextStep, SetLive>;
    // value.index() picks the name from caseNames(), so inserting or moving a case shifts the
    // names of those after it unless the name table changes too. Play, for example, is index 6.
    Case value;

    bool operator==(const RemoteMessage&) const = default;

    // The case names in declaration order; they are the JSON keys.
    static std::span<const std::string_view> caseNames();
    std::string_view caseName() const { return caseNames()[value.index()]; }

    Json toJson() const;
    static WireResult<RemoteMessage> fromJson(const Json& value);
    // UTF-8 JSON; fails when a number is not finite.
    WireResult<Bytes> encoded() const { return WireJSON::encode(toJson()); }
    static WireResult<RemoteMessage> decode(std::span<const std::uint8_t> bytes)
    {
        return WireJSON::decodeMessage<RemoteMessage>(bytes);
    }
};

} // namespace cairnwire
