#pragma once
// The whole library page over its page model: the toolbar ("Show" announcements or sequences,
// the "Add" menu, the "Inspector" button, an import's progress), the list (LibraryView) and the
// inspector pane beside it, which shows the bulk inspector, the inspector of the selected
// announcement or sequence, or "No Selection". It presents the page's sheets: the delete
// confirmation, the "Library" alert, the chime choice for picked files, and the record and
// generate sheets. It redraws after every save of the store (an undo from the Edit menu
// included), once per turn of the event loop. Main thread.

#include "Orvane/ui/library/views/LibraryServices.h"

#include <QPointer>
#include <QWidget>

#include <string>

class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace orvane {

class LibraryPageModel;
class LibraryView;

class LibraryWorkspace : public QWidget {
    Q_OBJECT
public:
    LibraryWorkspace(LibraryPageModel& model, LibraryServices services, QWidget* parent = nullptr);
    ~LibraryWorkspace() override;

    LibraryView& view() { return *view_; }
    // The inspector shown now (an AnnouncementInspector, a bulk inspector, a SequenceInspector
    // or the "No Selection" label); null while the pane is hidden.
    QWidget* inspector() const { return inspector_; }
    QToolButton* addButton() const { return add_; }
    QLabel* progressLabel() const { return progress_; }
    LibraryPageModel& model() const { return model_; }
    // The sheet or alert open now (also one an inspector opened), if any.
    QDialog* openSheet() const;

    // Add ▸ items.
    void importAudioFiles();
    void record();
    void generate();

    // A list row's context menu: for an announcement the preview, "Replace Audio…", "Duplicate",
    // "Show in Folder", "Export Audio…" and "Delete…"; for a sequence "Duplicate" and "Delete…".
    // "Delete…" deletes that row only, whatever else is selected.
    void fillRowMenu(QMenu& menu, const QUuid& id, bool sequence);

    // Reads the model and the store again: toolbar, list, pane, and the sheets it calls for.
    void sync();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sizes the inspector column to the room beside the list.
    void fitPane();
    void syncPane();
    std::string paneKey();
    QWidget* makeInspector();
    void scheduleSync();

    LibraryPageModel& model_;
    LibraryServices services_;
    LibraryView* view_ = nullptr;
    QPushButton* showAnnouncements_ = nullptr;
    QPushButton* showSequences_ = nullptr;
    QToolButton* add_ = nullptr;
    QPushButton* inspectorButton_ = nullptr;
    QLabel* progress_ = nullptr;
    QScrollArea* pane_ = nullptr;
    QWidget* inspector_ = nullptr;
    std::string paneKey_;
    QPointer<QDialog> deleteSheet_;
    QPointer<QDialog> alert_;
    QPointer<QDialog> chimeSheet_;
    QPointer<QDialog> sheet_; // record or generate
    std::uint64_t saveObserver_ = 0;
    bool syncPending_ = false;
};

} // namespace orvane
