#pragma once
// What the library page's widgets need beyond their page models: the chime pickers' source
// (which also reports the audition player's playing id), the PA engine's state, the operator
// commands on one announcement (play on the PA, replace, show, export), the regenerate section's
// model and the record, generate and file sheets. The library page fills it from the
// application object; tests give fakes. Every member may be empty: the control that needs it
// is then left out or does nothing. Main thread.

#include <QUuid>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace orvane {

class ChimeSource;
class RegenerateModel;
struct Announcement;

struct LibraryServices {
    ChimeSource* chimes = nullptr;
    std::function<bool()> engineRunning;
    std::function<void(const QUuid&)> playOnPA; // an announcement
    std::function<void(const QUuid&)> playSequenceOnPA;
    std::function<void(const QUuid&)> replaceAudio;
    std::function<void(const QUuid&)> showFile;
    std::function<void(const QUuid&)> exportAudio;
    // The regenerate section's model of a generated announcement.
    std::function<std::unique_ptr<RegenerateModel>(const Announcement&)> regenerate;
    // The sheets of Add ▸ Record… and Add ▸ Generate from Text…, made over `parent`.
    std::function<QDialog*(QWidget* parent)> recordSheet;
    std::function<QDialog*(QWidget* parent)> generateSheet;
    // The file importer: audio files, several at once; empty when cancelled.
    std::function<std::vector<std::filesystem::path>(QWidget* parent)> chooseAudioFiles;
};

} // namespace orvane
