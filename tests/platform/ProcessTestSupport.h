#pragma once
// For tests of child processes: whether a process the test did not start has ended.

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace orvane::test {

// Gone and zombie (killed, not yet reaped by its new parent) both count as ended.
inline bool processRunning(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

// Waits until the process has ended; gives up after a long while so that a process that is
// never ended fails the test instead of hanging it.
inline bool processEndsSoon(long pid)
{
    using namespace std::chrono_literals;
    for (int i = 0; i < 400 && processRunning(pid); ++i)
        std::this_thread::sleep_for(25ms);
    return !processRunning(pid);
}

// The first number in a file, 0 when there is none.
inline long pidFromFile(const std::string& file)
{
    std::ifstream in(file);
    long pid = 0;
    in >> pid;
    return pid;
}

} // namespace orvane::test
