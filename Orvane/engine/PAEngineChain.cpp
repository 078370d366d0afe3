// The sound chain of the master path and the meter.

#include "Orvane/audio/EQFilter.h"
#include "Orvane/base/BiquadMath.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/engine/RenderGraph.h"
#include "Orvane/engine/Renderer.h"
#include "Orvane/model/sound/EqResponse.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Turns a ProcessingChain and the engine's switches into node settings, and those settings into
// what the renderer plays. applyChain first writes the nodes in master_, then sendChain and sendEQ
// read them back, so a field must be stored before its send. Levels and dynamics travel as plain
// values, while an EQ travels as a newly built EQFilter. configureGraph fills a RenderGraph
// through the same helpers, so a graph set up directly and one updated by commands get the same
// settings.
float gainOf(double db)
{
    // A value that is not finite, minus infinity included, gives unity, so no NaN gets into the
    // gain products. Otherwise -6 dB gives about 0.501 and 6 dB about 1.995.
    return std::isfinite(db) ? float(std::pow(10.0, db / 20.0)) : 1.0f;
}

// A band the filter can leave out: switched off, or a bell or shelf at 0 dB (exactly flat).
bool passesUnchanged(const PAEngine::EQBandSetting& band)
{
    if (band.bypass)
        return true;
    using Kind = ProcessingChain::EQBand::Kind;
    // Kinds outside these three, such as a high-pass, shape the sound even at 0 dB, so only their
    // bypass switch can leave them out.
    const bool gainKind = band.kind == Kind::parametric || band.kind == Kind::lowShelf || band.kind == Kind::highShelf;
    return gainKind && band.gainDB == 0.0;
}

} // namespace

std::unique_ptr<EQFilter> PAEngine::filterOf(const EQNode& node, std::uint32_t channels)
{
    std::vector<ProcessingChain::EQBand> bands;
    for (const auto& setting : node.bands) {
        // Skipped bands close up, so an index in the filter need not match the index in the node.
        if (passesUnchanged(setting))
            continue;
        ProcessingChain::EQBand band;
        band.kind = setting.kind;
        band.frequency = setting.frequency;
        band.gainDB = setting.gainDB;
        band.q = setting.q;
        bands.push_back(band);
    }
    auto filter = std::make_unique<EQFilter>(channels, 48000);
    // The filter is built even when no band is left, because the global gain still has to act;
    // muting a notch bank relies on this.
    filter->setBands(bands, node.globalGainDB, false);
    return filter;
}

CompressorParams PAEngine::compressorParams(const ProcessingChain& chain, bool music)
{
    // Music gets a higher threshold and more headroom, within the unit's ranges.
    double threshold = chain.compressor.thresholdDB;
    double headroom = chain.compressor.headroomDB;
    if (music) {
        // The caps hold after the shift: a threshold of -20 becomes -12, while 15 stops at 20
        // instead of reaching 23.
        threshold = std::min(threshold + 8, 20.0);
        headroom = std::min(headroom + 6, 40.0);
    }
    return CompressorParams{float(threshold), float(headroom), float(chain.compressor.attackSeconds),
                            float(chain.compressor.releaseSeconds), float(chain.compressor.makeupGainDB)};
}

void PAEngine::setBands(EQNode& node, const std::vector<ProcessingChain::EQBand>& bands, bool forceBypass)
{
    // The node keeps its size: with 10 node bands and 12 chain bands, the last two chain bands are
    // not used.
    const std::size_t count = std::min(node.bands.size(), bands.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto& band = bands[i];
        auto& setting = node.bands[i];
        setting.kind = band.kind;
        setting.frequency = float(band.frequency);
        setting.gainDB = float(band.gainDB);
        setting.q = band.q;
        setting.bandwidthOctaves = float(biquad::parametricBandwidthOctaves(band.q));
        // Either switch is enough to bypass the band; forceBypass cannot turn a bypassed band on.
        setting.bypass = band.bypass || forceBypass;
    }
}

void PAEngine::setChain(const ProcessingChain& chain)
{
    // Stored before the signal, so listeners see the new chain, and kept because the A/B and music
    // switches apply chain_ again later.
    chain_ = chain;
    emit chainChanged();
    applyChain(chain_);
}

