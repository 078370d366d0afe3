#pragma once
// Shows the window-wide presentation WindowPresentations names, one at a time over the main
// window: the setup-code sheet, the re-arm, replay and emergency-preview alerts, the import
// sheet, the Emergency PIN sheet and the first-run sheet. Alerts are modal and answered before
// the next one shows; a sheet closed by any way puts its value to rest; a sheet whose value was
// replaced is shown again for the newer value. The application object's requests for the
// window bring it forward. Main thread.

#include "Orvane/ui/main/WindowPresentations.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

namespace orvane {

class AppModel;
class Calendar;
class Dialogs;

class WindowPresenter : public QObject {
    Q_OBJECT
public:
    // Sheets made by the composition root; an empty factory leaves that sheet out and puts its
    // value to rest at once.
    struct Sheets {
        std::function<QDialog*(QWidget* parent)> importSheet;
        std::function<QDialog*(QWidget* parent, std::function<void()> done)> firstRun;
        // Shows the main window (from the tray too), un-minimised, raised and active: run when
        // the application object asks for the window, as an emergency request from a hot key,
        // the control socket or a Shortcuts action does before its PIN sheet.
        std::function<void()> bringForward;
    };

    WindowPresenter(WindowPresentations& presentations, AppModel& app, Dialogs& dialogs, const Calendar& calendar,
                    QWidget* window, Sheets sheets, QObject* parent = nullptr);
    ~WindowPresenter() override;

    // The sheet open now, if any (alerts run inside the toolkit's modal loop).
    QDialog* sheet() const { return sheet_; }

protected:
    // A sheet hidden with the window (closed to the tray) shows again when the window does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    void present();
    void openSheet(QDialog* sheet, Presentation kind);
    void sheetClosed(Presentation kind);
    void askRearm();

    WindowPresentations& presentations_;
    AppModel& app_;
    Dialogs& dialogs_;
    const Calendar& calendar_;
    QWidget* window_;
    Sheets sheets_;
    QPointer<QDialog> sheet_;
    Presentation sheetKind_ = Presentation::codeSheet;
    bool inAlert_ = false;
    bool posted_ = false;
};

} // namespace orvane
