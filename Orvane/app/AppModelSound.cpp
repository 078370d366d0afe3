// Sound settings kept in the current output profile, presets, test tones and the pruning of
// old log rows.

#include "Orvane/app/AppModel.h"

#include "Orvane/audio/AudioFormat.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"

#include <utility>

namespace orvane {

namespace {

// Moves sound settings between the live engine and isolation controller and the stored profile.
// Changes arrive as signals once observeSettings has run, and the store methods read the current
// value back from its owner rather than from the signal. Values that change in quick steps are
// saved after a pause, so flushPendingSettings has to run before shutdown for the last of them to
// be kept. Test tones are rendered here and go directly to the engine.
const char* toneTitle(TestTone tone)
{
    switch (tone) {
    case TestTone::reference1k:
        return "1 kHz reference (−20 dBFS)";
    case TestTone::pinkNoise:
        return "Pink noise (−20 dBFS RMS)";
    case TestTone::sweep:
        return "Sweep 50 Hz – 15 kHz";
    case TestTone::quickCheck:
        return "Quick check (1 kHz, −30 dBFS, 5 s)";
    }
    return "";
}

} // namespace

void AppModel::observeSettings()
{
    // A second set of connections would store each change twice.
    if (observingSettings_)
        return;
    observingSettings_ = true;
    // The chain is stored once 400 ms have passed without a further change.
    connect(engine_.get(), &PAEngine::chainChanged, this, [this] {
        // Each change restarts the wait. Changes at 0, 100 and 300 ms lead to one store at 700 ms.
        if (chainDebounce_)
            services_.executor.cancel(*chainDebounce_);
        chainDebounce_ = services_.executor.postDelayed(kChainDebounce, [this] {
            chainDebounce_.reset();
            storeChain();
        });
    });
    connect(isolation_.get(), &IsolationController::levelChanged, this, [this] { storeIsolationLevel(); });
    connect(isolation_.get(), &IsolationController::lockdownChanged, this, [this] { storeLockdown(); });
}

void AppModel::flushPendingSettings()
{
    if (settledSave_) {
        // The id is cleared as the task is cancelled, so nothing later cancels it again. The save
        // the task would have made is made now.
        services_.executor.cancel(*std::exchange(settledSave_, std::nullopt));
        store_->save();
    }
    if (!chainDebounce_)
        return;
    // A waiting chain isn't in the profile yet, so saving alone would lose it; storeChain copies
    // it over first.
    services_.executor.cancel(*chainDebounce_);
    chainDebounce_.reset();
    storeChain();
}

void AppModel::saveWhenSettled()
{
    if (settledSave_)
        services_.executor.cancel(*settledSave_);
    // The caller has already changed the data in the store's context. Only the save waits, and
    // each further call puts it off again.
    settledSave_ = services_.executor.postDelayed(kChainDebounce, [this] {
        settledSave_.reset();
        store_->save();
    });
}

void AppModel::storeChain()
{
    const auto profile = store_->currentProfile();
    // Reads the engine's chain at this moment, so after a run of changes the last one is stored.
    setProcessing(store_->context(), profile, engine_->chain());
    store_->save();
}

void AppModel::storeIsolationLevel()
{
    const auto profile = store_->currentProfile();
    // These two words are the stored form that applyIsolationSettings reads back, so the two
    // methods must change together.
    const std::string raw = isolation_->level() == IsolationLevel::lockdown ? "lockdown" : "routing";
    store_->context().modify(profile, [&](OutputProfile& p) { p.isolationRaw = raw; });
    store_->save();
}

void AppModel::storeLockdown()
{
    const auto profile = store_->currentProfile();
    const auto options = isolation_->lockdown();
    // All three options are written in one modify from a single snapshot of the controller's
    // settings.
    store_->context().modify(profile, [&](OutputProfile& p) {
        p.lockdownHog = options.exclusiveAccess;
        p.lockdownSilenceMac = options.silenceMac;
        p.lockdownFocus = options.runFocusShortcut;
    });
    store_->save();
}

void AppModel::pruneOldEvents()
{
    store_->pruneOldEvents(LibraryStore::logRetentionDays(services_.defaults));
}

void AppModel::applyCurrentProfile()
{
    const auto profile = store_->currentProfile();
    engine_->setChain(processing(*profile));
    setPresetName(profile->presetName.value_or("Custom"));
    // While Live, the chain and preset name above still change, but isolation is left as it is.
    if (isolation_->isArmed())
        return; // the settings in force stay until the next launch
    applyIsolationSettings(*profile);
}

void AppModel::applyIsolationSettings(const OutputProfile& profile)
{
    // Any stored text other than "lockdown", an empty one included, gives routing.
    isolation_->setLevel(profile.isolationRaw == "lockdown" ? IsolationLevel::lockdown : IsolationLevel::routing);
    isolation_->refreshShortcutStatus();
    isolation_->setLockdown(LockdownOptions{.exclusiveAccess = profile.lockdownHog,
                                            .silenceMac = profile.lockdownSilenceMac,
                                            .runFocusShortcut = profile.lockdownFocus});
    isolation_->refreshShortcutStatus();
}

void AppModel::applyPreset(const PresetStore::Preset& preset)
{
    engine_->setChain(preset.chain);
    setPresetName(preset.name);
    const auto profile = store_->currentProfile();
    // Only the preset's name is written here. The chain itself is left to storeChain.
    store_->context().modify(profile, [&](OutputProfile& p) { p.presetName = preset.name; });
    store_->save();
    log_->add("Applied preset " + preset.name);
}

void AppModel::playTestTone(TestTone tone)
{
    // The quick check lasts 5 s, as its title says; the other tones last 20 s.
    const double seconds = tone == TestTone::quickCheck ? 5 : 20;
    playTone(std::string("Test tone · ") + toneTitle(tone), tone, seconds, std::nullopt);
}

void AppModel::playTone(std::string title, TestTone tone, double seconds, std::optional<ZoneRoute> route)
{
    PlayRequest request;
    request.title = std::move(title);
    // The whole tone is rendered in the working format before the request is handed over, so a
    // longer tone costs more memory and time here.
    request.buffer = std::make_shared<const AudioBuffer>(testToneBuffer(tone, kWorkingFormat, seconds));
    request.tier = PlayTier::board;
    request.trigger = PlayTrigger::manual;
    request.gapMilliseconds = 0;
    request.isTestTone = true;
    // An empty route names no zones; playZoneTestTone passes one to keep the tone in a single
    // zone.
    request.route = std::move(route);
    engine_->play(std::move(request));
}

} // namespace orvane