void PAEngine::setAbBypass(bool bypass)
{
    abBypass_ = bypass;
    emit abBypassChanged();
    applyChain(chain_);
}

void PAEngine::setMusicPlaying(bool music)
{
    if (music == musicPlaying_)
        return;
    musicPlaying_ = music;
    emit musicPlayingChanged();
    applyChain(chain_);
}

void PAEngine::setReferenceLevel(bool on)
{
    if (on == master_.referenceLevel)
        return;
    // Only the parameters are sent. They take the EQ out through its wet and dry levels, so its
    // filter can stay where it is and no sendEQ is needed when this goes on or off.
    master_.referenceLevel = on;
    sendChain(renderChain::master);
}

void PAEngine::setKeepAwakeVolume(float volume)
{
    // Kept in master_ as well as sent, because configureGraph reads it when it sets up a graph.
    master_.keepAwakeVolume = volume;
    RenderCommand command;
    command.kind = RenderCommand::Kind::keepAwake;
    command.value = volume;
    renderer_->send(command);
}

void PAEngine::applyChain(const ProcessingChain& chain)
{
    // 1-2. The fixed +6 dB stage, and the level on the mixer: the net master level is
    // masterGainDB, capped at +6 dB, without a lower bound.
    master_.masterGainDB = 6;
    // The mixer takes back the fixed 6 dB: for 0 dB it is about 0.501, which times 1.995 gives
    // unity. A request of 10 dB is capped to 6, so the mixer is at 1.0 and the net level is +6 dB.
    master_.mixerVolume = float(std::pow(10.0, (std::min(chain.masterGainDB, 6.0) - 6.0) / 20.0));
    // 3-4. The EQ behind its bypass switch; node bands past the chain's keep what they had.
    master_.eqBypass.set(chain.eqBypass || abBypass_);
    master_.eq.globalGainDB = float(chain.eqGlobalGainDB);
    setBands(master_.eq, chain.eqBands, false);
    // 5-6. The compressor behind its switch; its parameters are set either way.
    master_.compressorBypass.set(chain.compressor.enabled ? abBypass_ : true);
    master_.compressor = compressorParams(chain, musicPlaying_);
    // 7.
    applyMicEQ(chain.micEQ);
    // 8. The limiter, always the same.
    master_.limiter = LimiterParams{0.002f, 0.05f, 0.0f};
    // 9. The ceiling is a fixed gain after the limiter.
    master_.trimBandBypassed = true;
    // This becomes the chain's output gain: a ceiling of -1 dB scales the limited signal by about
    // 0.891.
    master_.trimGainDB = float(chain.limiterCeilingDB);
    sendChain(renderChain::master);
    sendEQ(renderChain::master);
    // 10.
    applyZoneSounds();
}

namespace {

ChainParams paramsOf(float inputGain, const PAEngine::CrossfadeBypass* eqBypass, const CompressorParams& compressor,
                     const PAEngine::CrossfadeBypass& compressorBypass, const LimiterParams& limiter, float outputDB)
{
    ChainParams params;
    params.inputGain = inputGain;
    // Zone and job chains pass null here and keep the wet and dry levels that ChainParams starts
    // with.
    if (eqBypass) {
        params.eqWet = eqBypass->wet;
        params.eqDry = eqBypass->dry;
    }
    params.compressorWet = compressorBypass.wet;
    params.compressorDry = compressorBypass.dry;
    params.compressor = compressor;
    params.limiter = limiter;
    params.outputGain = gainOf(outputDB);
    return params;
}

} // namespace

