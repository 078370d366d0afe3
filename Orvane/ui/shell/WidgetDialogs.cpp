/*
 * Turns dialog requests made of plain types into modal Qt message boxes and file dialogs. Each
 * method builds its dialog on the stack, blocks until the user answers, and converts the result to
 * a button index or an optional path. The parent is read on each call, so setParent() affects only
 * dialogs opened afterwards.
 */
#include "Orvane/ui/shell/WidgetDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace orvane {

int WidgetDialogs::alert(const Alert& alert)
{
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Orvane"));
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    std::vector<QAbstractButton*> buttons;
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        // The first button is the default and the last of several answers Escape: for {"Replay",
        // "Skip"}, Enter returns 0 and Escape 1. A lone button needs no such call, as Qt makes it
        // the escape button itself.
        auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        QPushButton* b = box.addButton(QString::fromStdString(alert.buttons[i]), role);
        if (i == 0)
            box.setDefaultButton(b);
        if (i + 1 == alert.buttons.size() && i > 0)
            box.setEscapeButton(b);
        buttons.push_back(b);
    }
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return static_cast<int>(i);
    }
    // An empty button list ends here: Qt then adds its own OK button, which matches no index.
    return -1;
}

std::optional<std::filesystem::path> WidgetDialogs::open(const OpenPanel& panel)
{
    QFileDialog dialog(parent_, QString::fromStdString(panel.message));
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(panel.prompt));
    dialog.setOption(QFileDialog::DontUseNativeDialog, false);
    if (panel.directories) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // ReadOnly is what rules out creating folders, hence the negation.
        dialog.setOption(QFileDialog::ReadOnly, !panel.canCreateDirectories);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (panel.fileEndings.empty()) {
            dialog.setNameFilter(QStringLiteral("Audio (*.wav *.aif *.aiff *.caf *.flac *.mp3 *.m4a *.aac *.mp4 "
                                                "*.ogg *.opus)"));
        } else {
            // Endings come without a dot: kind "Map" with "kml" and "kmz" gives "Map (*.kml
            // *.kmz)". An empty list means audio files, as above.
            QStringList patterns;
            for (const auto& ending : panel.fileEndings)
                patterns << QStringLiteral("*.") + QString::fromStdString(ending);
            dialog.setNameFilter(QString::fromStdString(panel.fileKind) + QStringLiteral(" (") + patterns.join(u' ') +
                                 u')');
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

std::optional<std::filesystem::path> WidgetDialogs::save(const SavePanel& panel)
{
    QFileDialog dialog(parent_, QString::fromStdString(panel.message));
    // In this mode Qt asks before accepting an existing file, so the returned path may name one
    // the user agreed to replace.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(QString::fromStdString(panel.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace orvane
