#include "Orvane/ui/shell/EmergencySheet.h"

#include "Orvane/playback/EmergencySheetModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

EmergencySheet::EmergencySheet(std::unique_ptr<EmergencySheetModel> model, QWidget* parent)
    : QDialog(parent), model_(std::move(model))
{
    setObjectName(QStringLiteral("emergencySheet"));
    setWindowTitle(QString::fromUtf8(EmergencySheetModel::kTitle));
    setModal(true);
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto* title = new QLabel(QString::fromUtf8(EmergencySheetModel::kTitle), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    layout->addWidget(title);
    auto* headline = new QLabel(QString::fromStdString(model_->headline()), this);
    headline->setWordWrap(true);
    layout->addWidget(headline);
    auto* warning = new QLabel(QString::fromUtf8(EmergencySheetModel::kWarning), this);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("QLabel { color: rgba(255,255,255,0.65); }"));
    layout->addWidget(warning);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    if (model_->showsPINEntry()) {
        pin_ = new QLineEdit(this);
        pin_->setObjectName(QStringLiteral("pin"));
        pin_->setEchoMode(QLineEdit::Password);
        pin_->setPlaceholderText(QStringLiteral("Emergency PIN"));
        layout->addWidget(pin_);
        play_ = new QPushButton(QStringLiteral("Play"), this);
        play_->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(play_);
        connect(pin_, &QLineEdit::textChanged, this, [this](const QString& text) {
            model_->entry = text.toStdString();
            refresh();
        });
        auto submit = [this] {
            if (!model_->playEnabled())
                return;
            if (model_->submit()) {
                accept();
                return;
            }
            pin_->clear();
            refresh();
        };
        connect(play_, &QPushButton::clicked, this, submit);
        connect(pin_, &QLineEdit::returnPressed, this, submit);
    } else {
        auto* none = new QLabel(QString::fromUtf8(EmergencySheetModel::kNoPIN), this);
        none->setWordWrap(true);
        layout->addWidget(none);
        settings_ = new QPushButton(QStringLiteral("Open Settings"), this);
        buttons->addWidget(cancel);
        buttons->addWidget(settings_);
        connect(settings_, &QPushButton::clicked, this, [this] {
            if (model_->openSettings())
                accept();
        });
    }
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    layout->addWidget(problem_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

EmergencySheet::~EmergencySheet() = default;

void EmergencySheet::refresh()
{
    if (play_)
        play_->setEnabled(model_->playEnabled());
    if (settings_)
        settings_->setEnabled(model_->openSettingsEnabled());
    problem_->setVisible(model_->problem().has_value());
    problem_->setText(QString::fromStdString(model_->problem().value_or("")));
}

} // namespace orvane
