/*
 * Shows the alert or sheet for whatever presentations_ holds as current, one at a time, and
 * reports the answer back. Each change reaches changed(), which withdraws a sheet that no longer
 * applies and posts present() to the event loop. Alerts block inside present(), while sheets open
 * without blocking and end in sheetClosed(); both then come back to changed(), so the next
 * presentation follows. sheet_, inAlert_ and posted_ together keep a second one from starting.
 */
#include "Orvane/ui/shell/WindowPresenter.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/app/Dialogs.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/playback/EmergencySheetModel.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"
#include "Orvane/ui/shell/EmergencySheet.h"

#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace orvane {

WindowPresenter::WindowPresenter(WindowPresentations& presentations, AppModel& app, Dialogs& dialogs,
                                 const Calendar& calendar, QWidget* window, Sheets sheets, QObject* parent)
    : QObject(parent),
      presentations_(presentations),
      app_(app),
      dialogs_(dialogs),
      calendar_(calendar),
      window_(window),
      sheets_(std::move(sheets))
{
    // A presentation whose sheet has no builder is declared as not offered.
    presentations_.setOffered(Presentation::importSheet, bool(sheets_.importSheet));
    presentations_.setOffered(Presentation::firstRun, bool(sheets_.firstRun));
    connect(&presentations_, &WindowPresentations::currentChanged, this, &WindowPresenter::changed);
    if (window_)
        window_->installEventFilter(this);
    connect(&app_, &AppModel::mainWindowRequested, this, [this] {
        if (sheets_.bringForward)
            sheets_.bringForward();
    });
    // Picks up a presentation that was already current before the signal was connected.
    changed();
}

WindowPresenter::~WindowPresenter()
{
    if (sheet_) {
        // Disconnected first, so that deleting the sheet cannot call back into a presenter that is
        // being destroyed.
        sheet_->disconnect(this);
        delete sheet_;
    }
}

bool WindowPresenter::eventFilter(QObject* watched, QEvent* event)
{
    // Reopens a sheet that is hidden while its window is being shown. It waits for the event loop
    // so that the show event is finished, then checks everything again, as the sheet may be gone
    // or the window hidden by then.
    if (watched == window_ && event->type() == QEvent::Show && sheet_ && !sheet_->isVisible())
        QTimer::singleShot(0, this, [this] {
            if (sheet_ && window_->isVisible() && !sheet_->isVisible())
                sheet_->open();
        });
    return QObject::eventFilter(watched, event);
}

