/*
 * Follows a recorder through its states and turns the finished take into a library announcement.
 * Recorder signals drive the model: a new take is loaded once for its length and waveform, its
 * trim, title and chime can then be edited, and save() cuts and imports the kept part. The
 * changed() signal carries no data, so a listener reads the getters again. Store and recorder are
 * held by reference and must outlive the model.
 */
#include "Orvane/ui/library/RecordSheetModel.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/base/DurationText.h"
#include "Orvane/content/TrimAudioFile.h"
#include "Orvane/model/store/LibraryStore.h"

#include <fmt/format.h>

#include <QPointer>

#include <algorithm>

namespace orvane {

using Kind = Recorder::State::Kind;

RecordSheetModel::RecordSheetModel(LibraryStore& store, Recorder& recorder, InputName inputName, Preview preview,
                                   std::filesystem::path temporaryFolder, ImportPipeline::Environment importEnvironment,
                                   QObject* parent)
    : QObject(parent),
      store_(store),
      recorder_(recorder),
      inputName_(std::move(inputName)),
      preview_(std::move(preview)),
      temporaryFolder_(std::move(temporaryFolder)),
      importEnvironment_(importEnvironment)
{
    connect(&recorder_, &Recorder::stateChanged, this, &RecordSheetModel::onRecorderState);
    connect(&recorder_, &Recorder::elapsedChanged, this, &RecordSheetModel::changed);
    connect(&recorder_, &Recorder::levelDBChanged, this, &RecordSheetModel::changed);
}

// A missing callback and a callback that finds no device give the same fallback text, which save()
// also passes to the import.
std::string RecordSheetModel::inputName() const
{
    const auto name = inputName_ ? inputName_() : std::nullopt;
    return name.value_or("No input device");
}

std::string RecordSheetModel::inputLine() const
{
    return "Input: " + inputName() + " (change it in the system's sound settings)";
}

std::string RecordSheetModel::areaText() const
{
    const auto& state = recorder_.state();
    switch (state.kind) {
    case Kind::idle:
        return "Press Record, wait for the count-in, then speak.";
    case Kind::countIn:
        return std::to_string(state.count);
    case Kind::recording:
        return formatMinutesSeconds(recorder_.elapsed());
    case Kind::recorded:
        return {};
    case Kind::failed:
        return state.message;
    case Kind::denied:
        return "Orvane isn't allowed to use the microphone. Allow it in the system's privacy settings.";
    }
    return {};
}

// Maps -60 dB to 0 and 0 dB to 1: -15 dB gives 45 / 60 = 0.75, while -80 dB and +3 dB are held to
// 0 and 1.
double RecordSheetModel::levelBar(double levelDB)
{
    return std::clamp((levelDB + 60.0) / 60.0, 0.0, 1.0);
}

std::vector<std::string> RecordSheetModel::buttons() const
{
    switch (recorder_.state().kind) {
    case Kind::countIn:
    case Kind::recording:
        return {"Stop"};
    case Kind::recorded:
        return {"Record Again", saving_ ? "Saving\u2026" : "Save to Library"};
    default:
        return {"Record"};
    }
}

// A title of nothing but spaces and tabs blocks saving, as does a save already under way.
bool RecordSheetModel::canSave() const
{
    return recorder_.state().kind == Kind::recorded && !saving_ && title.find_first_not_of(" \t") != std::string::npos;
}

std::string RecordSheetModel::secondsText(double seconds)
{
    return fmt::format("{:.1f} s", seconds);
}

// Keeps at least 0.2 s between the trim points by moving the start back: with the end at 5.0, a
// start dragged to 4.9 becomes 4.8.
void RecordSheetModel::guardStart()
{
    trimStart = std::min(trimStart, trimEnd - 0.2);
    emit changed();
}

void RecordSheetModel::guardEnd()
{
    trimEnd = std::max(trimEnd, trimStart + 0.2);
    emit changed();
}

void RecordSheetModel::record()
{
    recorder_.start();
}

void RecordSheetModel::stop()
{
    recorder_.stop();
}

void RecordSheetModel::recordAgain()
{
    recorder_.discard();
}

// closed_ is set before the signal so that a listener reading closed() already sees the sheet as
// finished.
void RecordSheetModel::cancel()
{
    recorder_.discard();
    closed_ = true;
    emit changed();
}

void RecordSheetModel::listen()
{
    const auto& state = recorder_.state();
    if (state.kind == Kind::recorded && preview_)
        preview_(state.take); // a refusal or failure shows nothing
}

void RecordSheetModel::onRecorderState()
{
    const auto& state = recorder_.state();
    // The same take can be reported more than once; loading it again would reset the trim points
    // the user has set.
    if (state.kind == Kind::recorded && loaded_ != state.take)
        loadTake(state.take);
    emit changed();
}

void RecordSheetModel::loadTake(const std::filesystem::path& take)
{
    // Remembered before the load, so a take that can't be read is not tried again at the next
    // state change.
    loaded_ = take;
    const auto loaded = AudioFileLoader::load(take, ImportPipeline::analysisFormat());
    if (!loaded)
        return; // nothing changes and nothing is shown
    duration_ = loaded->seconds;
    trimStart = 0;
    trimEnd = loaded->seconds;
    waveform_ = ImportPipeline::waveform(loaded->buffer, ImportPipeline::kWaveformPoints);
}

void RecordSheetModel::save()
{
    if (!canSave())
        return;
    // A copy, because the recorder's state may move on before the import's callback needs the
    // path.
    const std::filesystem::path take = recorder_.state().take;
    // Set before the signal so the button reads "Saving…" and canSave() refuses a second save.
    saving_ = true;
    emit changed();
    const auto cut = trimAudioFile(take, trimStart, trimEnd, temporaryFolder_);
    if (!cut) {
        error_ = cut.error().description();
        saving_ = false;
        emit changed();
        return;
    }
    QPointer<RecordSheetModel> self(this);
    // The callback may run after the sheet is gone. Storing the chime and removing the files
    // therefore use captured values and the store pointer, and just the sheet's own fields depend
    // on self.
    ImportPipeline::importAudio(
        *cut, store_, title, SourceKind::recorded, inputName(),
        [self, store = &store_, chime = chime, cutFile = *cut, take](auto result) {
            if (!result) {
                if (self) {
                    self->error_ = result.error().description;
                    self->saving_ = false;
                    emit self->changed();
                }
                return;
            }
            // The chosen chime is written just for a newly added announcement; any other kind of
            // result keeps the chime it has.
            if (result->kind == ImportPipeline::ImportResult::Kind::added && chime && result->announcement)
                if (const auto added = store->announcementWithID(result->announcement->id)) {
                    store->context().modify(added, [&](Announcement& a) { a.chimeOverrideRaw = chime->raw(); });
                    store->save();
                }
            // The error_code overloads don't throw, so a file that can't be removed doesn't turn a
            // finished save into a failure. The take is removed here on success alone, which
            // leaves it for another try after a failed import.
            std::error_code ec;
            std::filesystem::remove(cutFile, ec);
            std::filesystem::remove(take, ec);
            if (self) {
                self->closed_ = true;
                self->saving_ = false;
                emit self->changed();
            }
        },
        importEnvironment_);
}

} // namespace orvane
