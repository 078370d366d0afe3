#include "Orvane/engine/RenderGraph.h"

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/BlockMath.h"
#include "Orvane/audio/EQFilter.h"
#include "Orvane/engine/LivePath.h"
#include "Orvane/engine/SpscRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The block loops of a render pass are plain loops the compiler turns into vector instructions;
// where the processor has AVX2 a copy of each pass with wider vectors is picked at load time.
// Neither copy fuses a multiply and an add, so both give the same samples bit for bit.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define ORVANE_RENDER_VECTORS __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef ORVANE_RENDER_VECTORS
#define ORVANE_RENDER_VECTORS
#endif

namespace orvane {
namespace {

// dst += src × gain, out of line: inlined into the player loop the compiler loses sight of the
// two pointers being apart and keeps the loop scalar.
[[gnu::noinline]] ORVANE_RENDER_VECTORS void addScaledApart(float* __restrict dst, const float* __restrict src,
                                                            std::uint32_t frames, float gain)
{
    block::addScaled(dst, src, frames, gain);
}

// A branch's input = (input + program) + job, and the program mix += job: the two sums a zone
// job joins, in the order separate passes took them, in one pass.
[[gnu::noinline]] ORVANE_RENDER_VECTORS void joinJob(float* __restrict input, float* __restrict mix,
                                                     const float* __restrict program, const float* __restrict job,
                                                     std::uint32_t frames)
{
    block::forEach(frames, [=](std::size_t i) {
        input[i] = (input[i] + program[i]) + job[i];
        mix[i] += job[i];
    });
}

} // namespace

RenderGraph::RenderGraph(std::uint64_t epoch, std::uint32_t branches, std::uint32_t outputChannels)
    : epoch_(epoch),
      branches_(std::min(branches, kMaxBranches)),
      outputChannels_(std::max<std::uint32_t>(outputChannels, 2)),
      players_(renderPlayer::kFirstBranch + renderPlayer::kPerBranch * branches_),
      chains_(1 + 2 * branches_),
      matrix_(std::make_unique<MatrixGains>()),
      scratch_(std::size_t(kBlockFrames) * (6 + 4 * std::size_t(branches_) + 2 * (1 + std::size_t(branches_))))
{
    float* p = scratch_.data();
    for (float** s : {&programL_, &programR_, &copyL_, &copyR_}) {
        *s = p;
        p += kBlockFrames;
    }
    tapFrames_ = p; // two blocks: interleaved stereo
    p += 2 * kBlockFrames;
    branchScratch_ = p;
    p += 4 * std::size_t(kBlockFrames) * branches_;
    dryScratch_ = p;
    for (auto& chain : chains_)
        chain.eq = std::make_unique<EQFilter>(2, 48000);
    for (std::uint32_t b = 0; b < branches_; ++b)
        chains_[renderChain::job(b)].asleep = true;
}

RenderGraph::~RenderGraph() = default;

void RenderGraph::setChain(std::uint8_t chain, const ChainParams& params, std::unique_ptr<EQFilter> eq)
{
    if (chain >= chains_.size())
        return;
    chains_[chain].params = params;
    chains_[chain].compressor.setParams(params.compressor);
    chains_[chain].limiter.setParams(params.limiter);
    if (eq)
        chains_[chain].eq = std::move(eq);
}

void RenderGraph::setMatrix(std::unique_ptr<MatrixGains> gains)
{
    if (gains)
        matrix_ = std::move(gains);
}

void RenderGraph::setPlayerVolume(std::uint8_t player, float volume)
{
    if (player < players_.size())
        players_[player].volume = volume;
}

float RenderGraph::compressionDB() const
{
    return chains_[renderChain::master].compressor.reductionDB();
}

std::int64_t RenderGraph::playerTime(std::uint8_t player, std::int64_t frame) const
{
    if (player >= players_.size() || !players_[player].playing)
        return -1;
    return frame - players_[player].startFrame;
}

// Render thread: no allocation, no locks, no logging.
void RenderGraph::releaseAll(Player& player, SpscRing<RenderReport>& reports)
{
    for (std::size_t i = 0; i < player.used; ++i) {
        RenderReport report;
        report.kind = RenderReport::Kind::released;
        report.seq = player.entries[i].seq;
        reports.push(report);
    }
    player.used = 0;
}

// Render thread: no allocation, no locks, no logging.
void RenderGraph::apply(const RenderCommand& c, SpscRing<RenderReport>& reports, std::int64_t blockFrame)
{
    using Kind = RenderCommand::Kind;
    switch (c.kind) {
    case Kind::schedule: {
        if (c.player >= players_.size() || players_[c.player].used == kSlotsPerPlayer || !c.buffer) {
            RenderReport report;
            report.kind = RenderReport::Kind::released;
            report.seq = c.seq;
            reports.push(report);
            return;
        }
        Player& p = players_[c.player];
        p.entries[p.used++] = Slot{c.buffer, c.at, c.seq, c.token, c.notify};
        if (c.player >= renderPlayer::kFirstBranch) {
            const std::uint32_t branch = (c.player - renderPlayer::kFirstBranch) / renderPlayer::kPerBranch;
            chains_[renderChain::job(branch)].asleep = false;
        }
        return;
    }
    case Kind::play:
        for (std::size_t i = 0; i < players_.size(); ++i)
            if (c.mask & (std::uint64_t(1) << i)) {
                players_[i].playing = true;
                players_[i].startFrame = blockFrame;
            }
        return;
    case Kind::stopPlayer:
        if (c.player < players_.size()) {
            releaseAll(players_[c.player], reports);
            players_[c.player].playing = false;
        }
        return;
    case Kind::playerVolume:
        if (c.player < players_.size())
            players_[c.player].volume = c.value;
        return;
    case Kind::chain:
        if (c.chain < chains_.size()) {
            Chain& chain = chains_[c.chain];
            chain.params = c.params;
            chain.compressor.setParams(c.params.compressor);
            chain.limiter.setParams(c.params.limiter);
        }
        return;
    case Kind::eq: {
        RenderReport report;
        report.kind = RenderReport::Kind::retireEQ;
        if (c.chain < chains_.size()) {
            report.eq = chains_[c.chain].eq.release();
            chains_[c.chain].eq.reset(c.eq);
        } else {
            report.eq = c.eq;
        }
        reports.push(report);
        return;
    }
    case Kind::matrix: {
        RenderReport report;
        report.kind = RenderReport::Kind::retireMatrix;
        report.matrix = matrix_.release();
        matrix_.reset(c.matrix);
        reports.push(report);
        return;
    }
    case Kind::keepAwake:
        keepAwakeVolume_ = c.value;
        return;
    }
}

// Render thread: no allocation, no locks, no logging.
ORVANE_RENDER_VECTORS void RenderGraph::renderPlayer(Player& p, std::uint8_t index, float* left, float* right,
                                                     std::uint32_t frames, std::int64_t blockFrame,
                                                     SpscRing<RenderReport>& reports)
{
    if (!p.playing || p.used == 0)
        return;
    const std::int64_t t0 = blockFrame - p.startFrame;
    const std::int64_t t1 = t0 + frames;
    std::size_t i = 0;
    while (i < p.used) {
        Slot& s = p.entries[i];
        const std::int64_t length = s.buffer->frameLength();
        const std::int64_t from = std::max(s.at, t0);
        const std::int64_t to = std::min(s.at + length, t1);
        if (to > from && s.buffer->channelCount() > 0) {
            const float* l = s.buffer->channel(0).data() + (from - s.at);
            const float* r = s.buffer->channel(s.buffer->channelCount() > 1 ? 1 : 0).data() + (from - s.at);
            float* dl = left + (from - t0);
            float* dr = right + (from - t0);
            addScaledApart(dl, l, std::uint32_t(to - from), p.volume);
            addScaledApart(dr, r, std::uint32_t(to - from), p.volume);
        }
        if (s.at + length <= t1) {
            RenderReport report;
            report.player = index;
            report.seq = s.seq;
            report.token = s.token;
            if (s.notify) {
                report.kind = RenderReport::Kind::completed;
                reports.push(report);
                ++completions_;
            }
            report.kind = RenderReport::Kind::released;
            reports.push(report);
            p.entries[i] = p.entries[--p.used];
            continue;
        }
        ++i;
    }
}

// Render thread: no allocation, no locks, no logging.
// Whether the run's block is silence (+0.0 throughout) into a chain that would give it back
// unchanged and stay as it is: the EQ's memory, the compressor (when switched in) and the limiter
// at rest, no keep-awake noise, and every gain and switch volume +0 or more (+0.0 times any of
// them is +0.0; a NaN is none of them). A -0.0 sample is sound here: a gain would turn it to +0.0.
bool RenderGraph::restsOnSilence(const ChainRun& run, std::uint32_t frames) const
{
    const Chain& c = *run.chain;
    const ChainParams& p = c.params;
    const bool gainsKeepSilence = p.inputGain >= 0.0f && p.eqWet >= 0.0f && p.eqDry >= 0.0f &&
        p.compressorWet >= 0.0f && p.compressorDry >= 0.0f && p.outputGain >= 0.0f;
    if (!gainsKeepSilence || !c.limiter.atRest() || (p.compressorWet != 0.0f && !c.compressor.atRest()) ||
        (run.noise && keepAwakeVolume_ != 0.0f) || !c.eq->memoryAtRest())
        return false;
    return block::silent(run.left, run.right, frames);
}

// Render thread: no allocation, no locks, no logging.
ORVANE_RENDER_VECTORS void RenderGraph::runChains(std::span<const ChainRun> runs, std::uint32_t frames)
{
    auto scale = [frames](float* left, float* right, float gain) {
        if (gain != 1.0f)
            block::scale(left, right, frames, gain);
    };
    // A bypass switch is wet × effect + dry × source; one of the two volumes is 0.
    auto keepDry = [frames](const ChainRun& run, float wet, float dry) {
        if (wet != 0.0f && dry != 0.0f) {
            std::memcpy(run.dry, run.left, frames * sizeof(float));
            std::memcpy(run.dry + kBlockFrames, run.right, frames * sizeof(float));
        }
    };
    auto mixDry = [frames](const ChainRun& run, float wet, float dry) {
        const bool mix = dry != 0.0f;
        if (wet == 1.0f && !mix)
            return;
        if (mix) {
            block::mix(run.left, run.dry, frames, wet, dry);
            block::mix(run.right, run.dry + kBlockFrames, frames, wet, dry);
        } else {
            block::mix(run.left, frames, wet);
            block::mix(run.right, frames, wet);
        }
    };

    // A chain at rest given silence gives the same silence and stays at rest: it is passed by.
    bool passed[kMaxBranches + 1];
    for (std::size_t r = 0; r < runs.size(); ++r)
        passed[r] = restsOnSilence(runs[r], frames);

    // Input gain and the EQ's switch; the EQs that run go together.
    EQFilter* filters[kMaxBranches + 1];
    float* channels[2 * (kMaxBranches + 1)];
    std::size_t eqs = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (passed[r])
            continue;
        const ChainRun& run = runs[r];
        const ChainParams& p = run.chain->params;
        scale(run.left, run.right, p.inputGain);
        if (p.eqWet == 0.0f) {
            scale(run.left, run.right, p.eqDry);
            continue;
        }
        keepDry(run, p.eqWet, p.eqDry);
        float* pair[2] = {run.left, run.right};
        if (run.chain->eq->channelCount() != 2 || eqs == std::size(filters)) {
            run.chain->eq->process(pair, frames);
            continue;
        }
        filters[eqs] = run.chain->eq.get();
        channels[2 * eqs] = run.left;
        channels[2 * eqs + 1] = run.right;
        ++eqs;
    }
    EQFilter::processTogether(std::span(filters, eqs), std::span(channels, 2 * eqs), frames);

    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (passed[r])
            continue;
        const ChainRun& run = runs[r];
        Chain& c = *run.chain;
        const ChainParams& p = c.params;
        if (p.eqWet != 0.0f)
            mixDry(run, p.eqWet, p.eqDry);
        // Silence into dynamics at rest comes out as the same silence and leaves them at rest
        // (a zone's idle program, the master chain while only zone jobs play).
        const bool restingSilence = c.limiter.atRest() && (p.compressorWet == 0.0f || c.compressor.atRest()) &&
            block::peak(run.left, run.right, frames) == 0.0f;
        if (p.compressorWet == 0.0f) {
            scale(run.left, run.right, p.compressorDry);
        } else {
            keepDry(run, p.compressorWet, p.compressorDry);
            if (!restingSilence)
                c.compressor.process(run.left, run.right, frames);
            mixDry(run, p.compressorWet, p.compressorDry);
        }
        if (!restingSilence)
            c.limiter.process(run.left, run.right, frames);
        if (run.noise && keepAwakeVolume_ != 0.0f)
            run.noise->addTo(run.left, run.right, frames, keepAwakeVolume_);
        scale(run.left, run.right, p.outputGain);
    }
}

