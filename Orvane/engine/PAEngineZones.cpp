// Zones: the output side of the graph, the channel map, the matrix, zone sounds and the
// zone branches' job chains.

#include "Orvane/engine/MatrixGains.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/engine/RenderGraph.h"
#include "Orvane/engine/Renderer.h"
#include "Orvane/model/zones/ZoneRoute.h"
#include "Orvane/platform/AudioOutputStream.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvane {

// Builds the output graph, either plain two-channel or with one branch per zone and a matrix, and
// keeps routing and levels matched to it. A new zone list enters at setAllZones and leads either
// to new gains or to a rebuilt graph. buildZoneGraph sets branches_ and matrix_ together, and the
// presence of matrix_ then decides whether applyChannelMap routes through gains or through the
// device's channel map. Sounds and job chains are sent after the new graph is installed.
void PAEngine::connectGraph()
{
    // The program path is wired once per graph; the output side decides the graph's shape.
    buildZoneGraph();
}

void PAEngine::buildZoneGraph()
{
    const std::size_t zones = allZones_ ? allZones_->size() : 0;
    // More zones than a graph carries: as if the matrix could not be had, no zones.
    const bool matrixMode = options_.matrixAvailable && zones > 0 && zones <= RenderGraph::kMaxBranches &&
        std::uint32_t(matrixOutputChannels()) <= AudioOutputStream::kMaxChannels;
    // Outside matrix mode there are no branches, so the loops over them do nothing and the graph
    // has two outputs.
    branches_.assign(matrixMode ? zones : 0, ZoneBranch{});
    matrix_.reset();
    const std::uint32_t outputs = matrixMode ? std::uint32_t(matrixOutputChannels()) : 2;
    auto graph = std::make_unique<RenderGraph>(renderer_->nextEpoch(), std::uint32_t(branches_.size()), outputs);
    configureGraph(*graph);
    renderer_->install(std::move(graph));
    if (output_)
        output_->setSourceChannels(outputs);
    // Still without gains: applyMatrixGains fills it and sends the crosspoints.
    if (matrixMode)
        matrix_ = Matrix{};
    // The earlier choice of zones goes with the old graph; until a new one is set, routing falls
    // back to allZones_.
    routedZones_.reset();
    applyZoneSounds();
}

void PAEngine::setAllZones(std::optional<std::vector<ZoneChannels>> zones)
{
    // The old list is kept aside so that setZones can tell a real change from the same list set
    // again.
    auto former = std::move(allZones_);
    allZones_ = std::move(zones);
    setZones(former);
}

void PAEngine::setZones(const std::optional<std::vector<ZoneChannels>>& former)
{
    if (former == allZones_)
        return;
    const std::size_t n = allZones_ ? allZones_->size() : 0;
    // With the matrix in place and the zone count unchanged, the branches still fit and only the
    // routing is renewed. Any other change needs a new graph.
    if (branches_.size() == n && matrix_) {
        applyChannelMap();
        return;
    }
    restartAfterZoneChange();
}

// Without a pinned device only the graph is replaced. With one, playback is stopped first, and a
// running stream is halted around the rebuild because the source channel count may change.
void PAEngine::restartAfterZoneChange()
{
    if (!pinnedDeviceUID_) {
        buildZoneGraph();
        return;
    }
    stop();
    if (output_ && output_->isRunning()) {
        stopStream();
        buildZoneGraph();
        if (auto started = startStream(); !started)
            say(fmt::format("Engine restart after a zone change failed: {}",
                            CoreAudioError::status(started.error(), "start output").errorDescription()));
        // Taken from the output itself, so a failed start is shown as not running.
        setRunning(output_->isRunning());
        applyChannelMap();
    } else {
        buildZoneGraph();
    }
}

void PAEngine::setChannelMap(std::vector<int> map)
{
    // applyChannelMap reads this map only when no zones are set.
    channelMap_ = std::move(map);
    emit channelMapChanged();
}

// Zone channels count from 0, so the highest needs one more output: a device with 4 outputs and a
// zone on channel 7 give 8. The result is at least 2.
int PAEngine::matrixOutputChannels() const
{
    std::int64_t highest = -1;
    if (allZones_)
        for (const auto& zone : *allZones_)
            for (const auto channel : zone)
                highest = std::max(highest, channel);
    return int(std::max<std::int64_t>({deviceOutputChannels_, highest + 1, 2}));
}

