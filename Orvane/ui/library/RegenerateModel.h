#pragma once
// The regenerate section of a generated announcement: the recipe draft, the rule that enables
// "Regenerate", the preview, and the regeneration that replaces the audio in place. It holds
// the announcement's id and fetches it again after each wait: when the announcement was deleted
// meanwhile, the generated file is deleted, nothing is changed and no event is written.
// Main thread.

#include "Orvane/content/ImportPipeline.h"
#include "Orvane/content/SpeechGenerator.h"
#include "Orvane/model/values/GenerationRecipe.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class LibraryStore;
struct Announcement;

class RegenerateModel : public QObject {
    Q_OBJECT

public:
    using Generate = std::function<void(const GenerationRecipe&, SpeechGenerator::RecipeDone)>;
    using Preview = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    RegenerateModel(LibraryStore& store, const Announcement& announcement, Generate generate, Preview preview,
                    std::vector<SpeechVoice> voices, ImportPipeline::Environment importEnvironment = {},
                    QObject* parent = nullptr);

    // The stored recipe, else empty text, "system", no voice, the source detail as its name, 0.5.
    GenerationRecipe draft;
    bool hasStoredRecipe() const { return stored_.has_value(); }
    const std::vector<SpeechVoice>& voices() const { return voices_; }
    // Picker choice: the voice and its name ("System voice" for the default or an unknown id).
    void chooseVoice(const std::string& identifier);

    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& note() const { return note_; }
    bool canListen() const;
    // Not busy, some text after trimming, and the draft differs from the stored recipe (the
    // rate compared as the stored 32-bit value).
    bool canRegenerate() const;
    std::string regenerateTitle() const { return busy_ ? "Working\u2026" : "Regenerate"; }

    void listen();
    void regenerate();

signals:
    void changed();

private:
    void finish();

    LibraryStore& store_;
    QUuid id_;
    Generate generate_;
    Preview preview_;
    std::vector<SpeechVoice> voices_;
    ImportPipeline::Environment importEnvironment_;
    std::optional<GenerationRecipe> stored_;
    bool busy_ = false;
    std::optional<std::string> error_;
    std::optional<std::string> note_;
};

} // namespace orvane
