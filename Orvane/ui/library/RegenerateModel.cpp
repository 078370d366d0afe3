/*
 * Makes speech from an edited recipe, either to be heard or to replace an announcement's audio.
 * Both actions set busy_, call the asynchronous generator and end in finish(), and busy_ keeps
 * them from overlapping. Regeneration runs in a fixed order: generate the file, replace the audio,
 * then store the recipe and log the event. Its callbacks work on the store even when the model is
 * gone, so the store must outlive them.
 */
#include "Orvane/ui/library/RegenerateModel.h"

#include "Orvane/base/DurationText.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SystemEventOutcome.h"

#include <QPointer>
#include <QString>

namespace orvane {

namespace {

// Cleanup at its best effort: the error_code overload keeps a file that can't be removed from
// throwing inside a callback.
void deleteTemporaryFile(const std::filesystem::path& file)
{
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

} // namespace

RegenerateModel::RegenerateModel(LibraryStore& store, const Announcement& announcement, Generate generate,
                                 Preview preview, std::vector<SpeechVoice> voices,
                                 ImportPipeline::Environment importEnvironment, QObject* parent)
    : QObject(parent),
      store_(store),
      id_(announcement.id),
      generate_(std::move(generate)),
      preview_(std::move(preview)),
      voices_(std::move(voices)),
      importEnvironment_(importEnvironment),
      stored_(generation(announcement))
{
    // Without a stored recipe the text starts empty, so both buttons stay disabled until something
    // is typed.
    draft = stored_.value_or(GenerationRecipe{"", "system", "", announcement.sourceDetail, 0.5f});
}

void RegenerateModel::chooseVoice(const std::string& identifier)
{
    draft.voice = identifier;
    draft.voiceName = "System voice";
    // An empty identifier means the default voice and is never matched against the list. An
    // unknown one is kept in the draft under the default name.
    for (const auto& v : voices_)
        if (!identifier.empty() && v.identifier == identifier)
            draft.voiceName = v.name;
    emit changed();
}

bool RegenerateModel::canListen() const
{
    return !busy_ && !QString::fromStdString(draft.text).trimmed().isEmpty();
}

// An unedited draft can't be regenerated, but changing its rate from 0.5 to 0.6 is enough. With no
// stored recipe, any text that isn't blank will do.
bool RegenerateModel::canRegenerate() const
{
    return canListen() && !(stored_ && *stored_ == draft);
}

// Called after the error, note and stored recipe are set, so one signal shows the outcome and the
// end of the work together.
void RegenerateModel::finish()
{
    busy_ = false;
    emit changed();
}

void RegenerateModel::listen()
{
    if (!canListen())
        return;
    busy_ = true;
    emit changed();
    QPointer<RegenerateModel> self(this);
    // When the model is gone the result is dropped and nothing is played. A preview that returns
    // text has refused, and that text becomes the error; an absent preview counts as success.
    generate_(draft, [self](auto result) {
        if (!self)
            return;
        if (!result) {
            self->error_ = SpeechGenerator::describe(result.error());
        } else if (auto refused = self->preview_ ? self->preview_(*result) : std::nullopt) {
            self->error_ = *refused;
        } else {
            self->error_.reset();
        }
        self->finish();
    });
}

void RegenerateModel::regenerate()
{
    if (!canRegenerate())
        return;
    busy_ = true;
    emit changed();
    QPointer<RegenerateModel> self(this);
    // The draft stays editable during the work, so this copy is what gets generated and later
    // stored.
    const GenerationRecipe recipe = draft;
    generate_(recipe, [self, recipe, store = &store_, id = id_, env = importEnvironment_](auto generated) {
        if (!generated) {
            if (self) {
                self->error_ = SpeechGenerator::describe(generated.error());
                self->finish();
            }
            return;
        }
        const std::filesystem::path file = *generated;
        const auto announcement = store->announcementWithID(id);
        if (!announcement) { // deleted while the speech was made
            deleteTemporaryFile(file);
            if (self)
                self->finish();
            return;
        }
        ImportPipeline::replaceAudio(
            announcement, file, *store,
            [self, recipe, store, id, file](std::expected<void, ImportPipeline::ImportError> replaced) {
                // Fetched again because the announcement may also have been deleted during the
                // replacement. In that case no error is shown, as the replacement itself didn't
                // fail.
                const auto current = store->announcementWithID(id);
                if (!replaced || !current) {
                    deleteTemporaryFile(file);
                    if (self) {
                        if (!replaced)
                            self->error_ = replaced.error().description;
                        self->finish();
                    }
                    return;
                }
                // Written after the audio was replaced, so a failed attempt leaves the old recipe
                // with the old audio.
                store->context().modify(current, [&](Announcement& a) {
                    setGeneration(a, recipe);
                    a.sourceDetail = recipe.voiceName;
                });
                store->save();
                store->logSystemEvent("Regenerated " + current->title, SystemEventOutcome::ok, "Operator",
                                      recipe.voiceName);
                deleteTemporaryFile(file);
                if (self) {
                    // The new baseline for canRegenerate(): the button goes off unless the draft
                    // was edited during the work.
                    self->stored_ = recipe;
                    self->note_ = "Made again: " + formatMinutesSeconds(current->duration) + ".";
                    self->error_.reset();
                    self->finish();
                }
            },
            env);
    });
}

} // namespace orvane
