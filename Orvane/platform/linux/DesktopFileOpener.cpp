#include "Orvane/platform/linux/DesktopFileOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace orvane {

bool DesktopFileOpener::open(const std::filesystem::path& file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

} // namespace orvane
