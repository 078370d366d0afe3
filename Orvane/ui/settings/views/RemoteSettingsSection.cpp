/*
 * Builds the remote's settings form from a RemotePageModel and keeps it in step with the model's
 * changed signal. Each signal leads to changed(), which compares a list of strings with the one
 * stored by the last rebuild: a difference replaces the whole content widget, otherwise only the
 * relay status and its button are updated. What the user enters goes to the model through small
 * lambdas. The pairing sheet and the removal question are children of the section and not of the
 * content, so a rebuild does not delete them, and their pointers also serve as the guard against
 * opening a second one.
 */
#include "Orvane/ui/settings/views/RemoteSettingsSection.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/QtText.h"
#include "Orvane/control/RemoteController.h"
#include "Orvane/ui/settings/PairingSheetModel.h"
#include "Orvane/ui/settings/RemotePageModel.h"
#include "Orvane/ui/settings/RemotePageTexts.h"
#include "Orvane/ui/settings/views/FormKit.h"
#include "Orvane/ui/settings/views/PairingSheet.h"
#include "Orvane/ui/settings/views/SettingsServices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

RemoteSettingsSection::RemoteSettingsSection(const SettingsServices& services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      model_(new RemotePageModel({services.remote, services.app.store(), services.app.defaults(), services.app.clock()},
                                 this))
{
    setObjectName(QStringLiteral("remoteSettings"));
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    connect(model_, &RemotePageModel::changed, this, &RemoteSettingsSection::changed);
    rebuild();
}

// What the section lists; the relay status is left out, it changes in place.
void RemoteSettingsSection::changed()
{
    // Must hold the same values in the same order as the list in rebuild(); otherwise the two
    // would differ on every signal and the form would be rebuilt each time. The relay address is
    // not in it, so typing there does not by itself replace the field.
    std::vector<std::string> now{std::to_string(model_->showsLive()),    std::to_string(model_->listening()),
                                 model_->listenerError().value_or(""),   model_->statusLine(),
                                 std::to_string(model_->relayEnabled()), std::to_string(model_->remoteEnabled())};
    for (const auto& row : model_->paired())
        now.push_back(row.name + row.caption + std::to_string(row.connected));
    if (now != shown_)
        rebuild();
    else
        refreshRelay();
}

void RemoteSettingsSection::rebuild()
{
    shown_.clear();
    shown_ = {std::to_string(model_->showsLive()),    std::to_string(model_->listening()),
              model_->listenerError().value_or(""),   model_->statusLine(),
              std::to_string(model_->relayEnabled()), std::to_string(model_->remoteEnabled())};
    for (const auto& row : model_->paired())
        shown_.push_back(row.name + row.caption + std::to_string(row.connected));
    // The old content can hold the very toggle whose click led here, so it is deleted from the
    // event loop and not on the spot.
    if (content_)
        content_->deleteLater();
    content_ = new QWidget(this);
    body_->addWidget(content_);
    // Both pointed into the old content. They stay null unless the relay rows are made again
    // below, and refreshRelay() relies on that.
    relayStatus_ = nullptr;
    connect_ = nullptr;
    auto* form = new QVBoxLayout(content_);
    form->setContentsMargins(0, 0, 0, 0);
    auto* rows = form::section(form, QStringLiteral("iPhone remote"));
    auto* allow = form::toggle(rows, QStringLiteral("Allow iPhone remotes"), model_->remoteEnabled(),
                               [this](bool on) { model_->setRemoteEnabled(on); });
    allow->setObjectName(QStringLiteral("allowRemotes"));
    // Without a remote in this run the switch is still shown, but cannot be used.
    allow->setEnabled(model_->remote() != nullptr);
    if (!model_->showsLive()) {
        // The pairing sheet and the removal question belong to the live form.
        if (sheet_)
            sheet_->reject();
        if (confirm_)
            confirm_->reject();
        form::caption(rows, RemotePageTexts::kOffNote);
        // The off form ends here: no status, no relay rows and no paired phones.
        return;
    }
    if (model_->listening()) {
        form::valueRow(rows, QStringLiteral("Status"), qs(model_->statusLine()))
            ->setObjectName(QStringLiteral("remoteStatus"));
        form::toggle(rows, QStringLiteral("Reach this computer from anywhere (relay)"), model_->relayEnabled(),
                     [this](bool on) { model_->setRelayEnabled(on); })
            ->setObjectName(QStringLiteral("relayEnabled"));
        if (model_->relayEnabled()) {
            auto* field = new QLineEdit(qs(model_->relayText()));
            field->setObjectName(QStringLiteral("relayAddress"));
            field->setPlaceholderText(QString::fromUtf8(RemotePageTexts::kRelayExample));
            // textEdited reports only the user's own typing, so text set by code is not sent back
            // to the model.
            connect(field, &QLineEdit::textEdited, this,
                    [this](const QString& text) { model_->setRelayText(text.toStdString()); });
            connect(field, &QLineEdit::returnPressed, this, [this] { model_->connectRelay(); });
            form::row(rows, QStringLiteral("Relay address"), field);
            auto* statusRow = new QHBoxLayout;
            relayStatus_ = new QLabel;
            relayStatus_->setObjectName(QStringLiteral("relayStatus"));
            relayStatus_->setStyleSheet(QStringLiteral("color: #a9adb3;"));
            statusRow->addWidget(relayStatus_);
            statusRow->addStretch(1);
            connect_ = new QPushButton(QStringLiteral("Connect"));
            connect_->setObjectName(QStringLiteral("relayConnect"));
            QObject::connect(connect_, &QPushButton::clicked, this, [this] { model_->connectRelay(); });
            statusRow->addWidget(connect_);
            rows->addLayout(statusRow);
            form::caption(rows, RemotePageTexts::kRelayNote);
            // Fills in the label and the button, which were made without status or state. It has
            // to come after both exist, because refreshRelay() tests only the label before it uses
            // the button.
            refreshRelay();
        }
        auto* pair = new QPushButton(QStringLiteral("Pair iPhone…"));
        pair->setObjectName(QStringLiteral("pairPhone"));
        connect(pair, &QPushButton::clicked, this, &RemoteSettingsSection::openPairing);
        auto* pairRow = new QHBoxLayout;
        pairRow->addWidget(pair);
        pairRow->addStretch(1);
        rows->addLayout(pairRow);
    } else if (const auto error = model_->listenerError()) {
        form::caption(rows, qs(*error), true);
    }
    // Listed whether or not the listener is running, so a phone can also be removed while the form
    // shows a listener error.
    for (const auto& phone : model_->paired()) {
        auto* line = new QHBoxLayout;
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(new QLabel(qs(phone.name)));
        auto* caption = new QLabel(qs(phone.caption));
        caption->setObjectName(QStringLiteral("pairedCaption"));
        caption->setStyleSheet(QStringLiteral("color: #a9adb3;"));
        names->addWidget(caption);
        line->addLayout(names);
        line->addStretch(1);
        if (phone.connected) {
            auto* on = new QLabel(QStringLiteral("connected"));
            on->setStyleSheet(QStringLiteral("color: #a9adb3;"));
            line->addWidget(on);
        }
        auto* remove = new QPushButton(QStringLiteral("Remove"));
        remove->setObjectName(QStringLiteral("removePhone"));
        // Name and id are captured by value: the click comes long after this loop and its row are
        // gone.
        connect(remove, &QPushButton::clicked, this, [this, name = phone.name, id = phone.id] { askRemove(name, id); });
        line->addWidget(remove);
        rows->addLayout(line);
    }
    form::caption(rows, RemotePageTexts::kLiveNote);
}

void RemoteSettingsSection::refreshRelay()
{
    if (!relayStatus_)
        return;
    relayStatus_->setText(qs(model_->relayStatus()));
    connect_->setEnabled(model_->relayCanConnect());
}

// Opens the pairing sheet, one at a time. Without a remote or its hub nothing happens, since the
// sheet's model is given a reference to the hub.
void RemoteSettingsSection::openPairing()
{
    auto* remote = model_->remote();
    if (sheet_ || !remote || !remote->hub())
        return;
    // The model gets functions and not results: an invite is made, and the relay looked up, at the
    // moment each is called. The sheet takes the model over, so it is not deleted here.
    auto* sheetModel = new PairingSheetModel({*remote->hub(), [remote] { return remote->makePairingInvite(); },
                                              [remote] { return remote->relay() != nullptr; }, services_.app.clock(),
                                              services_.clipboard});
    sheet_ = new PairingSheet(sheetModel, this);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet deletes itself on closing, so the pointer is cleared then; left set, it would
    // dangle and block the next pairing.
    connect(sheet_, &QObject::destroyed, this, [this] { sheet_ = nullptr; });
    sheet_->open();
}

// Asks before a phone is removed, one question at a time; a second request while one is open is
// dropped.
void RemoteSettingsSection::askRemove(const std::string& name, const QUuid& id)
{
    if (confirm_)
        return;
    confirm_ = new QMessageBox(QMessageBox::Warning, qs(RemotePageTexts::removeTitle(name)),
                               QString::fromUtf8(RemotePageTexts::kRemoveMessage), QMessageBox::NoButton, this);
    // Replaces the text given to the constructor: the question becomes the main text, as it
    // already is the window title, and the message moves to the informative text below it.
    confirm_->setText(qs(RemotePageTexts::removeTitle(name)));
    confirm_->setInformativeText(QString::fromUtf8(RemotePageTexts::kRemoveMessage));
    auto* remove = confirm_->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    confirm_->addButton(QMessageBox::Cancel);
    confirm_->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns before there is an answer, so the removal happens here, with a copy of the
    // id. Cancel, or closing the box, leaves the phone paired.
    connect(confirm_, &QMessageBox::buttonClicked, this, [this, remove, id](QAbstractButton* button) {
        if (button == remove)
            model_->remove(id);
    });
    connect(confirm_, &QObject::destroyed, this, [this] { confirm_ = nullptr; });
    confirm_->open();
}

} // namespace orvane