// Render thread: no allocation, no locks, no logging.
ORVANE_RENDER_VECTORS void RenderGraph::matrixMix(std::span<const float* const> rows, std::span<float* const> out,
                                                  std::uint32_t frames)
{
    struct Term {
        std::uint16_t row;
        const float* signal;
        float gain;
    };
    Term terms[MatrixGains::kMaxPoints];
    for (std::size_t column = 0; column < out.size(); ++column) {
        // The crosspoints onto this column in row order (points of one row in list order):
        // the order the sum has always been taken in.
        std::size_t n = 0;
        for (std::size_t k = 0; k < matrix_->count; ++k) {
            const auto& point = matrix_->points[k];
            if (point.column != column || point.row >= rows.size() || point.gain == 0.0f)
                continue;
            std::size_t at = n++;
            for (; at > 0 && terms[at - 1].row > point.row; --at)
                terms[at] = terms[at - 1];
            terms[at] = Term{point.row, rows[point.row], point.gain};
        }
        float* __restrict to = out[column];
        if (n == 0) {
            std::memset(to, 0, frames * sizeof(float));
            continue;
        }
        // One pass: each output sample is 0 + the terms in turn, as adding them one pass at a
        // time onto a zeroed channel gave.
        std::uint32_t i = 0;
        for (; i + block::kGroup <= frames; i += block::kGroup) {
            float sum[block::kGroup] = {};
            for (std::size_t t = 0; t < n; ++t) {
                const float* __restrict from = terms[t].signal + i;
                const float gain = terms[t].gain;
                for (std::size_t j = 0; j < block::kGroup; ++j)
                    sum[j] += from[j] * gain;
            }
            for (std::size_t j = 0; j < block::kGroup; ++j)
                to[i + j] = sum[j];
        }
        for (; i < frames; ++i) {
            float sum = 0;
            for (std::size_t t = 0; t < n; ++t)
                sum += terms[t].signal[i] * terms[t].gain;
            to[i] = sum;
        }
    }
}

