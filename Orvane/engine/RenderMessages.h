#pragma once
// The plain messages between the main thread and the render thread: commands one way,
// reports the other, each through its own single-producer ring. Objects made on the main
// thread (EQ filters, matrix gains, buffers) travel as pointers; the render thread never frees
// one: a replaced object comes back in a `retire` report, a buffer it let go in `released`.

#include "Orvane/engine/Dynamics.h"

#include <cstdint>
#include <type_traits>

namespace orvane {

class AudioBuffer;
class EQFilter;
struct MatrixGains;

// Players of a graph: the two program players, then three per zone branch.
namespace renderPlayer {
inline constexpr std::uint8_t programChime = 0; // playerA
inline constexpr std::uint8_t programVoice = 1; // playerB
inline constexpr std::uint8_t kFirstBranch = 2;
inline constexpr std::uint8_t kPerBranch = 3; // chime, jobChime, jobVoice
constexpr std::uint8_t branchChime(std::uint32_t branch)
{
    return std::uint8_t(kFirstBranch + kPerBranch * branch);
}
constexpr std::uint8_t jobChime(std::uint32_t branch)
{
    return std::uint8_t(kFirstBranch + kPerBranch * branch + 1);
}
constexpr std::uint8_t jobVoice(std::uint32_t branch)
{
    return std::uint8_t(kFirstBranch + kPerBranch * branch + 2);
}
} // namespace renderPlayer

// Chains of a graph: the master chain, then per branch its zone chain and its job chain.
namespace renderChain {
inline constexpr std::uint8_t master = 0;
constexpr std::uint8_t zone(std::uint32_t branch)
{
    return std::uint8_t(1 + 2 * branch);
}
constexpr std::uint8_t job(std::uint32_t branch)
{
    return std::uint8_t(2 + 2 * branch);
}
} // namespace renderChain

// One chain's settings as the render thread takes them.
struct ChainParams {
    float inputGain = 1; // the mixer's volume times the fixed stage in front of the EQ
    float eqWet = 1, eqDry = 0;
    float compressorWet = 1, compressorDry = 0;
    CompressorParams compressor;
    LimiterParams limiter;
    float outputGain = 1; // trim or ceiling
};

struct RenderCommand {
    enum class Kind : std::uint8_t {
        schedule,     // player, buffer at sample `at` of the player's timeline, seq, token, notify
        play,         // every player in `mask` starts at the top of the next block, together
        stopPlayer,   // player stops and lets go of its buffers
        playerVolume, // player, value
        chain,        // chain, params
        eq,           // chain, eq (replaces the chain's filter)
        matrix,       // matrix (replaces the gains)
        keepAwake,    // value: the keep-awake noise's mixing volume
    };
    Kind kind = Kind::schedule;
    std::uint64_t epoch = 0; // the graph it is meant for
    std::uint8_t player = 0;
    std::uint8_t chain = 0;
    bool notify = false;
    float value = 0;
    const AudioBuffer* buffer = nullptr;
    std::int64_t at = 0;
    std::uint64_t seq = 0;
    std::uint64_t token = 0;
    std::uint64_t mask = 0;
    ChainParams params;
    EQFilter* eq = nullptr;
    MatrixGains* matrix = nullptr;
};
static_assert(std::is_trivially_copyable_v<RenderCommand>);

struct RenderReport {
    enum class Kind : std::uint8_t {
        completed,   // player, seq, token: a buffer scheduled with notify has played to its end
        released,    // seq: the render side holds that buffer no more
        playerTime,  // player, value: the player's sample time now
        compression, // amount: the master compressor's gain reduction, dB
        retireEQ,    // eq
        retireMatrix // matrix
    };
    Kind kind = Kind::completed;
    std::uint8_t player = 0;
    std::uint64_t seq = 0;
    std::uint64_t token = 0;
    std::int64_t value = 0;
    float amount = 0;
    EQFilter* eq = nullptr;
    MatrixGains* matrix = nullptr;
};
static_assert(std::is_trivially_copyable_v<RenderReport>);

} // namespace orvane
