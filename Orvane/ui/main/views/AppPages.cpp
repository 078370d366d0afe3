/*
 * Joins the application object, the models and the views into finished widgets: the Pre-Show Check
 * page, the first-run sheet and the device rows. The page and the sheet are built model first,
 * because the view's constructor takes the model; the view then becomes the parent of what it was
 * built on. Callbacks keep a reference to the application object, which must therefore outlive the
 * widgets. An empty confirm, demo or silent output service simply leaves out its control or
 * connection.
 */
#include "Orvane/ui/main/views/AppPages.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/ui/main/AppPreShowState.h"
#include "Orvane/ui/main/FirstRunModel.h"
#include "Orvane/ui/main/PreShowPageModel.h"
#include "Orvane/ui/main/views/BluetoothKeepAwakeRow.h"
#include "Orvane/ui/main/views/BluetoothPARow.h"
#include "Orvane/ui/main/views/FirstRunView.h"
#include "Orvane/ui/main/views/PreShowCheckView.h"
#include "Orvane/ui/main/views/SilentOutputRowView.h"
#include "Orvane/ui/main/views/TestToneButtons.h"

#include <QVBoxLayout>

namespace orvane {

QWidget* makePreShowPage(AppModel& app, const PreShowPageServices& services, QWidget* parent)
{
    auto* state = new AppPreShowState(app);
    auto* model = new PreShowPageModel(
        {*state, app.store(), services.clipboard, app.log(), app.defaults(), app.clock(), &app.volunteer()},
        services.calendar, services.version, services.host);
    auto* view = new PreShowCheckView(*model, parent);
    // Neither object had a parent until now; from here on, deleting the view deletes both.
    state->setParent(view);
    model->setParent(view);
    if (services.confirm)
        view->setToneControls(new TestToneButtons(app, TestToneButtons::Kind::quickCheck, services.confirm));
    QObject::connect(state, &AppPreShowState::changed, view, &PreShowCheckView::refresh);
    return view;
}

QDialog* makeFirstRunSheet(AppModel& app, const FirstRunSheetServices& services, std::function<void()> done,
                           QWidget* parent)
{
    auto* host = new AppFirstRun(app, services.host);
    auto* model = new FirstRunModel(*host, app.volunteer(), app.store());
    // Marked complete before the sheet closes, so that its closing is not taken for a dismissal.
    QObject::connect(model, &FirstRunModel::done, model, [done = std::move(done)] {
        if (done)
            done();
    });
    // The device and tone steps follow the pin and the device list; the later steps are left
    // alone, so a device coming or going never takes the code field from under the operator.
    QObject::connect(host, &AppFirstRun::changed, model, [model] {
        // Steps 0 and 1 are redrawn on a device change; from step 2 on the signal stops here.
        if (model->step() <= 1)
            emit model->changed();
    });
    FirstRunView::Parts parts;
    parts.openSettings = services.openSettings;
    // The view may call this after makeFirstRunSheet has returned, when `services` can be gone, so
    // both functions are copied into the lambda and only the application object is held by
    // reference.
    parts.bluetoothRows = [&app, paired = services.pairedSpeakers, open = services.openSettings] {
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // Made unlocked with `false`, where makeSpeakerNotListedRows passes the armed state.
        column->addWidget(new BluetoothPARow(app, false, paired, open));
        column->addWidget(new BluetoothKeepAwakeRow(app));
        return rows;
    };
    if (services.silentOutput)
        parts.silentOutputRow = [&app, source = services.silentOutput] { return makeSilentOutputRow(app, source); };
    parts.toneControls = [&app] { return new TestToneButtons(app, TestToneButtons::Kind::reference, nullptr); };
    auto* view = new FirstRunView(*model, std::move(parts), parent);
    host->setParent(view);
    model->setParent(view);
    if (services.openDemo)
        QObject::connect(view, &FirstRunView::demoRequested, view, services.openDemo);
    return view;
}

QWidget* makeSilentOutputRow(AppModel& app, const SilentOutputSource& source)
{
    if (!source)
        return nullptr;
    // source() is called anew for each row made, so the row works with whatever installer that
    // call returns.
    return new SilentOutputRowView(source(), app.monitor(), app.isolation(),
                                   [&app](const std::string& line) { app.log().add(line); });
}

QWidget* makeSpeakerNotListedRows(AppModel& app, BluetoothConnectSheet::Source pairedSpeakers,
                                  OpenSystemSettings openSettings, const SilentOutputSource& silentOutput)
{
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A holder of its own keeps the Bluetooth row's place: a remade row goes inside it and so
    // stays above the silent output row, instead of landing at the end of the column.
    auto* bluetooth = new QWidget;
    auto* place = new QVBoxLayout(bluetooth);
    place->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bluetooth);
    // The Bluetooth row is made afresh, locked or not, each time Live or Standby completes.
    const auto makeBluetoothRow = [&app, bluetooth, place, pairedSpeakers, openSettings] {
        // Deleting the old row at once also takes it out of the layout; without this each change
        // would stack one more row. The first call finds none to delete.
        qDeleteAll(bluetooth->findChildren<BluetoothPARow*>(Qt::FindDirectChildrenOnly));
        place->addWidget(new BluetoothPARow(app, app.isolation().isArmed(), pairedSpeakers, openSettings));
    };
    // The signal reports only later changes, so the first row is made by hand.
    makeBluetoothRow();
    QObject::connect(&app.isolation(), &IsolationController::isArmedChanged, bluetooth, makeBluetoothRow);
    if (QWidget* silent = makeSilentOutputRow(app, silentOutput))
        column->addWidget(silent);
    return rows;
}

OpenSystemSettings systemSettingsOpener(AppModel& app, SystemSettings& settings)
{
    // The returned function keeps both references, so the application object and `settings` must
    // outlive every copy of it.
    return [&app, &settings](SystemSettings::Pane pane) {
        if (!settings.open(pane))
            app.showToast(SystemSettings::unavailableText(pane));
    };
}

} // namespace orvane
