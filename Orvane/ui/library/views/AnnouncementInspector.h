#pragma once
// The inspector of one selected announcement: the title-and-notes draft with "Save", "Cancel"
// (Escape) and "Replace Audio…", the measurements, the chime picker with the emergency caption,
// the extra-gain stepper, the kind, "Used by", the regenerate section of a generated
// announcement, the preview and the audition on the PA (after a confirmation), "Duplicate",
// "Show in Folder", "Export Audio…" and the preview's error row. Every control but the draft
// writes and saves at once through AnnouncementInspectorModel. Going away applies a savable
// draft while the announcement exists. Main thread.

#include "Orvane/ui/library/AnnouncementInspectorModel.h"
#include "Orvane/ui/library/views/DraftInspector.h"
#include "Orvane/ui/library/views/LibraryServices.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace orvane {

class ChimePicker;
class LibraryHost;
class RegenerateSection;

class AnnouncementInspector : public DraftInspector {
    Q_OBJECT
public:
    AnnouncementInspector(LibraryStore& store, QUuid id, LibraryHost& host, const LibraryServices& services,
                          std::function<void()> onDuplicate, QWidget* parent = nullptr);
    ~AnnouncementInspector() override;

    QUuid id() const { return id_; }
    AnnouncementInspectorModel& model() { return model_; }
    // Reads the announcement again into every control but the fields being typed in.
    void refresh();

    QPushButton* previewButton() const { return preview_; }
    QPushButton* auditionButton() const { return audition_; }
    QLabel* errorRow() const { return error_; }
    QLabel* usedByLabel() const { return usedBy_; }
    QLabel* gainLabel() const { return gain_; }
    RegenerateSection* regenerateSection() const { return regenerate_; }

    // The preview button's action.
    void togglePreview();

private:
    LibraryStore& store_;
    QUuid id_;
    LibraryHost& host_;
    const LibraryServices& services_;
    AnnouncementInspectorModel model_;
    QLabel* measurements_ = nullptr;
    ChimePicker* chime_ = nullptr;
    QLabel* emergency_ = nullptr;
    QLabel* gain_ = nullptr;
    QToolButton* gainDown_ = nullptr;
    QToolButton* gainUp_ = nullptr;
    QPushButton* speech_ = nullptr;
    QPushButton* music_ = nullptr;
    QLabel* usedBy_ = nullptr;
    RegenerateSection* regenerate_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* audition_ = nullptr;
    QLabel* error_ = nullptr;
};

} // namespace orvane
