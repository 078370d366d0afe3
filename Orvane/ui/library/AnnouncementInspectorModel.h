#pragma once
// The announcement inspector's controls that write at once (chime, extra gain, kind) and its
// texts (measurements, emergency caption, row cells), around the title-and-notes draft. Every
// write fetches the announcement by id and saves; a deleted announcement is left alone.
// Main thread.

#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/ui/library/TitleNotesDraft.h"

#include <QUuid>

#include <optional>
#include <string>

namespace orvane {

class LibraryStore;
struct Announcement;

// "0:42 · -17.9 LUFS · -1.0 dBFS"
std::string measurementsText(const Announcement& announcement);
// The loudness cell: "—" for a missing file or a loudness that is not finite, else "%.1f LUFS".
std::string loudnessCellText(const Announcement& announcement, bool fileMissing);
// The source cell: "Recorded", or "Imported · <detail>" / "Generated · <detail>"; other kinds read
// as imported.
std::string sourceCellText(const Announcement& announcement);
// "Extra gain +3 dB"
std::string extraGainText(double gainDB);
// The orange caption of an emergency tone, none for any other chime.
std::optional<std::string> emergencyCaption(const Announcement& announcement, std::size_t schedules);

class AnnouncementInspectorModel {
public:
    AnnouncementInspectorModel(LibraryStore& store, QUuid id) : store_(store), id_(id), draft(store, id) { }

    std::optional<ChimeChoice> chime();
    void setChime(const std::optional<ChimeChoice>& choice);
    // Held to −12…+6 dB in steps of 1 dB.
    void stepExtraGain(int steps);
    bool isMusic();
    void setMusic(bool music);
    std::optional<std::string> emergencyCaption();

private:
    LibraryStore& store_;
    QUuid id_;

public:
    DraftEditor<Announcement> draft;
};

} // namespace orvane
