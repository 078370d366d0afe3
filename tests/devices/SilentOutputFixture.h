/*
 * Gives tests a temporary folder with one place for the application's driver bundle and one for
 * the installed copy, and builds installers over a simulated privileged step. Work that an
 * installer hands off is stored instead of run, so a test can look at the state while a job is
 * under way, and finishJobs then brings it to its end.
 */
#pragma once
// Driver bundles on disk and an installer whose jobs run only when the test says.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/SilentOutputInstaller.h"
#include "Orvane/platform/sim/SimulatedPrivilegedInstaller.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace orvane::test {

// Writes <bundle>/Contents/Info.plist with this text.
inline void writeInfoPlist(const std::filesystem::path& bundle, const std::string& text)
{
    std::filesystem::create_directories(bundle / "Contents");
    // Opening the stream truncates the file, so a second call replaces the text, and the temporary
    // is closed by the end of the statement.
    std::ofstream(bundle / "Contents" / "Info.plist") << text;
}

inline std::string infoPlist(const std::string& version)
{
    // The version goes in unescaped, so it must not contain XML markup.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleName</key>\n\t<string>OrvaneSilentOutput</string>\n"
           "\t<key>CFBundleVersion</key>\n\t<string>" +
        version + "</string>\n</dict>\n</plist>\n";
}

class SilentOutputFixture : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return std::filesystem::path(dir.path().toStdString()); }
    std::filesystem::path resource() const { return folder() / "app" / "OrvaneSilentOutput.driver"; }
    std::filesystem::path installed() const { return folder() / "HAL" / "OrvaneSilentOutput.driver"; }

    std::shared_ptr<SilentOutputInstaller> make(bool withResource = true)
    {
        SilentOutputInstaller::Locations locations{installed(), std::nullopt};
        if (withResource)
            locations.resource = resource();
        auto made = SilentOutputInstaller::create(
            privileged, executor, locations, [this](std::function<void()> work) { work_.push_back(std::move(work)); });
        made->log = [this](const std::string& line) { logLines.push_back(line); };
        return made;
    }
    // Runs the jobs started so far and brings their results back.
    void finishJobs()
    {
        // The list is moved out first because a job may start another one, and adding to work_
        // during the loop would invalidate its iterators.
        auto work = std::move(work_);
        work_.clear();
        for (auto& w : work)
            w();
        executor.runPending();
    }
    std::size_t startedJobs() const { return work_.size(); }

    QTemporaryDir dir;
    // The executor takes the clock in its initializer, so the clock has to be declared before it.
    FakeClock clock;
    FakeExecutor executor{clock};
    SimulatedPrivilegedInstaller privileged;
    std::vector<std::string> logLines;

private:
    std::vector<std::function<void()>> work_;
};

} // namespace orvane::test
