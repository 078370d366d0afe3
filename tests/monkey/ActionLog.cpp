/*
 * Keeps the latest actions in a ring of fixed lines and prints them with plain write calls.
 * record() fills a line and only then raises the count; dump() reads the count first and works out
 * from it which lines to print, oldest first.
 */
#include "ActionLog.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace orvane::monkey {

namespace {

void put(int fd, const char* text)
{
    // write() may take only part of the text, so the rest is sent again until nothing is left or a
    // call fails.
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Decimal digits of a number, without the formatting functions a signal handler may not call.
void putNumber(int fd, std::uint64_t value)
{
    char digits[24];
    int at = sizeof digits - 1;
    digits[at] = '\0';
    // The digits are filled in from the end, and the loop runs at least once so that 0 prints as
    // "0".
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    put(fd, digits + at);
}

} // namespace

ActionLog& ActionLog::shared()
{
    static ActionLog log;
    return log;
}

void ActionLog::record(std::string_view action)
{
    const std::uint64_t n = count_.load(std::memory_order_relaxed);
    char* line = lines_[n % kKept];
    const std::size_t length = std::min<std::size_t>(action.size(), kLineLength - 1);
    std::memcpy(line, action.data(), length);
    line[length] = '\0';
    count_.store(n + 1, std::memory_order_release);
}

void ActionLog::dump(int fd, const char* reason) const
{
    const std::uint64_t n = count_.load(std::memory_order_acquire);
    put(fd, "\nmonkey: ");
    put(fd, reason);
    put(fd, "\nmonkey: seed ");
    putNumber(fd, seed_);
    put(fd, " (ORVANE_MONKEY_SEED=");
    putNumber(fd, seed_);
    put(fd, " repeats it), ");
    putNumber(fd, n);
    put(fd, " actions; the last ones, oldest first:\n");
    const std::uint64_t first = n > kKept ? n - kKept : 0;
    for (std::uint64_t i = first; i < n; ++i) {
        put(fd, "  #");
        putNumber(fd, i + 1);
        put(fd, " ");
        put(fd, lines_[i % kKept]);
        put(fd, "\n");
    }
}

} // namespace orvane::monkey
