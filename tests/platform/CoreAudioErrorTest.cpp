/*
 * Pins the exact wording of sound server errors in three tables, from the smallest piece to the
 * full sentence. The first covers turning a 32-bit code into quoted text, the second the short
 * description built around that text, the third the longer one for the operator. Changing a
 * wording means changing its row here too.
 */
#include "Orvane/platform/CoreAudioError.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A code is shown as its four bytes, highest first, but only when all four are printable, from
// 0x20 (space) to 0x7E ('~'); otherwise the text is empty. One bad byte is enough, first (0x7F) or
// last (0x19).
TEST(CoreAudioError, FourCharTextShowsOnlyPrintableCodes)
{
    const struct {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {fourCharCode("tran"), "'tran'"},
        {fourCharCode("who?"), "'who?'"},
        {fourCharCode("dIn "), "'dIn '"},
        {std::uint32_t(-50), ""},
        {0, ""},
        {0x7E202020, "'~   '"},
        {0x7F616161, ""}, // DEL is not printable
        {0x61616119, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fourCharText(c.code), c.text) << c.code;
}

// The status number is followed by a space and its quoted text: 2003332927 is 0x77686F3F, hence
// 'who?'. A code such as -10875 has no such text, so the space stays alone before the bracket.
TEST(CoreAudioError, Texts)
{
    const struct {
        CoreAudioError error;
        const char* text;
    } cases[] = {
        {CoreAudioError::setFailed(audioStatus::unknownProperty, audioSelector::defaultOutputDevice),
         "Sound server set 'dOut' failed (2003332927 'who?')"},
        {CoreAudioError::getFailed(-10875, audioSelector::transportType), "Sound server get 'tran' failed (-10875 )"},
        {CoreAudioError::status(-50, "get string"), "Sound server get string failed (-50 )"},
        {CoreAudioError::status(-1, "hog (held by pid 412)"), "Sound server hog (held by pid 412) failed (-1 )"},
        {CoreAudioError::notFound("string property"), "string property not found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.errorDescription(), c.text);
}

// What the operator reads says in words what failed, why and what to do, and keeps the call and
// code for whoever looks into it.
TEST(CoreAudioError, OperatorTextsSayWhatFailedInWords)
{
    // notFound has no call or code to quote, so its text ends without a bracket.
    const struct {
        CoreAudioError error;
        const char* text;
    } cases[] = {
        {CoreAudioError::setFailed(audioStatus::unspecified, audioSelector::defaultOutputDevice),
         "Could not set the default output: the sound server did not confirm the change. Try again; if it keeps "
         "failing, restart the sound server. (set 'dOut', 2003329396 'what')"},
        {CoreAudioError::setFailed(audioStatus::notRunning, audioSelector::defaultSystemOutputDevice),
         "Could not set the output for alert sounds: the sound server is not running or does not answer. Check "
         "that the computer's sound server runs, then try again. (set 'sOut', 1937010544 'stop')"},
        {CoreAudioError::getFailed(audioStatus::badObject, audioSelector::transportType),
         "Could not read a sound device's settings: the device is no longer there. Check that the device is "
         "plugged in and switched on. (get 'tran', 560947818 '!obj')"},
        {CoreAudioError::notFound("device orvane_pa"), "Could not find the device orvane_pa."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.operatorText(), c.text);
}

} // namespace
} // namespace orvane
