#pragma once
// The regenerate section of a generated announcement's inspector, over its RegenerateModel
// (which it owns): the spoken text, the voice (read-only for the external engine), the speed,
// "Listen on this computer" and "Regenerate" ("Working…" while busy), the error and the note.
// Main thread.

#include <QGroupBox>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

namespace orvane {

class RegenerateModel;

class RegenerateSection : public QGroupBox {
    Q_OBJECT
public:
    explicit RegenerateSection(std::unique_ptr<RegenerateModel> model, QWidget* parent = nullptr);
    ~RegenerateSection() override;

    RegenerateModel& model() { return *model_; }
    QPlainTextEdit* textEditor() const { return text_; }
    QComboBox* voicePicker() const { return voice_; }
    QPushButton* listenButton() const { return listen_; }
    QPushButton* regenerateButton() const { return regenerate_; }
    QLabel* noteLabel() const { return note_; }
    QLabel* errorLabel() const { return error_; }

private:
    void refresh();

    std::unique_ptr<RegenerateModel> model_;
    QLabel* older_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QComboBox* voice_ = nullptr;
    QLabel* externalVoice_ = nullptr;
    QSlider* rate_ = nullptr;
    QPushButton* listen_ = nullptr;
    QPushButton* regenerate_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace orvane
