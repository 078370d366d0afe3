// The library page's import alert text: short runs line by line, long runs summed up so the
// alert stays on screen.

#include "Orvane/ui/library/ImportRunMessage.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Puts all the files already there before the failed ones, and numbers each kind from zero: run(1,
// 1) gives t0.wav, then f0.txt. Each line carries its complete message, which the short form shows
// as it is.
std::vector<ImportRunLine> run(int there, int failed)
{
    std::vector<ImportRunLine> lines;
    for (int i = 0; i < there; ++i) {
        const std::string file = "t" + std::to_string(i) + ".wav";
        lines.push_back({ImportRunLine::Kind::alreadyThere, file, file + " is already in the library as \"T\"."});
    }
    for (int i = 0; i < failed; ++i) {
        const std::string file = "f" + std::to_string(i) + ".txt";
        lines.push_back({ImportRunLine::Kind::failed, file, file + ": not audio"});
    }
    return lines;
}

// Up to eight lines are shown in full; the cases with nine or more are summed up, whatever the mix
// of kinds.
TEST(ImportRunMessage, ShortRunsLineByLineLongRunsSummedUp)
{
    struct Case {
        const char* name;
        int there;
        int failed;
        std::string text;
    };
    // In the summed form, files already there are named up to three, so 91 gives three names and
    // 88 more, while exactly three are joined with "and". Failures show their first five lines: 6
    // leaves 1 more, 9 leaves 4, 8 leaves 3. The pointer to the log comes with that remainder, and
    // a kind with no files gets no paragraph.
    const Case cases[] = {
        {"one of each, as they came", 1, 1, "t0.wav is already in the library as \"T\".\nf0.txt: not audio"},
        {"eight lines still each shown", 8, 0,
         "t0.wav is already in the library as \"T\".\nt1.wav is already in the library as \"T\".\nt2.wav is already in "
         "the library as \"T\".\nt3.wav is already in the library as \"T\".\nt4.wav is already in the library as "
         "\"T\".\nt5.wav is already in the library as \"T\".\nt6.wav is already in the library as \"T\".\nt7.wav is "
         "already in the library as \"T\"."},
        {"ninety-one already there", 91, 0,
         "91 files were already in the library and not imported again: t0.wav, t1.wav, t2.wav and 88 more."},
        {"three there, six failed", 3, 6,
         "3 files were already in the library and not imported again: t0.wav, t1.wav and t2.wav.\n6 files couldn't "
         "be imported:\nf0.txt: not audio\nf1.txt: not audio\nf2.txt: not audio\nf3.txt: not audio\nf4.txt: not "
         "audio\n\u2026 and 1 more. The log lists each file with its reason."},
        {"only failures", 0, 9,
         "9 files couldn't be imported:\nf0.txt: not audio\nf1.txt: not audio\nf2.txt: not audio\nf3.txt: not "
         "audio\nf4.txt: not audio\n\u2026 and 4 more. The log lists each file with its reason."},
        {"one there among failures", 1, 8,
         "1 file was already in the library and not imported again: t0.wav.\n8 files couldn't be imported:\nf0.txt: "
         "not audio\nf1.txt: not audio\nf2.txt: not audio\nf3.txt: not audio\nf4.txt: not audio\n\u2026 and 3 "
         "more. The log lists each file with its reason."},
    };
    // The case name is printed on failure because the long texts are hard to tell apart.
    for (const auto& c : cases)
        EXPECT_EQ(importRunMessage(run(c.there, c.failed)), c.text) << c.name;
}

} // namespace
