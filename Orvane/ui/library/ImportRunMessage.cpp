/*
 * Builds the alert text after an import run. Up to kImportLinesListed lines are joined unchanged;
 * a longer run is split into files already there and failures, each summed up in its own part and
 * left out when it has no entries.
 */
#include "Orvane/ui/library/ImportRunMessage.h"

#include "Orvane/ui/library/CountText.h"
#include <algorithm>

namespace orvane {

namespace {

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

} // namespace

std::string importRunMessage(const std::vector<ImportRunLine>& lines)
{
    if (lines.size() <= kImportLinesListed) {
        std::vector<std::string> texts;
        for (const auto& line : lines)
            texts.push_back(line.text);
        return joinedLines(texts);
    }
    std::vector<std::string> there;
    std::vector<std::string> failed;
    // A failure keeps its whole line because the reason matters; a file already there needs only
    // its name.
    for (const auto& line : lines)
        (line.kind == ImportRunLine::Kind::failed ? failed : there)
            .push_back(line.kind == ImportRunLine::Kind::failed ? line.text : line.file);

    std::vector<std::string> out;
    if (!there.empty()) {
        const std::size_t named = std::min(there.size(), kImportNamesShown);
        std::string names;
        // " and " comes before the last name only when every name is shown: three files give "a, b
        // and c". With five, the names stay comma-separated and the count closes the list: "a, b,
        // c and 2 more".
        for (std::size_t i = 0; i < named; ++i)
            names += (i == 0 ? "" : (i + 1 == named && named == there.size() ? " and " : ", ")) + there[i];
        if (there.size() > named)
            names += " and " + std::to_string(there.size() - named) + " more";
        out.push_back(countText(there.size(), "file was", "files were") +
                      " already in the library and not imported again: " + names + ".");
    }
    if (!failed.empty()) {
        out.push_back(countText(failed.size(), "file") + " couldn't be imported:");
        // With seven failures five are listed and the closing line says "2 more".
        const std::size_t shown = std::min(failed.size(), kImportFailuresShown);
        for (std::size_t i = 0; i < shown; ++i)
            out.push_back(failed[i]);
        if (failed.size() > shown)
            out.push_back("\u2026 and " + std::to_string(failed.size() - shown) +
                          " more. The log lists each file with its reason.");
    }
    return joinedLines(out);
}

} // namespace orvane
