/*
 * Turns the sheet's text into speech and either previews the file or imports it into the library.
 * listen() and save() both go through render(), which tries the chosen engine, falls back from the
 * external one to a system voice, and hands on a file or nothing. busy_ is set before rendering
 * starts and keeps a second run out until the first has ended. Results arrive in callbacks that
 * may outlive the model, so each checks a QPointer before touching it. Views follow the state
 * through changed().
 */
#include "Orvane/ui/library/GenerateSheetModel.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/library/LibraryHost.h"

#include <QPointer>

namespace orvane {

std::string generatedTitle(const std::string& title, const std::string& text)
{
    // A line break is not in this set, so a title holding only a line break is kept as typed.
    const auto first = title.find_first_not_of(" \t\v\f");
    if (first != std::string::npos)
        return title;
    std::string out;
    int pieces = 0;
    std::size_t at = 0;
    // "Doors  open now" gives the pieces "Doors", an empty one from the double space that is
    // dropped, "open" and "now". The last piece ends at the text's size, which puts `at` one past
    // it and stops the loop.
    while (at <= text.size() && pieces < 6) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) {
            out += (out.empty() ? "" : " ") + text.substr(at, end - at);
            ++pieces;
        }
        at = end + 1;
    }
    return out;
}

GenerateSheetModel::GenerateSheetModel(LibraryStore& store, LibraryHost& host, Generate generate, Preview preview,
                                       std::vector<SpeechVoice> voices, std::string defaultVoiceName,
                                       ImportPipeline::Environment importEnvironment, QObject* parent)
    : QObject(parent),
      store_(store),
      host_(host),
      generate_(std::move(generate)),
      preview_(std::move(preview)),
      voices_(std::move(voices)),
      defaultVoiceName_(std::move(defaultVoiceName)),
      importEnvironment_(importEnvironment)
{
}

void GenerateSheetModel::setEngine(std::string value)
{
    if (value != engine)
        error_.reset();
    engine = std::move(value);
    emit changed();
}

std::string GenerateSheetModel::voiceDisplayName() const
{
    if (engine == "external")
        return "External \u00B7 " + externalVoice;
    // An empty voiceID stands for the default voice and must not match a listed voice, even one
    // with an empty identifier.
    for (const auto& v : voices_)
        if (v.identifier == voiceID && !voiceID.empty())
            return v.name;
    return defaultVoiceName_.empty() ? "System voice" : defaultVoiceName_;
}

GenerationRecipe GenerateSheetModel::systemRecipe() const
{
    for (const auto& v : voices_)
        if (v.identifier == voiceID && !voiceID.empty())
            return {text, "system", voiceID, v.name, float(rate)};
    return {text, "system", voiceID, defaultVoiceName_.empty() ? "System voice" : defaultVoiceName_, float(rate)};
}

GenerationRecipe GenerateSheetModel::externalRecipe() const
{
    return {text, "external", externalVoice, "External \u00B7 " + externalVoice, float(rate)};
}

void GenerateSheetModel::fail(const std::string& description)
{
    error_ = description;
    busy_ = false;
    emit changed();
}

// Calls done with the file, or with nothing when the system voice fails too; error_ then says why.
// If the model is destroyed meanwhile, done is not called at all. The recipes are copied before
// generating starts, so later edits in the sheet don't change what is spoken.
void GenerateSheetModel::render(std::function<void(std::optional<std::filesystem::path>)> done)
{
    QPointer<GenerateSheetModel> self(this);
    const GenerationRecipe system = systemRecipe();
    auto withSystem = [this, self, system, done](std::optional<std::string> fallbackNote) {
        generate_(system, [self, system, done, fallbackNote](auto result) {
            if (!self)
                return;
            if (!result) {
                self->error_ = SpeechGenerator::describe(result.error());
                done(std::nullopt);
                return;
            }
            self->lastRecipe_ = system;
            // A note is passed only after the external engine has failed, so its presence marks
            // the audio as coming from the fallback.
            self->fellBack_ = fallbackNote.has_value();
            done(*result);
        });
    };
    if (engine != "external") {
        withSystem(std::nullopt);
        return;
    }
    const GenerationRecipe external = externalRecipe();
    generate_(external, [self, external, done, withSystem](auto result) {
        if (!self)
            return;
        if (result) {
            self->lastRecipe_ = external;
            self->fellBack_ = false;
            done(*result);
            return;
        }
        const std::string note =
            SpeechGenerator::describe(result.error()) + " This time a system voice was used instead.";
        // The note stays in error_ when the system voice succeeds, and save() takes the text of
        // its toast from there. If the system voice fails as well, its own error replaces the
        // note.
        self->error_ = note;
        // Shows the note at once, while the system voice is still working.
        emit self->changed();
        withSystem(note);
    });
}

void GenerateSheetModel::listen()
{
    if (!canRun())
        return;
    busy_ = true;
    emit changed();
    QPointer<GenerateSheetModel> self(this);
    render([self](std::optional<std::filesystem::path> file) {
        if (!self)
            return;
        if (file) {
            self->previewFile_ = *file;
            // A refused preview sets the error but keeps the file in previewFile_.
            if (self->preview_)
                if (auto refused = self->preview_(*file))
                    self->error_ = *refused;
        }
        self->busy_ = false;
        emit self->changed();
    });
}

void GenerateSheetModel::save()
{
    if (!canRun())
        return;
    busy_ = true;
    emit changed();
    // The operation goes on when the sheet closes: what it needs is copied or outlives it.
    QPointer<GenerateSheetModel> self(this);
    // The host is the page's: reached only through a sheet model that still lives.
    render([self, store = &store_, env = importEnvironment_](std::optional<std::filesystem::path> file) {
        if (!self)
            return;
        if (!file) {
            self->busy_ = false;
            emit self->changed();
            return;
        }
        // Everything the import's callback needs from the model is copied here, because the model
        // may be gone when the import ends.
        const std::string savedTitle = generatedTitle(self->title, self->text);
        const std::string detail = self->lastRecipe_ ? self->lastRecipe_->voiceName : self->voiceDisplayName();
        const auto recipe = self->lastRecipe_;
        const auto chime = self->chime;
        const bool fellBack = self->fellBack_;
        const std::string fallbackNote = self->error_.value_or("");
        ImportPipeline::importAudio(
            *file, *store, savedTitle, SourceKind::generated, detail,
            [self, store, file = *file, recipe, chime, fellBack, fallbackNote](auto result) {
                if (!result) {
                    if (self)
                        self->fail(result.error().description);
                    return;
                }
                // Only a newly added announcement gets the chime and recipe; with any other result
                // no announcement is changed here.
                if (result->kind == ImportPipeline::ImportResult::Kind::added && result->announcement) {
                    const auto added = store->announcementWithID(result->announcement->id);
                    if (added) {
                        store->context().modify(added, [&](Announcement& a) {
                            // Without a chosen chime the override stays as the import left it.
                            if (chime)
                                a.chimeOverrideRaw = chime->raw();
                            setGeneration(a, recipe);
                        });
                        store->save();
                    }
                }
                // The rendered file is removed after the import; the error code overload keeps a
                // failed removal from throwing.
                std::error_code ec;
                std::filesystem::remove(file, ec);
                if (self && fellBack)
                    self->host_.toast(fallbackNote);
                // closed_ and busy_ are both set before the signal, so a listener sees the
                // finished state in one step.
                if (self) {
                    self->closed_ = true;
                    self->busy_ = false;
                    emit self->changed();
                }
            },
            env);
    });
}

} // namespace orvane
