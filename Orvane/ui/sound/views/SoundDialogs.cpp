/*
 * Shows a modal box or file panel and turns the user's choice into a plain value: a button index
 * for an alert, a path or nothing for a file. Each call builds its dialog on the stack under
 * parent_, runs exec() and reads the answer before the dialog is destroyed, so nothing carries
 * over between calls.
 */
#include "Orvane/ui/sound/views/SoundDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace orvane {

namespace {
const QString kJsonFilter = QStringLiteral("JSON (*.json)");
}

int SoundDialogs::alert(const Alert& alert)
{
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Sound"));
    box.setText(QString::fromStdString(alert.message));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    std::vector<QAbstractButton*> buttons;
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        // With two buttons, index 1 gets the reject role and becomes the escape button; a lone
        // button at index 0 keeps the accept role.
        const bool last = i + 1 == alert.buttons.size() && i > 0;
        QPushButton* b = box.addButton(QString::fromStdString(alert.buttons[i]),
                                       last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        if (i == 0)
            box.setDefaultButton(b);
        if (last)
            box.setEscapeButton(b);
        buttons.push_back(b);
    }
    box.exec();
    // Matching pointers gives the index in the alert's order, whatever order the platform lays the
    // buttons out in. No match gives -1.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return int(i);
    return -1;
}

std::optional<std::filesystem::path> SoundDialogs::open(const OpenPanel& panel)
{
    QFileDialog dialog(parent_, QString::fromStdString(panel.message));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(kJsonFilter);
    if (!panel.prompt.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(panel.prompt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

std::optional<std::filesystem::path> SoundDialogs::save(const SavePanel& panel)
{
    QFileDialog dialog(parent_, QString::fromStdString(panel.message));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(kJsonFilter);
    // Qt appends this to a name typed without a suffix, so "hall" comes back as "hall.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(QString::fromStdString(panel.proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace orvane
