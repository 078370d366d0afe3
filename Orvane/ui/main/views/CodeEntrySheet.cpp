/*
 * Draws the code dialog and joins it to its model, which keeps the typed code and decides about
 * it. Typing goes to edit() and Return to submit(); the model's changed signal runs refresh(), and
 * its closed signal accepts the dialog if the code was right. Cancelling runs the other way:
 * reject() tells the model first and then closes the dialog.
 */
#include "Orvane/ui/main/views/CodeEntrySheet.h"

#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/main/CodeEntryModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

CodeEntrySheet::CodeEntrySheet(VolunteerLock& lock, std::function<void()> onUnlock, QWidget* parent)
    : QDialog(parent), model_(new CodeEntryModel(lock, std::move(onUnlock), this))
{
    setObjectName(QStringLiteral("codeEntrySheet"));
    setWindowTitle(QString::fromUtf8(CodeEntryModel::kTitle));
    setModal(true);
    setFixedWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(14);
    layout->setAlignment(Qt::AlignHCenter);
    // The lock symbol, drawn: a font need not have the emoji.
    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("symbol"));
    QPixmap lockPixmap(72, 72);
    lockPixmap.fill(Qt::transparent);
    {
        QPainter p(&lockPixmap);
        paintSymbol(p, QRectF(0, 0, 72, 72), QStringLiteral("lock"), palette().color(QPalette::Highlight));
    }
    // Set after painting, so that the painter works in 72 whole pixels; the label then shows them
    // as 36 by 36 points, sharp on a dense screen.
    lockPixmap.setDevicePixelRatio(2);
    symbol->setPixmap(lockPixmap);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto* title = new QLabel(QString::fromUtf8(CodeEntryModel::kTitle), this);
    QFont t = title->font();
    t.setPointSizeF(t.pointSizeF() * 1.25);
    t.setWeight(QFont::DemiBold);
    title->setFont(t);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("code"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setPlaceholderText(QString::fromUtf8(CodeEntryModel::kPlaceholder));
    field_->setAlignment(Qt::AlignCenter);
    field_->setFixedWidth(140);
    layout->addWidget(field_, 0, Qt::AlignHCenter);
    wrong_ = new QLabel(QString::fromUtf8(CodeEntryModel::kWrong), this);
    wrong_->setObjectName(QStringLiteral("wrong"));
    wrong_->setAlignment(Qt::AlignCenter);
    wrong_->setStyleSheet(QStringLiteral("QLabel { color: rgba(255,255,255,0.6); }"));
    layout->addWidget(wrong_);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a dialog are auto-default, so without this Return in the field could also
    // press Cancel.
    cancel_->setAutoDefault(false);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);

    // Typed and pasted text goes through the filter; the field shows what the model keeps.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An edit can close the model, and then the field is left alone. setText() does not emit
        // textEdited, so putting the kept text back cannot loop.
        const QString kept = model_->edit(text);
        if (!model_->isClosed() && field_->text() != kept)
            field_->setText(kept);
    });
    connect(field_, &QLineEdit::returnPressed, model_, &CodeEntryModel::submit);
    connect(cancel_, &QPushButton::clicked, this, &CodeEntrySheet::reject);
    connect(model_, &CodeEntryModel::changed, this, &CodeEntrySheet::refresh);
    // Only acceptance is acted on: when cancel() closes the model, reject() is already about to
    // close the dialog.
    connect(model_, &CodeEntryModel::closed, this, [this] {
        if (model_->accepted())
            accept();
    });
    refresh();
}

CodeEntrySheet::~CodeEntrySheet() = default;

// The Cancel button, Escape and the window's close button all end here.
void CodeEntrySheet::reject()
{
    model_->cancel();
    QDialog::reject();
}

void CodeEntrySheet::refresh()
{
    wrong_->setVisible(model_->wrong());
    // setText() moves the cursor to the end, so an equal text is not set again.
    if (field_->text() != model_->code())
        field_->setText(model_->code());
}

} // namespace orvane
