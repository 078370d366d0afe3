#pragma once
// The control for choosing the chime before an announcement (or a sequence, a step, a zone, the
// show's default): a pop-up list with the default row, "No chime", the built-in chimes in
// sections, the operator's own sounds and "Add Your Own Sound…", a play button that previews
// the chosen chime on this computer (not the PA), the emergency warning and an error line.
// It writes only the bound selection (absent: use the default). Main thread.

#include "Orvane/ui/kit/Binding.h"
#include "Orvane/ui/kit/ChimeSource.h"

#include <QAbstractButton>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;

namespace orvane {

// The play button beside the picker: stop while its own preview plays, else play; disabled when
// asked, except that a preview that plays can always be stopped.
class ChimePlayButton : public QAbstractButton {
    Q_OBJECT
public:
    ChimePlayButton(ChimeSource* audition, QUuid id, bool disabled, std::function<void()> action,
                    QWidget* parent = nullptr);
    void setDisabledUnlessPlaying(bool disabled);
    bool isPlaying() const;
    QString symbolName() const;
    QSize sizeHint() const override { return {14, 18}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    ChimeSource* audition_;
    QUuid id_;
    bool disabled_;
};

class ChimePicker : public QWidget {
    Q_OBJECT
public:
    // Opens a chooser for one audio file and calls done with its path, or with nothing when it
    // was cancelled or failed. The default shows the desktop's file dialog.
    using FileChooser = std::function<void(QWidget* parent, std::function<void(std::optional<QString>)> done)>;

    struct Options {
        QString title;
        Binding<std::optional<ChimeChoice>> selection;
        bool allowsDefault = true;
        bool allowsEmergency = false;
        std::optional<QString> defaultLabel;
        std::optional<ChimeChoice> defaultChoice;
        std::optional<QUuid> previewID; // made once when not given
        bool titleAbove = false;        // the title on a line of its own, for a narrow column
        FileChooser chooseFile;
    };

    static const QString& emergencyWarningText();

    ChimePicker(ChimeSource* source, Options options, QWidget* parent = nullptr);

    // The bound selection changed elsewhere: show it (and stop this picker's preview).
    void refresh();
    // The default row's text follows what it stands for (a profile chime renamed or changed).
    void setDefaultLabel(const std::optional<QString>& label);

    // The chime that the play button previews.
    ChimeChoice effectiveChime() const;
    bool warningShown() const;
    std::optional<QString> error() const { return error_; }
    bool importing() const { return importing_; }
    QUuid previewID() const { return previewID_; }
    QComboBox* comboBox() const { return combo_; }
    ChimePlayButton* playButton() const { return play_; }
    // The tag of the row shown as chosen ("" when none is), and every row's tag and text.
    QString shownTag() const;
    struct Row {
        QString tag; // "" for section headers and the divider
        QString text;
        bool header = false;
        bool divider = false;
    };
    std::vector<Row> rows() const;

    // Chooses a row as the operator does (by its tag).
    void chooseTag(const QString& tag);
    // The play button's action.
    void preview();

private:
    void rebuildRows();
    // Drops the refusal shown while the system output was the PA device once it no longer is.
    void forgetOutdatedRefusal();
    void showSelection();
    void selectionChanged();
    void finishImport(const std::optional<QString>& path);
    void updateLines();

    ChimeSource* source_;
    Options options_;
    QUuid previewID_;
    bool importing_ = false;
    std::optional<QString> error_;
    long long customVersion_ = 0;
    std::optional<ChimeChoice> lastSelection_;
    QComboBox* combo_;
    ChimePlayButton* play_;
    QWidget* warning_;
    QLabel* errorLine_;
};

} // namespace orvane
