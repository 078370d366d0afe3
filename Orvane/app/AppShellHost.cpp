/*
 * Passes the shell's requests on to one AppModel, and the platform's work to the hooks given at
 * construction. It keeps no copy of the model's state, so answers such as isArmed or isDemo are
 * read afresh at each call. The model is held by reference and must outlive this object. An empty
 * reveal or requestQuit hook is skipped.
 */
#include "Orvane/app/AppShellHost.h"

#include "Orvane/base/Async.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/app/DemoLibrary.h"
#include "Orvane/app/PipelineImporter.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"

#include <QCoreApplication>

#include <unistd.h>

namespace orvane {

AppShellHost::AppShellHost(AppModel& model, Hooks hooks) : model_(model), hooks_(std::move(hooks))
{
}

LibraryStore& AppShellHost::store()
{
    return model_.store();
}

Defaults& AppShellHost::defaults()
{
    return model_.defaults();
}

const Clock& AppShellHost::clock()
{
    return model_.clock();
}

Calendar AppShellHost::calendar()
{
    return Calendar::current();
}

bool AppShellHost::isArmed()
{
    return model_.isolation().isArmed();
}

bool AppShellHost::isLocked()
{
    return model_.volunteer().isLocked();
}

bool AppShellHost::isDemo()
{
    return model_.isDemo();
}

void AppShellHost::showToast(const std::string& text)
{
    model_.showToast(text);
}

void AppShellHost::setPendingImport(std::optional<PendingImport> pending)
{
    if (!pending) {
        model_.setPendingImport(std::nullopt);
        return;
    }
    // The record is rebuilt field by field as the model's own type, so a field added to one has to
    // be carried over here too. `pending` is this call's own copy, so its manifest can be moved
    // out.
    AppModel::PendingImport p;
    p.id = pending->id;
    p.folder = pending->folder;
    p.manifest = std::move(pending->manifest);
    model_.setPendingImport(std::move(p));
}

transfer::ImportServices AppShellHost::importServices()
{
    transfer::ImportServices s;
    s.importAudio = pipelineImporter(model_.clock(), sharedBackgroundRunner());
    s.runner = &sharedBackgroundRunner();
    s.outputDevices = hooks_.outputDevices;
    // The log callback captures the model's pointer instead of `this`: it depends on the model's
    // lifetime, not on this host's.
    AppModel* model = &model_;
    s.log = [model](const std::string& line) { model->log().add(line); };
    return s;
}

void AppShellHost::applyStoredProfile()
{
    model_.applyCurrentProfile();
}

void AppShellHost::reloadZones()
{
    model_.reloadZones();
}

void AppShellHost::reveal(const std::filesystem::path& path)
{
    if (hooks_.reveal)
        hooks_.reveal(path);
}

bool AppShellHost::relaunch()
{
    const std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
    // The shell must be started before the quit is requested, because it waits for this process id
    // to end. If it can't start, the program stays open.
    if (!DemoLibrary::startRelaunchShell(program, ::getpid()))
        return false;
    if (hooks_.requestQuit)
        hooks_.requestQuit();
    return true;
}

void AppShellHost::standby(const std::string& source)
{
    model_.isolation().standby(source);
}

void AppShellHost::unpin()
{
    model_.engine().unpin();
}

void AppShellHost::flushPendingSettings()
{
    model_.flushPendingSettings();
}

} // namespace orvane