// Render thread: no allocation, no locks, no logging.
ORVANE_RENDER_VECTORS void RenderGraph::process(std::span<float* const> out, std::uint32_t frames,
                                                std::int64_t blockFrame, KeepAwakeNoise& noise,
                                                SpscRing<RenderReport>& reports, SpscRing<float>* tap)
{
    const std::size_t bytes = frames * sizeof(float);
    std::memset(programL_, 0, bytes);
    std::memset(programR_, 0, bytes);
    renderPlayer(players_[renderPlayer::programChime], renderPlayer::programChime, programL_, programR_, frames,
                 blockFrame, reports);
    renderPlayer(players_[renderPlayer::programVoice], renderPlayer::programVoice, programL_, programR_, frames,
                 blockFrame, reports);

    // Live voices join the program ahead of the master chain.
    if (live_)
        live_->mix(programL_, programR_, frames);

    // The master chain and the zone jobs' chains do not depend on each other: they run as one
    // batch, then the zone chains as another.
    ChainRun runs[kMaxBranches + 1];
    std::size_t runCount = 0;
    auto dryOf = [&](std::size_t run) { return dryScratch_ + 2 * std::size_t(kBlockFrames) * run; };
    runs[runCount] = ChainRun{&chains_[renderChain::master], programL_, programR_, dryOf(runCount), &noise};
    ++runCount;
    auto jobL = [&](std::uint32_t b) { return branchScratch_ + 4 * std::size_t(kBlockFrames) * b; };
    auto jobR = [&](std::uint32_t b) { return jobL(b) + kBlockFrames; };
    auto inputL = [&](std::uint32_t b) { return jobL(b) + 2 * kBlockFrames; };
    auto inputR = [&](std::uint32_t b) { return jobL(b) + 3 * kBlockFrames; };
    for (std::uint32_t b = 0; b < branches_; ++b) {
        // The branch's chime first; the program joins it once the master chain has run.
        std::memset(inputL(b), 0, bytes);
        std::memset(inputR(b), 0, bytes);
        renderPlayer(players_[renderPlayer::branchChime(b)], renderPlayer::branchChime(b), inputL(b), inputR(b), frames,
                     blockFrame, reports);
        Chain& job = chains_[renderChain::job(b)];
        if (job.asleep)
            continue;
        std::memset(jobL(b), 0, bytes);
        std::memset(jobR(b), 0, bytes);
        renderPlayer(players_[renderPlayer::jobChime(b)], renderPlayer::jobChime(b), jobL(b), jobR(b), frames,
                     blockFrame, reports);
        renderPlayer(players_[renderPlayer::jobVoice(b)], renderPlayer::jobVoice(b), jobL(b), jobR(b), frames,
                     blockFrame, reports);
        runs[runCount] = ChainRun{&job, jobL(b), jobR(b), dryOf(runCount), nullptr};
        ++runCount;
    }
    runChains(std::span(runs, runCount), frames);

    const float* tapL = programL_;
    const float* tapR = programR_;
    if (branches_ == 0) {
        for (float* channel : out)
            std::memset(channel, 0, bytes);
        if (out.size() > 0)
            std::memcpy(out[0], programL_, bytes);
        if (out.size() > 1)
            std::memcpy(out[1], programR_, bytes);
    } else {
        // programMix: the program and every zone job, for the tap and the matrix's last bus.
        std::memcpy(copyL_, programL_, bytes);
        std::memcpy(copyR_, programR_, bytes);
        runCount = 0;
        for (std::uint32_t b = 0; b < branches_; ++b) {
            float* inL = inputL(b);
            float* inR = inputR(b);
            Chain& job = chains_[renderChain::job(b)];
            if (job.asleep) {
                block::add(inL, programL_, frames);
                block::add(inR, programR_, frames);
            } else {
                const float* jL = jobL(b);
                const float* jR = jobR(b);
                joinJob(inL, copyL_, programL_, jL, frames);
                joinJob(inR, copyR_, programR_, jR, frames);
                // Idle and decayed below -140 dBFS: skipped until a player gets a buffer. The
                // level is looked at only once both players are idle.
                if (players_[renderPlayer::jobChime(b)].used == 0 && players_[renderPlayer::jobVoice(b)].used == 0 &&
                    block::peak(jL, jR, frames) < 1e-7f) {
                    job.asleep = true;
                    job.eq->reset();
                    job.compressor.reset();
                    job.limiter.reset();
                }
            }
            runs[runCount] = ChainRun{&chains_[renderChain::zone(b)], inL, inR, dryOf(runCount), nullptr};
            ++runCount;
        }
        runChains(std::span(runs, runCount), frames);
        // The matrix's rows: each zone's left and right, then the program mix's.
        const float* rows[2 * kMaxBranches + 2];
        for (std::uint32_t b = 0; b < branches_; ++b) {
            rows[2 * b] = inputL(b);
            rows[2 * b + 1] = inputR(b);
        }
        rows[2 * branches_] = copyL_;
        rows[2 * branches_ + 1] = copyR_;
        matrixMix(std::span(rows, 2 * branches_ + 2), out, frames);
        tapL = copyL_;
        tapR = copyR_;
    }

    tapSound_ = block::peak(tapL, tapR, frames) > kTapSilence;
    if (tap) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            tapFrames_[2 * i] = tapL[i];
            tapFrames_[2 * i + 1] = tapR[i];
        }
        if (tap->space() >= 2 * std::size_t(frames))
            tap->write(tapFrames_, 2 * std::size_t(frames));
    }
}

} // namespace orvane

#undef ORVANE_RENDER_VECTORS
