/*
 * Builds a modal dialog that asks for a PIN before playing, or points to the settings when the
 * model offers no PIN entry. The constructor chooses one of these two forms for the life of the
 * sheet, so either pin_ and play_ or settings_ stay null. Typing goes into the model's entry, and
 * refresh() then copies the model's answers back into the buttons, the problem line and the
 * height. The sheet accepts itself only when the model's submit() or openSettings() returns true.
 */
#include "Orvane/ui/shell/EmergencySheet.h"

#include "Orvane/playback/EmergencySheetModel.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

EmergencySheet::EmergencySheet(std::unique_ptr<EmergencySheetModel> model, QWidget* parent)
    : QDialog(parent), model_(std::move(model))
{
    setObjectName(QStringLiteral("emergencySheet"));
    setWindowTitle(QString::fromUtf8(EmergencySheetModel::kTitle));
    setModal(true);
    setFixedWidth(520);
    const QString orange = systemOrange().name();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    // The heading: the warning symbol and the question, in orange.
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    const int side = QFontMetrics(f).height();
    // Painted at twice the size for sharp edges on dense screens: a text height of 24 gives a 48 ×
    // 48 pixmap. The ratio of 2 is set only after painting, so the painter works in raw pixels
    // while the label lays the symbol out at 24 × 24, level with the title.
    QPixmap symbol(side * 2, side * 2);
    symbol.fill(Qt::transparent);
    {
        QPainter p(&symbol);
        paintSymbol(p, QRectF(symbol.rect()), QStringLiteral("exclamationmark.triangle.fill"), systemOrange());
    }
    symbol.setDevicePixelRatio(2);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbol);
    heading->addWidget(icon);
    auto* title = new QLabel(QString::fromUtf8(EmergencySheetModel::kTitle), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(orange));
    heading->addWidget(title, 1);
    layout->addLayout(heading);
    auto* headline = new QLabel(QString::fromStdString(model_->headline()), this);
    QFont bold = font();
    bold.setBold(true);
    headline->setFont(bold);
    headline->setWordWrap(true);
    layout->addWidget(headline);
    // The warning, whole, inside an orange outline.
    auto* warning = new QLabel(QString::fromUtf8(EmergencySheetModel::kWarning), this);
    warning->setObjectName(QStringLiteral("warning"));
    warning->setWordWrap(true);
    warning->setStyleSheet(
        QStringLiteral("QLabel { border: 2px solid %1; border-radius: 6px; padding: 10px; }").arg(orange));
    layout->addWidget(warning);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps Return from
    // landing on Cancel.
    cancel->setAutoDefault(false);
    // Made before the branch because refresh() uses it in both forms. Each branch adds it to the
    // layout itself, so that it sits right below the PIN field or the no-PIN text.
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(orange));
    if (model_->showsPINEntry()) {
        pin_ = new QLineEdit(this);
        pin_->setObjectName(QStringLiteral("pin"));
        pin_->setEchoMode(QLineEdit::Password);
        pin_->setPlaceholderText(QStringLiteral("Emergency PIN"));
        pin_->setFixedWidth(200);
        layout->addWidget(pin_);
        layout->addWidget(problem_);
        play_ = new QPushButton(QStringLiteral("Play on PA"), this);
        play_->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(play_);
        // Each edit, clear() included, passes through here, so the model's entry matches the field
        // before playEnabled() is asked.
        connect(pin_, &QLineEdit::textChanged, this, [this](const QString& text) {
            model_->entry = text.toStdString();
            refresh();
        });
        auto submit = [this] {
            // Return in the field reaches this even while the button is disabled, so the model is
            // asked again.
            if (!model_->playEnabled())
                return;
            if (model_->submit()) {
                accept();
                return;
            }
            // A refused PIN is wiped and the sheet stays open for another try. clear() signals
            // textChanged only if there was text, so refresh() is called here as well to show the
            // refusal in either case.
            pin_->clear();
            refresh();
        };
        connect(play_, &QPushButton::clicked, this, submit);
        connect(pin_, &QLineEdit::returnPressed, this, submit);
        // The PIN is typed as soon as the sheet opens, and Return submits it.
        pin_->setFocus(Qt::OtherFocusReason);
    } else {
        auto* none = new QLabel(QString::fromUtf8(EmergencySheetModel::kNoPIN), this);
        none->setObjectName(QStringLiteral("noPIN"));
        none->setWordWrap(true);
        none->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(orange));
        layout->addWidget(none);
        layout->addWidget(problem_);
        settings_ = new QPushButton(QStringLiteral("Open Settings"), this);
        buttons->addWidget(cancel);
        buttons->addWidget(settings_);
        connect(settings_, &QPushButton::clicked, this, [this] {
            if (model_->openSettings())
                accept();
        });
    }
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

// Defined here, where EmergencySheetModel is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
EmergencySheet::~EmergencySheet() = default;

// Must run after each change to the model that the sheet should show. The height comes last
// because it depends on the problem line's text and on whether it is visible: a hidden label takes
// no room in the layout, so the sheet grows when a refusal appears and shrinks when it goes.
void EmergencySheet::refresh()
{
    if (play_)
        play_->setEnabled(model_->playEnabled());
    if (settings_)
        settings_->setEnabled(model_->openSettingsEnabled());
    problem_->setVisible(model_->problem().has_value());
    problem_->setText(QString::fromStdString(model_->problem().value_or("")));
    // As tall as the wrapped texts at the sheet's width: nothing of the warning is cut.
    setFixedHeight(layout()->totalHeightForWidth(width()));
}

} // namespace orvane
