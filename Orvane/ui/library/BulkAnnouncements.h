#pragma once
// The bulk inspectors' logic and the chime label's text: the selected announcements of a set
// of ids, their gain or house loudness, "Match Loudness", the common chime, the texts of the
// headers and delete buttons, and the short chime names of the list columns. Main thread.

#include "Orvane/model/store/ModelContext.h"
#include "Orvane/model/values/ChimeChoice.h"

#include <QUuid>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

class LibraryStore;
struct Announcement;

// The chime column's name: "Default" for no choice, "None", the short built-in names, or a
// custom chime's file name without its extension.
std::string chimeLabelText(const std::optional<ChimeChoice>& choice);
// The broadcast warning for an emergency tone; empty otherwise.
std::string chimeLabelHelp(const std::optional<ChimeChoice>& choice);

// The announcements of the store whose id is in `ids`, in title order (unknown ids left out).
std::vector<Live<Announcement>> bulkSelection(LibraryStore& store, const std::set<QUuid>& ids);
// A row's value: the extra gain "%+.0f dB" when not 0, else "−20 LUFS" (music) or "−18 LUFS".
std::string bulkRowValue(const Announcement& announcement);
std::string bulkHeader(std::size_t count);      // "3 announcements selected"
std::string bulkDeleteTitle(std::size_t count); // "Delete 3 Announcements…"
std::string bulkSequenceHeader(int count);      // "2 sequences selected"
std::string bulkSequenceDeleteTitle(int count); // "Delete 2 Sequences…"
// Sets every extra gain to 0 and saves once; returns the note to show.
std::string matchLoudness(LibraryStore& store, const std::set<QUuid>& ids);
// The chime all share, or none when they differ or nothing is selected.
std::optional<ChimeChoice> commonChime(LibraryStore& store, const std::set<QUuid>& ids);
// Writes the choice (none: no override) to every selected announcement and saves once.
void setCommonChime(LibraryStore& store, const std::set<QUuid>& ids, const std::optional<ChimeChoice>& choice);

} // namespace orvane
