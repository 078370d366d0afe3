#pragma once
// One whole render graph: the program players and the master chain (mixer level, +6 dB, EQ
// and compressor behind their bypass switches, limiter, keep-awake noise, trim), and in zone
// mode one branch per zone (a job chain copying the master chain, the zone's own chain) and
// the matrix that places the branches on the output channels. Without zones the program goes
// out on two channels and the output stream's channel map places them.
//
// Built and sized on the main thread (every buffer it needs is allocated here), then handed to
// the Renderer whole. After that only the render thread touches it, through process and the
// commands the Renderer applies; the main thread frees it once it is retired.

#include "Orvane/engine/Dynamics.h"
#include "Orvane/engine/MatrixGains.h"
#include "Orvane/engine/RenderMessages.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvane {

class EQFilter;
class LivePath;
template <class T> class SpscRing;

class RenderGraph {
public:
    // Frames one pass renders at most; the Renderer splits larger pulls.
    static constexpr std::uint32_t kBlockFrames = 256;
    // Buffers a player holds at once (a chime and an announcement, with room to spare).
    static constexpr std::size_t kSlotsPerPlayer = 8;
    static constexpr std::uint32_t kMaxBranches = 16;

    // `branches` zone branches (0: channel-map mode); `outputChannels` the channels it renders
    // (2 without zones, the matrix's output channels with them).
    RenderGraph(std::uint64_t epoch, std::uint32_t branches, std::uint32_t outputChannels);
    ~RenderGraph();

    std::uint64_t epoch() const { return epoch_; }
    std::uint32_t branchCount() const { return branches_; }
    std::uint32_t outputChannels() const { return outputChannels_; }
    std::size_t playerCount() const { return players_.size(); }
    std::size_t chainCount() const { return chains_.size(); }

    // Main thread, before the hand-over: the starting settings.
    void setChain(std::uint8_t chain, const ChainParams& params, std::unique_ptr<EQFilter> eq);
    void setMatrix(std::unique_ptr<MatrixGains> gains);
    void setPlayerVolume(std::uint8_t player, float volume);
    void setKeepAwakeVolume(float volume) { keepAwakeVolume_ = volume; }
    // The live sources mixed into the program (they outlive the graph).
    void setLivePath(LivePath* live) { live_ = live; }

    // --- render thread: no allocation, no locks, no logging ---------------------------------
    // Applies one command meant for this graph. Returns false when a report it had to send
    // did not fit (the caller keeps it and sends it later).
    void apply(const RenderCommand& command, SpscRing<RenderReport>& reports, std::int64_t blockFrame);
    // Renders `frames` (<= kBlockFrames) frames into `out` (zeroing channels it does not
    // fill), adds the program to the tap, and reports completions. `blockFrame` is the
    // renderer's frame count at the first frame.
    void process(std::span<float* const> out, std::uint32_t frames, std::int64_t blockFrame, KeepAwakeNoise& noise,
                 SpscRing<RenderReport>& reports, SpscRing<float>* tap);
    // The master compressor's gain reduction, dB.
    float compressionDB() const;
    // Whether the program tap's signal of the last processed block held any sound, above
    // kTapSilence (render thread; computed whether or not a tap ring was given). A filter's
    // tail fades through tiny values for a long time: those count as silence.
    static constexpr float kTapSilence = 1e-6f; // -120 dBFS
    bool tapHeardSound() const { return tapSound_; }
    // Completions reported so far (render thread).
    std::uint64_t completions() const { return completions_; }
    // Sample time of a playing player at `frame`; -1 when it does not play.
    std::int64_t playerTime(std::uint8_t player, std::int64_t frame) const;

private:
    struct Slot {
        const AudioBuffer* buffer = nullptr;
        std::int64_t at = 0;
        std::uint64_t seq = 0;
        std::uint64_t token = 0;
        bool notify = false;
    };
    struct Player {
        std::array<Slot, kSlotsPerPlayer> entries{};
        std::size_t used = 0;
        bool playing = false;
        std::int64_t startFrame = 0;
        float volume = 1;
    };
    struct Chain {
        ChainParams params;
        std::unique_ptr<EQFilter> eq;
        Compressor compressor;
        Limiter limiter;
        bool asleep = false; // job chains only: silent and idle, skipped
    };

    // A chain and the block it runs on, in place; `dry` two blocks of scratch for its bypass
    // switches.
    struct ChainRun {
        Chain* chain;
        float* left;
        float* right;
        float* dry;
        KeepAwakeNoise* noise;
    };

    void renderPlayer(Player& player, std::uint8_t index, float* left, float* right, std::uint32_t frames,
                      std::int64_t blockFrame, SpscRing<RenderReport>& reports);
    void releaseAll(Player& player, SpscRing<RenderReport>& reports);
    bool restsOnSilence(const ChainRun& run, std::uint32_t frames) const;
    // Runs independent chains over one block, their EQs side by side.
    void runChains(std::span<const ChainRun> runs, std::uint32_t frames);
    // Writes every output channel: the sum of its crosspoints' rows × gains (silence for none).
    void matrixMix(std::span<const float* const> rows, std::span<float* const> out, std::uint32_t frames);

    std::uint64_t epoch_;
    std::uint32_t branches_;
    std::uint32_t outputChannels_;
    std::vector<Player> players_;
    std::vector<Chain> chains_;
    std::unique_ptr<MatrixGains> matrix_;
    float keepAwakeVolume_ = 0;
    LivePath* live_ = nullptr;
    // Scratch, kBlockFrames each: program L/R, program copy L/R, tap interleaving (two blocks);
    // per branch job L/R and branch input L/R; bypass dry L/R for the master chain and each
    // branch.
    std::vector<float> scratch_;
    float* programL_;
    float* programR_;
    float* copyL_;
    float* copyR_;
    float* tapFrames_;
    bool tapSound_ = false;
    std::uint64_t completions_ = 0;
    float* branchScratch_; // 4 blocks a branch: job L, job R, input L, input R
    float* dryScratch_;    // 2 blocks a chain run at once
};

} // namespace orvane
