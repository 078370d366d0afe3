#pragma once
// The monkey's record of what it did: the seed, the number of actions and the last ones, kept in
// fixed storage so that a crash handler, a sanitizer's report or the hang watchdog can print them
// without allocating. record() on the main thread; dump() from any thread or a signal handler.

#include <atomic>
#include <cstdint>
#include <string_view>

namespace orvane::monkey {

class ActionLog {
public:
    static constexpr int kKept = 40;
    static constexpr int kLineLength = 240;

    static ActionLog& shared();

    void setSeed(std::uint64_t seed) { seed_ = seed; }
    std::uint64_t seed() const { return seed_; }
    std::uint64_t count() const { return count_.load(std::memory_order_relaxed); }

    void record(std::string_view action);
    // Writes "monkey: <reason>", the seed, the count and the last actions to the file
    // descriptor (standard error for the failure reports).
    void dump(int fd, const char* reason) const;

private:
    std::uint64_t seed_ = 0;
    std::atomic<std::uint64_t> count_{0};
    char lines_[kKept][kLineLength] = {};
};

} // namespace orvane::monkey
