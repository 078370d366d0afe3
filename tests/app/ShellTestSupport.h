#pragma once
// The shell's logic under test: a real library (SQLite in a temporary folder) on a fake clock,
// scripted dialogs that record what they were asked, a host that records notices, relaunches
// and reveals, tone files, and a small export folder made by the real exporter.

#include "app/WavTone.h"
#include "model/StoreTestSupport.h"

#include "Orvane/app/Dialogs.h"
#include "Orvane/app/PipelineImporter.h"
#include "Orvane/app/ShellHost.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/transfer/ShowExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::shelltest {

namespace fs = std::filesystem;

// 2026-03-01 14:00 UTC, a Sunday (15:00 in Berlin).
inline const TimePoint kNow = TimePoint(std::chrono::seconds(1772373600));

// A mono 16-bit 48 kHz WAV tone of 0.2 s.
inline void writeTone(const fs::path& file, double frequency)
{
    ASSERT_TRUE(writeFileAtomically(file, test::wavTone(48000, 1, 9600, frequency, 8000)));
}

class ScriptedDialogs : public Dialogs {
public:
    int alert(const Alert& a) override
    {
        alerts.push_back(a);
        if (alertAnswers.empty())
            return -1;
        const int answer = alertAnswers.front();
        alertAnswers.pop_front();
        return answer;
    }
    std::optional<fs::path> open(const OpenPanel& panel) override
    {
        openPanels.push_back(panel);
        return next();
    }
    std::optional<fs::path> save(const SavePanel& panel) override
    {
        savePanels.push_back(panel);
        return next();
    }

    std::deque<int> alertAnswers;
    std::deque<std::optional<fs::path>> panelAnswers;
    std::vector<Alert> alerts;
    std::vector<OpenPanel> openPanels;
    std::vector<SavePanel> savePanels;

private:
    std::optional<fs::path> next()
    {
        if (panelAnswers.empty())
            return std::nullopt;
        auto answer = panelAnswers.front();
        panelAnswers.pop_front();
        return answer;
    }
};

class RecordingHost : public ShellHost {
public:
    RecordingHost(const fs::path& root, const std::string& libraryName = "Orvane") : defaults_(root / "defaults.json")
    {
        orvane::testing::ensureCoreApplication();
        auto opened = LibraryStore::open(root / libraryName, false, clock_);
        EXPECT_TRUE(opened);
        if (opened)
            store_ = std::move(*opened);
    }

    LibraryStore& store() override { return *store_; }
    Defaults& defaults() override { return defaults_; }
    const Clock& clock() override { return clock_; }
    Calendar calendar() override { return Calendar("Europe/Berlin", "en_US"); }
    std::string appVersion() override { return "0.1"; }
    bool isArmed() override { return armed; }
    bool isLocked() override { return locked; }
    bool isDemo() override { return demo; }
    void showToast(const std::string& text) override { toasts.push_back(text); }
    void setPendingImport(std::optional<PendingImport> p) override { pending = std::move(p); }
    transfer::ImportServices importServices() override
    {
        transfer::ImportServices s;
        s.importAudio = pipelineImporter(clock_, *importRunner);
        return s;
    }
    void applyStoredProfile() override { ++profileApplied; }
    void reloadZones() override { ++zonesReloaded; }
    void reveal(const fs::path& path) override { revealed.push_back(path); }
    bool relaunch() override
    {
        ++relaunches;
        return relaunchWorks;
    }

    // The titles of the system events, oldest first.
    std::vector<std::string> eventTitles()
    {
        std::vector<std::string> out;
        auto rows = store_->context().fetch<SystemEvent>();
        if (rows)
            for (const auto& e : *rows)
                out.push_back(e->title);
        return out;
    }
    std::vector<Live<SystemEvent>> events()
    {
        auto rows = store_->context().fetch<SystemEvent>();
        return rows ? *rows : std::vector<Live<SystemEvent>>{};
    }

    FakeClock clock_{kNow};
    InlineRunner inline_;
    // Where the pipeline's work runs: at once unless a test hands a ManualRunner.
    BackgroundRunner* importRunner = &inline_;
    Defaults defaults_;
    std::unique_ptr<LibraryStore> store_;
    bool armed = false;
    bool locked = false;
    bool demo = false;
    bool relaunchWorks = true;
    int relaunches = 0;
    int profileApplied = 0;
    int zonesReloaded = 0;
    std::vector<std::string> toasts;
    std::optional<PendingImport> pending;
    std::vector<fs::path> revealed;
};

// An export folder of a small show: two announcements (tones) and one schedule on the date
// given, made with the real exporter from a library of its own.
// The file through the real audio import pipeline, its work done at once.
inline transfer::ImportedAudioResult importAudioNow(const Clock& clock, const fs::path& file, LibraryStore& store,
                                                    const std::string& title)
{
    InlineRunner atOnce;
    transfer::ImportedAudioResult result = std::unexpected(std::string("not finished"));
    pipelineImporter(clock, atOnce)(file, transfer::kWholeFile, store, title, SourceKind::imported, "",
                                    [&](transfer::ImportedAudioResult r) { result = std::move(r); });
    return result;
}

inline fs::path makeExport(const fs::path& root, TimePoint scheduleAt, bool withProfile = false)
{
    RecordingHost source(root, "Source Library");
    writeTone(root / "tones" / "Doors open.wav", 440);
    writeTone(root / "tones" / "Last call.wav", 660);
    auto doors = importAudioNow(source.clock(), root / "tones" / "Doors open.wav", source.store(), "Doors open");
    auto last = importAudioNow(source.clock(), root / "tones" / "Last call.wav", source.store(), "Last call");
    EXPECT_TRUE(doors && last);
    if (doors)
        source.store().context().insert(Cue::make(doors->announcementID, Recurrence::once(scheduleAt), "Doors", kNow));
    source.store().save();
    transfer::ExportRequest request;
    request.to = root / "exports";
    request.folderName = "Spring Fair";
    request.includeProfile = withProfile;
    fs::create_directories(request.to);
    auto exported = transfer::exportShow(request, source.store(), source.clock());
    EXPECT_TRUE(exported) << (exported ? "" : exported.error());
    return exported ? exported->folder : fs::path();
}

} // namespace orvane::shelltest