void PAEngine::applyChannelMap()
{
    // In matrix mode the gains already place each zone on its outputs, so the device map must pass
    // channels straight through. The gains are sent even when there is no device yet.
    if (matrix_) {
        applyMatrixGains();
        if (!output_ || output_->deviceUID().empty())
            return;
        std::vector<std::int32_t> identity(static_cast<std::size_t>(matrixOutputChannels()));
        for (std::size_t i = 0; i < identity.size(); ++i)
            identity[i] = std::int32_t(i);
        outputChannelMap_ = identity;
        (void)output_->setChannelMap(identity);
        return;
    }
    if (!output_ || !pinnedDeviceUID_)
        return;
    auto device = AudioDevice::find(hardware_, *pinnedDeviceUID_);
    if (!device)
        return;
    const std::int64_t outs = device->outputChannels;
    // The routed zones take precedence over the full list, and channelMap_ serves only when
    // neither exists.
    const auto& zones = routedZones_ ? routedZones_ : allZones_;
    std::vector<std::int32_t> map;
    if (zones) {
        map = zoneChannelMap(*zones, outs);
    } else {
        // Turns the map round: channelMap_ gives an output for each source, the device wants a
        // source for each output, with -1 for none. {2, 3} on 4 outputs becomes {-1, -1, 0, 1}. If
        // two sources name one output, the later wins; outputs out of range are skipped.
        map.assign(std::size_t(std::max<std::int64_t>(outs, 2)), -1);
        for (std::size_t i = 0; i < channelMap_.size(); ++i) {
            const int c = channelMap_[i];
            if (c >= 0 && std::size_t(c) < map.size())
                map[std::size_t(c)] = std::int32_t(i);
        }
    }
    if (auto set = output_->setChannelMap(map); !set) {
        say(fmt::format("Channel map failed ({}); using outputs 1+2", set.error()));
        return;
    }
    // Reached only on success, so after a failure this still holds the last map the output took.
    outputChannelMap_ = map;
}

// Rebuilds the whole matrix from the zones on each call, so a zone that is no longer routed falls
// back to gain 0.
void PAEngine::applyMatrixGains()
{
    if (!allZones_ || !matrix_)
        return;
    const std::size_t z = allZones_->size();
    const std::size_t outs = std::size_t(matrixOutputChannels());
    // Two rows per zone and two more at the end: 3 zones make 8 rows, with zones on 0 to 5. The
    // last two get no gain here.
    const std::size_t rows = 2 * z + 2;
    Matrix& m = *matrix_;
    m.masterVolume = 1;
    m.inputVolumes.assign(rows, 1.0f);
    m.outputVolumes.assign(outs, 1.0f);
    m.gains.assign(rows, std::vector<float>(outs, 0.0f));
    const auto& zones = routedZones_ ? *routedZones_ : *allZones_;
    for (std::size_t j = 0; j < z; ++j) {
        const auto& list = (*allZones_)[j];
        // Zones are matched by their channel list, so two zones with equal lists are switched
        // together. An empty list has nowhere to play.
        if (list.empty() || std::find(zones.begin(), zones.end(), list) == zones.end())
            continue;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const auto c = list[k];
            // The first channel takes the zone's first row, all further ones share the second:
            // zone 1 on channels 4, 5 and 6 sends row 2 to 4 and row 3 to 5 and 6.
            if (c >= 0 && std::size_t(c) < outs)
                m.gains[k == 0 ? 2 * j : 2 * j + 1][std::size_t(c)] = 1.0f;
        }
    }
    // The render side takes only the crosspoints that pass sound.
    auto gains = std::make_unique<MatrixGains>();
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < outs; ++c) {
            const float g = m.masterVolume * m.inputVolumes[r] * m.outputVolumes[c] * m.gains[r][c];
            // Points beyond kMaxPoints are left out, which keeps the index inside the list.
            if (g != 0.0f && gains->count < MatrixGains::kMaxPoints)
                gains->points[gains->count++] = {std::uint16_t(r), std::uint16_t(c), g};
        }
    RenderCommand command;
    command.kind = RenderCommand::Kind::matrix;
    // The raw pointer goes along with the command. If send refuses it, nobody else has it and it
    // must be deleted here.
    command.matrix = gains.release();
    if (!renderer_->send(command))
        delete command.matrix;
}

