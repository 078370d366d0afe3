/*
 * Looks for xdg-open afresh on each call, and passes the path as a file URL so that characters
 * such as # are not read as URL syntax.
 */
#include "Orvane/platform/linux/DesktopFileOpener.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace orvane {

bool DesktopFileOpener::hasLauncher()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

bool DesktopFileOpener::open(const std::filesystem::path& file)
{
    if (!hasLauncher())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

} // namespace orvane
