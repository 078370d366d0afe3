#pragma once
// The generate sheet's logic: the recipe of the chosen engine, the title rule, rendering with
// the fallback to a system voice when the external engine fails, the preview and the save into
// the library. The generator and the preview are handed in (the application object's speech
// generator and audition player). A save whose audio came from the fallback voice also tells
// the application object (a toast), because the sheet closes over its message. Main thread.

#include "Orvane/content/ImportPipeline.h"
#include "Orvane/content/SpeechGenerator.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/model/values/GenerationRecipe.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class LibraryHost;
class LibraryStore;

// Saved title: `title` as typed when it has more than blanks (line breaks count as text), else
// the first six pieces of `text` split at U+0020 only, empty pieces dropped, joined by a space.
std::string generatedTitle(const std::string& title, const std::string& text);

class GenerateSheetModel : public QObject {
    Q_OBJECT

public:
    using Generate = std::function<void(const GenerationRecipe&, SpeechGenerator::RecipeDone)>;
    // Plays the file on this computer; the refusal's or failure's text.
    using Preview = std::function<std::optional<std::string>(const std::filesystem::path&)>;

    GenerateSheetModel(LibraryStore& store, LibraryHost& host, Generate generate, Preview preview,
                       std::vector<SpeechVoice> voices, std::string defaultVoiceName,
                       ImportPipeline::Environment importEnvironment = {}, QObject* parent = nullptr);

    // Persisted choices ("ttsEngine", "generateVoice", "generateExternalVoice"), kept by the caller.
    std::string engine = "system";
    std::string voiceID;
    std::string externalVoice;
    std::string text;
    std::string title;
    double rate = 0.5;
    std::optional<ChimeChoice> chime;

    void setEngine(std::string value); // clears the error
    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    bool closed() const { return closed_; }
    const std::optional<GenerationRecipe>& lastRecipe() const { return lastRecipe_; }
    // "Listen on headphones" and "Save to Library": not busy and some text (blanks count).
    bool canRun() const { return !busy_ && !text.empty(); }
    std::string mainButtonTitle() const { return busy_ ? "Working\u2026" : "Save to Library"; }

    const std::vector<SpeechVoice>& voices() const { return voices_; }
    std::string voiceDisplayName() const;
    GenerationRecipe systemRecipe() const;
    GenerationRecipe externalRecipe() const;

    void listen();
    void save();

signals:
    void changed();

private:
    void render(std::function<void(std::optional<std::filesystem::path>)> done);
    void fail(const std::string& description);

    LibraryStore& store_;
    LibraryHost& host_;
    Generate generate_;
    Preview preview_;
    std::vector<SpeechVoice> voices_;
    std::string defaultVoiceName_;
    ImportPipeline::Environment importEnvironment_;
    bool busy_ = false;
    bool closed_ = false;
    bool fellBack_ = false;
    std::optional<std::string> error_;
    std::optional<GenerationRecipe> lastRecipe_;
    std::optional<std::filesystem::path> previewFile_;
};

} // namespace orvane
