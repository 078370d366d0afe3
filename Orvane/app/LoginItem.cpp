/*
 * Keeps a switch in step with an autostart file: a change writes or removes the file and then
 * reads it back, so the state follows what is on disk and not what was asked for.
 */
#include "Orvane/app/LoginItem.h"

#include "Orvane/app/DesktopEntry.h"
#include "Orvane/base/FileIO.h"

#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

LoginItem::LoginItem(fs::path entryFile, fs::path program, QObject* parent)
    : QObject(parent), entryFile_(std::move(entryFile)), program_(std::move(program))
{
    isEnabled_ = readStatus();
}

bool LoginItem::readStatus() const
{
    // A missing file and one that can't be read both count as not enabled. Each key is searched
    // with the line break before it, so it matches only at the start of a line.
    auto bytes = readWholeFile(entryFile_);
    if (!bytes)
        return false;
    // An entry the user switched off in the desktop's own settings counts as not enabled.
    return bytes->find("\nHidden=true") == std::string::npos &&
        bytes->find("\nX-GNOME-Autostart-enabled=false") == std::string::npos;
}

void LoginItem::setEnabled(bool on)
{
    std::string failure;
    if (on) {
        if (auto written = writeFileAtomically(entryFile_, DesktopEntry::text(program_, true)); !written)
            failure = written.error();
    } else {
        std::error_code ec;
        // Removing a file that is not there sets no error, so switching off twice succeeds.
        fs::remove(entryFile_, ec);
        if (ec)
            failure = ec.message();
    }
    if (failure.empty())
        error_.reset();
    else
        error_ = "Couldn't change the login item: " + failure;
    isEnabled_ = readStatus();
    emit changed();
}

} // namespace orvane
