#include "Orvane/engine/RenderGraph.h"

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/EQFilter.h"
#include "Orvane/engine/LivePath.h"
#include "Orvane/engine/SpscRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

RenderGraph::RenderGraph(std::uint64_t epoch, std::uint32_t branches, std::uint32_t outputChannels)
    : epoch_(epoch),
      branches_(std::min(branches, kMaxBranches)),
      outputChannels_(std::max<std::uint32_t>(outputChannels, 2)),
      players_(renderPlayer::kFirstBranch + renderPlayer::kPerBranch * branches_),
      chains_(1 + 2 * branches_),
      matrix_(std::make_unique<MatrixGains>()),
      scratch_(std::size_t(kBlockFrames) * 12)
{
    float* p = scratch_.data();
    for (float** s : {&programL_, &programR_, &copyL_, &copyR_, &jobL_, &jobR_, &inputL_, &inputR_, &dryL_, &dryR_}) {
        *s = p;
        p += kBlockFrames;
    }
    tapFrames_ = p; // two blocks: interleaved stereo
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
void RenderGraph::renderPlayer(Player& p, std::uint8_t index, float* left, float* right, std::uint32_t frames,
                               std::int64_t blockFrame, SpscRing<RenderReport>& reports)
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
            const float v = p.volume;
            for (std::int64_t k = 0; k < to - from; ++k) {
                dl[k] += l[k] * v;
                dr[k] += r[k] * v;
            }
        }
        if (s.at + length <= t1) {
            RenderReport report;
            report.player = index;
            report.seq = s.seq;
            report.token = s.token;
            if (s.notify) {
                report.kind = RenderReport::Kind::completed;
                reports.push(report);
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
void RenderGraph::runChain(Chain& c, float* left, float* right, std::uint32_t frames, KeepAwakeNoise* noise)
{
    const ChainParams& p = c.params;
    if (p.inputGain != 1.0f)
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] *= p.inputGain;
            right[i] *= p.inputGain;
        }
    // A bypass switch is wet × effect + dry × source; one of the two volumes is 0.
    auto bypassed = [&](float wet, float dry, auto&& effect) {
        if (wet == 0.0f) {
            if (dry != 1.0f)
                for (std::uint32_t i = 0; i < frames; ++i) {
                    left[i] *= dry;
                    right[i] *= dry;
                }
            return;
        }
        const bool mix = dry != 0.0f;
        if (mix) {
            std::memcpy(dryL_, left, frames * sizeof(float));
            std::memcpy(dryR_, right, frames * sizeof(float));
        }
        effect();
        for (std::uint32_t i = 0; i < frames && (wet != 1.0f || mix); ++i) {
            left[i] = left[i] * wet + (mix ? dryL_[i] * dry : 0.0f);
            right[i] = right[i] * wet + (mix ? dryR_[i] * dry : 0.0f);
        }
    };
    float* const channels[2] = {left, right};
    bypassed(p.eqWet, p.eqDry, [&] { c.eq->process(channels, frames); });
    bypassed(p.compressorWet, p.compressorDry, [&] { c.compressor.process(left, right, frames); });
    c.limiter.process(left, right, frames);
    if (noise && keepAwakeVolume_ != 0.0f)
        noise->addTo(left, right, frames, keepAwakeVolume_);
    if (p.outputGain != 1.0f)
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] *= p.outputGain;
            right[i] *= p.outputGain;
        }
}

// Render thread: no allocation, no locks, no logging.
void RenderGraph::matrixAdd(std::uint32_t row, const float* signal, std::span<float* const> out, std::uint32_t frames)
{
    for (std::size_t k = 0; k < matrix_->count; ++k) {
        const auto& point = matrix_->points[k];
        if (point.row != row || point.column >= out.size() || point.gain == 0.0f)
            continue;
        float* dst = out[point.column];
        for (std::uint32_t i = 0; i < frames; ++i)
            dst[i] += signal[i] * point.gain;
    }
}

// Render thread: no allocation, no locks, no logging.
void RenderGraph::process(std::span<float* const> out, std::uint32_t frames, std::int64_t blockFrame,
                          KeepAwakeNoise& noise, SpscRing<RenderReport>& reports, SpscRing<float>* tap)
{
    std::memset(programL_, 0, frames * sizeof(float));
    std::memset(programR_, 0, frames * sizeof(float));
    renderPlayer(players_[renderPlayer::programChime], renderPlayer::programChime, programL_, programR_, frames,
                 blockFrame, reports);
    renderPlayer(players_[renderPlayer::programVoice], renderPlayer::programVoice, programL_, programR_, frames,
                 blockFrame, reports);
    if (live_)
        live_->mix(programL_, programR_, frames);
    runChain(chains_[renderChain::master], programL_, programR_, frames, &noise);

    for (float* channel : out)
        std::memset(channel, 0, frames * sizeof(float));

    const float* tapL = programL_;
    const float* tapR = programR_;
    if (branches_ == 0) {
        if (out.size() > 0)
            std::memcpy(out[0], programL_, frames * sizeof(float));
        if (out.size() > 1)
            std::memcpy(out[1], programR_, frames * sizeof(float));
    } else {
        // programMix: the program and every zone job, for the tap and the matrix's last bus.
        std::memcpy(copyL_, programL_, frames * sizeof(float));
        std::memcpy(copyR_, programR_, frames * sizeof(float));
        for (std::uint32_t b = 0; b < branches_; ++b) {
            std::memcpy(inputL_, programL_, frames * sizeof(float));
            std::memcpy(inputR_, programR_, frames * sizeof(float));
            renderPlayer(players_[renderPlayer::branchChime(b)], renderPlayer::branchChime(b), inputL_, inputR_, frames,
                         blockFrame, reports);

            Chain& job = chains_[renderChain::job(b)];
            Player& jobChime = players_[renderPlayer::jobChime(b)];
            Player& jobVoice = players_[renderPlayer::jobVoice(b)];
            if (!job.asleep) {
                std::memset(jobL_, 0, frames * sizeof(float));
                std::memset(jobR_, 0, frames * sizeof(float));
                renderPlayer(jobChime, renderPlayer::jobChime(b), jobL_, jobR_, frames, blockFrame, reports);
                renderPlayer(jobVoice, renderPlayer::jobVoice(b), jobL_, jobR_, frames, blockFrame, reports);
                runChain(job, jobL_, jobR_, frames, nullptr);
                float peak = 0;
                for (std::uint32_t i = 0; i < frames; ++i) {
                    inputL_[i] += jobL_[i];
                    inputR_[i] += jobR_[i];
                    copyL_[i] += jobL_[i];
                    copyR_[i] += jobR_[i];
                    peak = std::max(peak, std::max(std::fabs(jobL_[i]), std::fabs(jobR_[i])));
                }
                // Idle and decayed below -140 dBFS: skipped until a player gets a buffer.
                if (jobChime.used == 0 && jobVoice.used == 0 && peak < 1e-7f) {
                    job.asleep = true;
                    job.eq->reset();
                    job.compressor.reset();
                    job.limiter.reset();
                }
            }
            runChain(chains_[renderChain::zone(b)], inputL_, inputR_, frames, nullptr);
            matrixAdd(2 * b, inputL_, out, frames);
            matrixAdd(2 * b + 1, inputR_, out, frames);
        }
        matrixAdd(2 * branches_, copyL_, out, frames);
        matrixAdd(2 * branches_ + 1, copyR_, out, frames);
        tapL = copyL_;
        tapR = copyR_;
    }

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
