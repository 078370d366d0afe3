// The stored vocabularies: every word reads back to its own case, matching is exact.
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/values/IsolationLevel.h"
#include "Orvane/model/values/ItemKind.h"
#include "Orvane/model/values/PlayOutcome.h"
#include "Orvane/model/values/PlayTrigger.h"
#include "Orvane/model/values/SourceKind.h"
#include "Orvane/model/values/SystemEventNote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvane;

namespace {

// Words of all cases in order, checked to read back, and near-miss spellings refused.
template <typename E, std::size_t N, typename Parse>
void expectWords(const std::array<E, N>& all, const std::vector<std::string>& words, Parse parse)
{
    // ASSERT leaves the helper here, before words could be indexed past its end. It also catches a
    // case added to the enum's list without a word in the test. The caller still goes on to its
    // next vocabulary.
    ASSERT_EQ(all.size(), words.size());
    for (std::size_t i = 0; i < N; ++i) {
        // Adds the current word to any failure message from this round of the loop.
        SCOPED_TRACE(words[i]);
        // Pairs case and word by position, so reordering either list fails even when every word is
        // still known.
        EXPECT_EQ(rawValue(all[i]), words[i]);
        EXPECT_EQ(parse(words[i]), std::optional<E>(all[i]));
        std::string capital = words[i];
        // Turns "schedule" into "Schedule", which must be refused. This works because the words
        // passed in start with a small letter and are never empty.
        capital[0] = char(std::toupper(capital[0]));
        EXPECT_FALSE(parse(capital).has_value());
        // Blanks are not trimmed, neither before the word nor after it.
        EXPECT_FALSE(parse(" " + words[i]).has_value());
        EXPECT_FALSE(parse(words[i] + " ").has_value());
    }
    EXPECT_FALSE(parse("").has_value());
}

} // namespace

TEST(Vocabulary, WordsInCaseOrder)
{
    // The words must stand in the order of the kAll array. Renaming one here means that values
    // already stored under the old word no longer read back.
    expectWords(kAllPlayTriggers,
                {"schedule", "quickBoard", "manual", "liveMic", "remote", "shortcut", "hotkey", "midi"},
                [](std::string_view w) { return playTriggerFromRaw(w); });
    expectWords(kAllPlayOutcomes,
                {"playing", "played", "stopped", "interrupted", "skippedLate", "skippedHeld", "failedDeviceMissing",
                 "failedEngine", "failedFileMissing", "blockedEmergency"},
                [](std::string_view w) { return playOutcomeFromRaw(w); });
    expectWords(kAllSystemEventOutcomes, {"ok", "failed", "restored", "recovered", "warning"},
                [](std::string_view w) { return systemEventOutcomeFromRaw(w); });
    expectWords(kAllItemKinds, {"speech", "music"}, [](std::string_view w) { return itemKindFromRaw(w); });
    expectWords(kAllIsolationLevels, {"routing", "lockdown"},
                [](std::string_view w) { return isolationLevelFromRaw(w); });
    expectWords(kAllEQBandKinds, {"highPass", "lowShelf", "parametric", "highShelf", "lowPass"},
                [](std::string_view w) { return eqBandKindFromRaw(w); });
    // The stored word is skippedLate; the spelling with an underscore is not accepted as an alias.
    EXPECT_FALSE(playOutcomeFromRaw("skipped_late").has_value());
}

TEST(Vocabulary, PlayOutcomeLogTexts)
{
    // The escapes are the two UTF-8 bytes of a middle dot, and the space after them also ends the
    // hex escape. Three failure cases share the text "failed", so a display text cannot be turned
    // back into its outcome; the message below therefore prints the raw word.
    const std::pair<PlayOutcome, const char*> rows[] = {
        {PlayOutcome::playing, "playing"},
        {PlayOutcome::played, "played"},
        {PlayOutcome::stopped, "stopped"},
        {PlayOutcome::interrupted, "interrupted"},
        {PlayOutcome::skippedLate, "skipped \xC2\xB7 late"},
        {PlayOutcome::skippedHeld, "skipped \xC2\xB7 held"},
        {PlayOutcome::failedDeviceMissing, "failed"},
        {PlayOutcome::failedEngine, "failed"},
        {PlayOutcome::failedFileMissing, "failed"},
        {PlayOutcome::blockedEmergency, "blocked \xC2\xB7 emergency tone"},
    };
    for (auto [outcome, text] : rows)
        EXPECT_EQ(displayName(outcome), text) << rawValue(outcome);
}

TEST(Vocabulary, StoredKindsFallBack)
{
    // An announcement is music only for the exact word; an unknown source is an import.
    for (const char* word : {"Music", "speech", "", "jingle"})
        EXPECT_EQ(itemKindFromStored(word), ItemKind::speech) << word;
    // itemKindFromStored always gives a kind, unlike itemKindFromRaw, which returns nothing for an
    // unknown word. "Music" with a capital therefore ends up as speech.
    EXPECT_EQ(itemKindFromStored("music"), ItemKind::music);

    EXPECT_EQ(kAllSourceKinds.size(), 3u);
    // Known words must come back as their own kind and not slip into the fallback tested below.
    for (SourceKind kind : kAllSourceKinds)
        EXPECT_EQ(sourceKindFromRaw(rawValue(kind)), kind);
    for (const char* word : {"Generated", "", "synth"})
        EXPECT_EQ(sourceKindFromRaw(word), SourceKind::imported) << word;
}

TEST(Vocabulary, SystemEventNotesCompareEveryField)
{
    const SystemEventNote a{"Live", SystemEventOutcome::ok, "Operator", "PA · Out 1"};
    EXPECT_EQ(a, (SystemEventNote{"Live", SystemEventOutcome::ok, "Operator", "PA · Out 1"}));
    // Each unequal note differs from the first in one field: here an empty last text, then the
    // outcome.
    EXPECT_NE(a, (SystemEventNote{"Live", SystemEventOutcome::ok, "Operator", ""}));
    EXPECT_NE(a, (SystemEventNote{"Live", SystemEventOutcome::warning, "Operator", "PA · Out 1"}));
}