void WindowPresenter::changed()
{
    // A sheet whose value was replaced or put to rest elsewhere goes without acting.
    if (sheet_) {
        const auto current = presentations_.current();
        // The emergency sheet's model is built from one particular request, so even the same kind
        // needs a new sheet when the value changes. The import sheet is rebuilt in the same way.
        if (current == sheetKind_ && sheetKind_ != Presentation::emergencyPIN &&
            sheetKind_ != Presentation::importSheet)
            return; // a flag that stays raised: the sheet stays
        // Disconnected before hiding, so no late finished signal reaches sheetClosed(), which
        // would close the value that has just replaced this one.
        sheet_->disconnect(this);
        sheet_->hide();
        // Deferred, because the change may have come from a call the sheet itself is still making,
        // such as submitting a PIN.
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    // Several changes in one turn lead to a single present(). During an alert nothing is posted,
    // since present() calls changed() once the alert is over.
    if (inAlert_ || posted_)
        return;
    // Shown from the event loop, never inside the signal of the service that raised it.
    posted_ = true;
    QTimer::singleShot(0, this, [this] {
        posted_ = false;
        present();
    });
}

void WindowPresenter::present()
{
    if (sheet_ || inAlert_)
        return;
    // Read only now, so a presentation withdrawn since the post is not shown.
    const auto current = presentations_.current();
    if (!current)
        return;
    switch (*current) {
    case Presentation::codeSheet:
        // The main window's sheet: a right code only unlocks; the sidebar follows the lock.
        openSheet(new CodeEntrySheet(app_.volunteer(), {}, window_), *current);
        return;
    case Presentation::rearm:
        askRearm();
        break;
    case Presentation::replay: {
        // The alert runs a nested event loop in which changed() can be called; the flag keeps
        // another sheet or alert from opening over it.
        inAlert_ = true;
        const int answer =
            dialogs_.alert({WindowPresentations::kReplayTitle, presentations_.replayMessage(), {"Replay", "Skip"}});
        inAlert_ = false;
        // Only the first button, index 0, means yes; Skip, Escape and -1 all count as no.
        presentations_.answerReplay(answer == 0);
        break;
    }
    case Presentation::emergencyPreview: {
        inAlert_ = true;
        const int answer = dialogs_.alert({WindowPresentations::kPreviewTitle,
                                           presentations_.previewMessage(),
                                           {"Preview on This Computer", "Cancel"}});
        inAlert_ = false;
        presentations_.answerPreview(answer == 0);
        break;
    }
    case Presentation::importSheet:
        if (QDialog* sheet = sheets_.importSheet ? sheets_.importSheet(window_) : nullptr)
            openSheet(sheet, *current);
        else
            presentations_.closeImport();
        return;
    case Presentation::emergencyPIN: {
        // Relies on a request being set whenever emergencyPIN is current, as it is dereferenced
        // without a check.
        const auto& request = app_.emergencyRequest();
        auto model = std::make_unique<EmergencySheetModel>(
            *request, app_.emergencyPIN(), app_.defaults(), calendar_,
            [this](const EmergencyRequest& r, const std::string& pin) { return app_.submitEmergencyPIN(r, pin); },
            [this] { return app_.volunteer().isLocked(); });
        openSheet(new EmergencySheet(std::move(model), window_), *current);
        return;
    }
    case Presentation::firstRun:
        if (QDialog* sheet =
                sheets_.firstRun ? sheets_.firstRun(window_, [this] { presentations_.completeFirstRun(); }) : nullptr)
            openSheet(sheet, *current);
        return;
    }
    // Only the alert cases get here. The sheet cases return above and reach changed() when they
    // close.
    changed();
}

void WindowPresenter::openSheet(QDialog* sheet, Presentation kind)
{
    // Recorded before open(), so a change arriving from then on finds the sheet and can withdraw
    // it.
    sheet_ = sheet;
    sheetKind_ = kind;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (kind == Presentation::firstRun) {
        // Not dismissible: only its completion closes it.
        sheet->setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    // The kind is captured by value, so the handler reports the sheet it was made for whatever
    // sheetKind_ holds later.
    connect(sheet, &QDialog::finished, this, [this, kind] { sheetClosed(kind); });
    sheet->open();
}

void WindowPresenter::sheetClosed(Presentation kind)
{
    // Cleared first, because the close calls below can signal a change, and changed() must not
    // take the closing sheet for one still on show. WA_DeleteOnClose frees the sheet itself.
    sheet_ = nullptr;
    switch (kind) {
    case Presentation::codeSheet:
        presentations_.closeCodeSheet();
        break;
    case Presentation::importSheet:
        presentations_.closeImport();
        break;
    case Presentation::emergencyPIN:
        presentations_.closeEmergency();
        break;
    case Presentation::firstRun:
        if (presentations_.current() == Presentation::firstRun)
            present(); // closed without completing: it comes back
        break;
    default:
        break;
    }
    changed();
}

void WindowPresenter::askRearm()
{
    // Built here rather than through dialogs_.alert(), because the button and text must change
    // while the alert is open.
    QMessageBox box(window_);
    box.setObjectName(QStringLiteral("rearmAlert"));
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromUtf8(WindowPresentations::kRearmTitle));
    box.setInformativeText(QString::fromStdString(presentations_.rearmMessage()));
    QPushButton* goLive = box.addButton(QStringLiteral("Go Live Again"), QMessageBox::AcceptRole);
    QPushButton* notNow = box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box.setEscapeButton(notNow);
    auto refresh = [&] {
        goLive->setEnabled(presentations_.rearmEnabled());
        box.setInformativeText(QString::fromStdString(presentations_.rearmMessage()));
        // While going Live is not possible, Enter falls to Not Now.
        box.setDefaultButton(goLive->isEnabled() ? goLive : notNow);
    };
    refresh();
    // The button follows the engine while the alert stays open.
    auto running = connect(&app_.engine(), &PAEngine::runningChanged, &box, refresh);
    auto missing = connect(&app_.engine(), &PAEngine::deviceMissingChanged, &box, refresh);
    inAlert_ = true;
    box.exec();
    inAlert_ = false;
    // refresh uses locals of this function by reference, and the answer below may set off engine
    // signals, so both connections end first.
    disconnect(running);
    disconnect(missing);
    // A click counts only if the button is still enabled once the alert has closed.
    presentations_.answerRearm(box.clickedButton() == goLive && goLive->isEnabled());
}

} // namespace orvane