// The render-side settings of one chain, from the node settings.
static ChainParams chainParamsFor(const PAEngine::MasterChain& master,
                                  const std::vector<PAEngine::ZoneBranch>& branches, std::uint8_t chain)
{
    if (chain == renderChain::master && master.referenceLevel) {
        // Unity from the players to the output: no level, EQ, compression or ceiling; the
        // limiter stays as the speakers' guard.
        PAEngine::CrossfadeBypass bypassed;
        // A local switch stands in for both stages, so the switches in master_ keep their state
        // for when the reference level goes off.
        bypassed.set(true);
        return paramsOf(1.0f, &bypassed, master.compressor, bypassed, master.limiter, 0.0f);
    }
    if (chain == renderChain::master)
        return paramsOf(master.mixerVolume * gainOf(master.masterGainDB), &master.eqBypass, master.compressor,
                        master.compressorBypass, master.limiter, master.trimGainDB);
    // Two chains share a branch: 1 and 2 give branch 0, 3 and 4 give branch 1. The zone test below
    // tells the pair apart, and at() throws for a branch that does not exist.
    const std::size_t branch = (chain - 1) / 2;
    const auto& b = branches.at(branch);
    if (chain == renderChain::zone(std::uint32_t(branch)))
        return paramsOf(1.0f, nullptr, b.compressor, b.compressorBypass, b.limiter, b.ceilingGainDB);
    // A job chain has its own level stage like the master, where a zone chain enters at unity.
    return paramsOf(b.jobMixVolume * gainOf(b.jobMasterGainDB), nullptr, b.jobCompressor, b.jobCompressorBypass,
                    b.jobLimiter, b.jobTrimGainDB);
}

static const PAEngine::EQNode& eqNodeFor(const PAEngine::MasterChain& master,
                                         const std::vector<PAEngine::ZoneBranch>& branches, std::uint8_t chain)
{
    if (chain == renderChain::master)
        return master.eq;
    // Must stay the same mapping as in chainParamsFor, or a chain would get its levels from one
    // branch and its EQ from another.
    const std::size_t branch = (chain - 1) / 2;
    return chain == renderChain::zone(std::uint32_t(branch)) ? branches.at(branch).eq : branches.at(branch).jobEQ;
}

void PAEngine::sendChain(std::uint8_t chain)
{
    RenderCommand command;
    command.kind = RenderCommand::Kind::chain;
    command.chain = chain;
    command.params = chainParamsFor(master_, branches_, chain);
    renderer_->send(command);
}

void PAEngine::sendEQ(std::uint8_t chain)
{
    RenderCommand command;
    command.kind = RenderCommand::Kind::eq;
    command.chain = chain;
    // The command holds a raw pointer, so release() gives up ownership here. Once send accepts the
    // command the filter must not be touched again; if it refuses, the filter still belongs to
    // this method and is deleted.
    command.eq = filterOf(eqNodeFor(master_, branches_, chain)).release();
    if (!renderer_->send(command))
        delete command.eq;
}

void PAEngine::configureGraph(RenderGraph& graph)
{
    // The graph takes each filter as a unique_ptr, so no hand-over through a command is involved.
    graph.setChain(renderChain::master, chainParamsFor(master_, branches_, renderChain::master), filterOf(master_.eq));
    for (std::size_t b = 0; b < branches_.size(); ++b) {
        const auto zone = renderChain::zone(std::uint32_t(b));
        const auto job = renderChain::job(std::uint32_t(b));
        graph.setChain(zone, chainParamsFor(master_, branches_, zone), filterOf(branches_[b].eq));
        graph.setChain(job, chainParamsFor(master_, branches_, job), filterOf(branches_[b].jobEQ));
    }
    graph.setKeepAwakeVolume(master_.keepAwakeVolume);
}

float PAEngine::compressionAmount()
{
    // With the compressor out of the path the meter reads zero, whatever value compression_ last
    // held.
    if (!chain_.compressor.enabled || abBypass_)
        return 0;
    // Pending reports are taken in before compression_ is read. The sign is then dropped, so -4
    // reads as 4.
    drainRenderReports();
    return std::fabs(compression_);
}

std::function<double(double)> PAEngine::livePathGain() const
{
    // The returned function holds its own copy of the chain, so later changes to chain_ do not
    // alter it and it does not depend on the engine's lifetime. An EQ response of 2 dB, a master
    // gain of 3 and a makeup of 4 give 9 dB.
    const ProcessingChain chain = chain_;
    const double makeup = chain.compressor.enabled ? chain.compressor.makeupGainDB : 0.0;
    // The feedback guard's own response joins here once live talk has its guards.
    return [chain, makeup](double frequency) {
        return eqResponseDB(chain.eqBands, chain.eqGlobalGainDB, chain.eqBypass, frequency) + chain.masterGainDB +
            makeup;
    };
}

} // namespace orvane
