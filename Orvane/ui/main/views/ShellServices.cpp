/*
 * Reaches the desktop through Qt: text goes to the clipboard, and a save dialog and a warning box
 * open over window_.
 */
#include "Orvane/ui/main/views/ShellServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace orvane {

void QtClipboard::setText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

std::optional<std::filesystem::path> WidgetLogExportDialogs::askSaveFile(const QString& suggestedName)
{
    // Opens in the home folder with the suggested name filled in.
    const QString file =
        QFileDialog::getSaveFileName(window_, QStringLiteral("Export CSV"), QDir::home().filePath(suggestedName),
                                     QStringLiteral("Comma-separated text (*.csv)"));
    // Qt returns an empty name when the operator cancels.
    if (file.isEmpty())
        return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

void WidgetLogExportDialogs::showAlert(const QString& title, const QString& message)
{
    // Returns only after the box is dismissed.
    QMessageBox::warning(window_, title, message);
}

} // namespace orvane
