#pragma once
// The library page's sheets: the chime choice for picked files ("Import N files"), the record
// sheet over its Recorder and RecordSheetModel, and the generate sheet over GenerateSheetModel
// with its persisted engine and voice choices. Each is a window-modal dialog deleted when it
// closes; Return presses the default button and Escape "Cancel". Main thread.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QBoxLayout;

namespace orvane {

class ChimePicker;
class ChimeSource;
class Defaults;
class GenerateSheetModel;
class LibraryPageModel;
class RecordSheetModel;
class Recorder;
class TrimmedWaveform;

// Presented while the page model has a pending import; "Import" runs importPending, any other
// way of closing drops the picked files.
class ImportChimeSheet : public QDialog {
    Q_OBJECT
public:
    ImportChimeSheet(LibraryPageModel& page, ChimeSource* chimes, QWidget* parent = nullptr);
    QPushButton* importButton() const { return import_; }

private:
    QPushButton* import_ = nullptr;
};

// The desktop's file dialog for audio files, several at once; empty when cancelled.
std::vector<std::filesystem::path> chooseAudioFilesDialog(QWidget* parent);

class RecordSheet : public QDialog {
    Q_OBJECT
public:
    // The sheet owns the recorder and the model made over it.
    RecordSheet(std::unique_ptr<Recorder> recorder,
                const std::function<std::unique_ptr<RecordSheetModel>(Recorder&)>& makeModel, ChimeSource* chimes,
                QWidget* parent = nullptr);
    ~RecordSheet() override;

    RecordSheetModel& model() { return *model_; }
    QLabel* area() const { return area_; }
    QLineEdit* titleField() const { return title_; }
    // The state's buttons right of the flexible space.
    std::vector<QPushButton*> stateButtons() const;
    // Escape and "Cancel": the take is thrown away.
    void reject() override;

private:
    void refresh();
    void refreshLevel();

    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<RecordSheetModel> model_;
    QLabel* input_ = nullptr;
    QLabel* area_ = nullptr;
    QProgressBar* level_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* take_ = nullptr;
    TrimmedWaveform* waveform_ = nullptr;
    QSlider* start_ = nullptr;
    QSlider* end_ = nullptr;
    QLabel* startText_ = nullptr;
    QLabel* endText_ = nullptr;
    QWidget* details_ = nullptr;
    QLineEdit* title_ = nullptr;
    ChimePicker* chime_ = nullptr;
    QLabel* error_ = nullptr;
    QBoxLayout* buttons_ = nullptr;
    bool closing_ = false;
};

class GenerateSheet : public QDialog {
    Q_OBJECT
public:
    // `defaults` keeps the engine and voice choices; `betterVoices` opens the help on voices.
    GenerateSheet(std::unique_ptr<GenerateSheetModel> model, Defaults& defaults, ChimeSource* chimes,
                  std::function<void()> betterVoices, QWidget* parent = nullptr);
    ~GenerateSheet() override;

    GenerateSheetModel& model() { return *model_; }
    QPlainTextEdit* textEditor() const { return text_; }
    QLineEdit* titleField() const { return title_; }
    QPushButton* listenButton() const { return listen_; }
    QPushButton* saveButton() const { return save_; }
    QComboBox* enginePicker() const { return engine_; }
    QComboBox* voicePicker() const { return voice_; }

private:
    void refresh();
    void fillVoices();

    std::unique_ptr<GenerateSheetModel> model_;
    Defaults& defaults_;
    QPlainTextEdit* text_ = nullptr;
    QComboBox* engine_ = nullptr;
    QComboBox* voice_ = nullptr;
    QPushButton* betterVoices_ = nullptr;
    QSlider* rate_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* listen_ = nullptr;
    QPushButton* save_ = nullptr;
    bool closing_ = false;
};

} // namespace orvane
