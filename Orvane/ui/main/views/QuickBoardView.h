#pragma once
// The Quick Board page: the zone stop row while two or more zone jobs play, nine pads 3 × 3,
// the notice line, "Edit Board" / "Done", and the assign sheet of the button being assigned.
// Ctrl+1…9 press a pad once per physical press. Pads redraw every 0.1 s while one plays and
// every 60 s otherwise. The logic is QuickBoardModel's. Main thread.

#include "Orvane/ui/main/QuickBoardModel.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QDialog;
class QLabel;
class QPushButton;
class QTimer;

namespace orvane {

class AppModel;
class AssignSheet;
class ConsolePad;
class ZoneStopRow;

class QuickBoardView : public QWidget {
    Q_OBJECT
public:
    QuickBoardView(AppModel& app, PlaybackService* playback, QWidget* parent = nullptr);
    // With ports of the caller's (the playback service's press, the emergency request).
    QuickBoardView(AppModel& app, QuickBoardModel::Ports ports, QWidget* parent = nullptr);
    ~QuickBoardView() override;

    QuickBoardModel& model() { return *model_; }
    ConsolePad* pad(std::int64_t slot) const { return pads_[static_cast<std::size_t>(slot - 1)]; }
    QPushButton* editButton() const { return edit_; }
    QLabel* noticeLabel() const { return notice_; }
    // The open assign sheet, if any.
    AssignSheet* sheet() const { return sheet_; }
    // The offer to choose the PA device that a press with none chosen opens; null when closed.
    QDialog* deviceOffer() const;
    // Redraws the pads and the rows from the engine and the store.
    void redraw();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void drawPads();
    void syncSheet();
    void syncDeviceOffer();
    void showMenu(std::int64_t slot, const QPoint& at);

    AppModel& app_;
    std::unique_ptr<QuickBoardModel> model_;
    std::array<ConsolePad*, 9> pads_{};
    std::array<QWidget*, 9> outlines_{};
    std::array<std::optional<PadInfo>, 9> infos_{};
    ZoneStopRow* zoneRow_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* edit_ = nullptr;
    QTimer* padTimer_ = nullptr;
    AssignSheet* sheet_ = nullptr;
    QPointer<QDialog> offer_;
};

} // namespace orvane
