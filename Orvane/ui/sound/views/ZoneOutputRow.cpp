/*
 * Lays out the controls for one zone and ties them to a row model that decides their texts and
 * enabled states. Edits go straight to the model. The app's zone signal and the engine's signals
 * lead back to refresh, which copies the model's state into the widgets. The output menu is filled
 * only as it opens, and a deletion goes through askDelete, which needs a yes before the model
 * removes anything.
 */
#include "Orvane/ui/sound/views/ZoneOutputRow.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/LiteralLabel.h"
#include "Orvane/ui/sound/views/PageText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace orvane {

ZoneOutputRow::ZoneOutputRow(AppModel& app, ZoneOutput zone, bool locked, QWidget* parent)
    : QWidget(parent), app_(app), model_(app, std::move(zone)), locked_(locked)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    name_ = new QLineEdit(QString::fromStdString(model_.name()));
    name_->setPlaceholderText(QStringLiteral("Zone name"));
    name_->setFixedWidth(150);
    row->addWidget(name_);
    auto* arrow = new QLabel;
    arrow->setPixmap(symbolPixmap(QStringLiteral("arrow.left"), withOpacity(Qt::white, 0.55), 12));
    row->addWidget(arrow);
    device_ = new QToolButton;
    device_->setPopupMode(QToolButton::InstantPopup);
    device_->setFixedWidth(250);
    device_->setMenu(new QMenu(device_));
    row->addWidget(device_);
    test_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaVolume), QStringLiteral("Test"));
    row->addWidget(test_);
    missing_ = new QLabel(QStringLiteral("Not connected"));
    QPalette orange = missing_->palette();
    orange.setColor(QPalette::WindowText, systemOrange());
    missing_->setPalette(orange);
    row->addWidget(missing_);
    row->addStretch();
    delete_ = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), {});
    delete_->setFlat(true);
    delete_->setToolTip(QStringLiteral("Delete this zone"));
    row->addWidget(delete_);

    // textEdited fires for typing but not for setText, so only the operator's own edits reach the
    // model. Return sends the same text once more.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setName(text.toStdString()); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { model_.setName(name_->text().toStdString()); });
    connect(device_->menu(), &QMenu::aboutToShow, this, &ZoneOutputRow::fillMenu);
    connect(test_, &QPushButton::clicked, this, [this] { model_.playTest(); });
    connect(delete_, &QPushButton::clicked, this, &ZoneOutputRow::askDelete);
    const auto redraw = [this] { refresh(); };
    connect(&app, &AppModel::activeZonesChanged, this, redraw);
    connect(&app.engine(), &PAEngine::runningChanged, this, redraw);
    connect(&app.engine(), &PAEngine::playingChanged, this, redraw);
    refresh();
}

void ZoneOutputRow::setZone(ZoneOutput zone, bool locked)
{
    // The model and the lock are both replaced before refresh, which reads the two together.
    model_.setZone(std::move(zone));
    locked_ = locked;
    refresh();
}

void ZoneOutputRow::refresh()
{
    // The name field's text is not set here, so a redraw caused by the engine can't disturb what
    // is being typed.
    const QString name = QString::fromStdString(model_.zone().name);
    name_->setEnabled(!locked_);
    device_->setEnabled(!locked_);
    delete_->setEnabled(!locked_);
    device_->setText(QString::fromStdString(model_.deviceMenuTitle()));
    test_->setEnabled(model_.testEnabled());
    test_->setToolTip(QString::fromStdString(model_.testToolTip()));
    missing_->setVisible(model_.showsNotConnected());
    delete_->setAccessibleName(QStringLiteral("Delete zone ") + name);
}

void ZoneOutputRow::fillMenu()
{
    QMenu* menu = device_->menu();
    menu->clear();
    const auto sections = model_.sections();
    // With nothing to choose, one disabled entry gives the reason in place of an empty pop-up.
    if (sections.empty()) {
        menu->addAction(QString::fromUtf8(ZoneOutputRowModel::kNoBoxes))->setEnabled(false);
        return;
    }
    for (const auto& section : sections) {
        menu->addSection(QString::fromStdString(section.title));
        // Each action holds its own copy of the source, because the sections are local and gone by
        // the time an entry is clicked.
        for (const auto& source : section.sources)
            menu->addAction(literalLabel(source.label), this, [this, source] { model_.choose(source); });
    }
}

void ZoneOutputRow::askDelete()
{
    // The button is already disabled while locked; this check keeps the rule for any other way in.
    if (locked_)
        return;
    const QString title = QString::fromStdString(model_.deleteTitle());
    const QString message = QString::fromUtf8(ZoneOutputRowModel::kDeleteMessage);
    bool confirmed = false;
    // A connected listener replaces the message box. It must be connected directly and answer
    // before it returns, since the pointer is to a local read right after the emit. An answer left
    // unset counts as no.
    if (receivers(SIGNAL(confirmDeletion(QString, QString, bool*))) > 0) {
        emit confirmDeletion(title, message, &confirmed);
    } else {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Cancel, this);
        box.setInformativeText(message);
        auto* remove = box.addButton(QStringLiteral("Delete Zone"), QMessageBox::DestructiveRole);
        box.exec();
        confirmed = box.clickedButton() == remove;
    }
    if (confirmed)
        model_.remove();
}

} // namespace orvane
