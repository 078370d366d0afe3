#pragma once
// For the content tests: a Qt event loop for completions that come back through the real
// main executor, and listing a temporary folder.

#include "platform/PulseTestServer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace orvane::test {

// Runs the event loop until `done` holds; gives up after a long while so that a completion
// that never comes fails the test instead of hanging it.
inline bool processEventsUntil(const std::function<bool()>& done)
{
    coreApplication();
    for (int i = 0; i < 12000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

inline std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        files.push_back(it->path());
    return files;
}

} // namespace orvane::test
