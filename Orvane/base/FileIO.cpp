#include "Orvane/base/FileIO.h"

#include <QFile>
#include <QSaveFile>

namespace orvane {

std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        return std::unexpected(f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::unexpected(f.errorString().toStdString());
    return bytes.toStdString();
}

std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes)
{
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        return std::unexpected(ec.message());
    QSaveFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::WriteOnly))
        return std::unexpected(f.errorString().toStdString());
    if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        f.cancelWriting();
        return std::unexpected(f.errorString().toStdString());
    }
    if (!f.commit())
        return std::unexpected(f.errorString().toStdString());
    return {};
}

} // namespace orvane