// Turns master gain, capped at 6 dB, and limiter ceiling into one linear factor; the product adds
// the decibels. 0 dB with a ceiling of -6 dB gives about 0.5.
float PAEngine::zoneChimeLevel() const
{
    return float(std::pow(10.0f, float(std::min(chain_.masterGainDB, 6.0)) / 20.0f) *
                 std::pow(10.0f, float(chain_.limiterCeilingDB) / 20.0f));
}

// Sets each branch anew from its zone sound. A branch without an entry in zoneSounds_ gets a
// neutral one: level 0, with equaliser, low cut and compressor off.
void PAEngine::applyZoneSounds()
{
    const float ceiling = float(chain_.limiterCeilingDB);
    for (std::size_t i = 0; i < branches_.size(); ++i) {
        ZoneSound fallback;
        fallback.levelDB = 0;
        fallback.eqOn = false;
        fallback.eqGains = std::vector<double>(7, 0.0);
        fallback.lowCut = false;
        fallback.compressorOn = false;
        fallback.compressorThresholdDB = -18;
        const ZoneSound& s = i < zoneSounds_.size() ? zoneSounds_[i] : fallback;
        ZoneBranch& b = branches_[i];
        // The ceiling is subtracted here and added again as ceilingGainDB, so the two gains sum to
        // levelDB: level 0 with a ceiling of -1 gives +1 and -1.
        b.eq.globalGainDB = float(s.levelDB) - ceiling;
        const auto bands =
            ProcessingChain::graphicBands(s.eqGains, s.lowCut ? std::optional<double>(120.0) : std::nullopt);
        setBands(b.eq, bands, !s.eqOn);
        b.compressorBypass.set(!s.compressorOn);
        b.compressor = CompressorParams{float(s.compressorThresholdDB), 8.0f, 0.01f, 0.12f, 0.0f};
        b.limiter = LimiterParams{0.002f, 0.05f, 0.0f};
        b.ceilingGainDB = ceiling;
        b.chimeVolume = zoneChimeLevel();
        // The sends get only the chain's index, so the branch must be filled in before them.
        sendChain(renderChain::zone(std::uint32_t(i)));
        sendEQ(renderChain::zone(std::uint32_t(i)));
        sendPlayerVolume(renderPlayer::branchChime(std::uint32_t(i)), b.chimeVolume);
        bool isMusic = false;
        for (const auto& job : zoneJobs_)
            if (std::find(job.branches.begin(), job.branches.end(), int(i)) != job.branches.end()) {
                // The first job that uses this branch decides; without a job it counts as not
                // music.
                isMusic = job.request.isMusic;
                break;
            }
        configureJobChain(i, isMusic);
    }
}

// Copies the program chain's settings to one branch's job chain; isMusic goes into the choice of
// compressor values. A branch out of range is ignored.
void PAEngine::configureJobChain(std::size_t branch, bool isMusic)
{
    if (branch >= branches_.size())
        return;
    ZoneBranch& b = branches_[branch];
    b.jobMasterGainDB = 6;
    // Together with the fixed 6 dB above this gives the master gain: 0 dB becomes +6 dB and a
    // volume of about 0.5. The cap at 6 keeps the volume from going above 1.
    b.jobMixVolume = float(std::pow(10.0, (std::min(chain_.masterGainDB, 6.0) - 6.0) / 20.0));
    b.jobEQ.globalGainDB = float(chain_.eqGlobalGainDB);
    setBands(b.jobEQ, chain_.eqBands, chain_.eqBypass || abBypass_);
    // A compressor that is switched off is always bypassed; one that is on is bypassed only while
    // abBypass_ is set.
    b.jobCompressorBypass.set(chain_.compressor.enabled ? abBypass_ : true);
    b.jobCompressor = compressorParams(chain_, isMusic);
    b.jobLimiter = LimiterParams{0.002f, 0.05f, 0.0f};
    b.jobTrimGainDB = float(chain_.limiterCeilingDB);
    sendChain(renderChain::job(std::uint32_t(branch)));
    sendEQ(renderChain::job(std::uint32_t(branch)));
}

} // namespace orvane
