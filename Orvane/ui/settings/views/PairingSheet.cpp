/*
 * Runs a dialog that shows a pairing invite as a QR code, a typed code and a link to copy, or a
 * notice when there is no invite. The constructor builds all widgets once, then asks the model for
 * a first invite; after that refresh() switches and fills them on each changed signal. A one
 * second timer updates only the countdown. However the dialog is closed, done() tells the model to
 * finish.
 */
#include "Orvane/ui/settings/views/PairingSheet.h"

#include "Orvane/ui/settings/PairingSheetModel.h"
#include "Orvane/ui/settings/views/QrImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

// Takes ownership of the model by making it a child, so the caller must not delete it or keep
// using it after the dialog is gone.
PairingSheet::PairingSheet(PairingSheetModel* model, QWidget* parent) : QDialog(parent), model_(model)
{
    model_->setParent(this);
    setObjectName(QStringLiteral("pairingSheet"));
    setWindowTitle(QString::fromUtf8(PairingSheetModel::kTitle));
    setFixedWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto* title = new QLabel(QString::fromUtf8(PairingSheetModel::kTitle));
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    column->addWidget(title, 0, Qt::AlignHCenter);

    // Groups everything that makes sense only with an invite, so refresh() can hide it in one call
    // and show noListener_ instead.
    inviteItems_ = new QWidget;
    auto* items = new QVBoxLayout(inviteItems_);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(14);
    qr_ = new QLabel;
    qr_->setObjectName(QStringLiteral("pairingQR"));
    // The image is at most 220 pixels wide, which leaves a white margin of at least 10 pixels on
    // each side of the centred code. Scanners need that quiet border.
    qr_->setFixedSize(240, 240);
    qr_->setAlignment(Qt::AlignCenter);
    qr_->setStyleSheet(QStringLiteral("background: white; border-radius: 12px;"));
    items->addWidget(qr_, 0, Qt::AlignHCenter);
    instruction_ = new QLabel;
    instruction_->setWordWrap(true);
    instruction_->setAlignment(Qt::AlignCenter);
    instruction_->setStyleSheet(QStringLiteral("color: #a9adb3;"));
    items->addWidget(instruction_);
    codeBlock_ = new QWidget;
    auto* block = new QVBoxLayout(codeBlock_);
    block->setSpacing(4);
    block->setContentsMargins(0, 0, 0, 0);
    auto* codeCaption = new QLabel(QString::fromUtf8(PairingSheetModel::kCodeCaption));
    codeCaption->setStyleSheet(QStringLiteral("color: #a9adb3;"));
    block->addWidget(codeCaption, 0, Qt::AlignHCenter);
    code_ = new QLabel;
    code_->setObjectName(QStringLiteral("pairingCode"));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(30);
    mono.setBold(true);
    code_->setFont(mono);
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    block->addWidget(code_, 0, Qt::AlignHCenter);
    items->addWidget(codeBlock_);
    copy_ = new QPushButton;
    copy_->setObjectName(QStringLiteral("copyLink"));
    copy_->setToolTip(QString::fromUtf8(PairingSheetModel::kCopyTooltip));
    items->addWidget(copy_, 0, Qt::AlignHCenter);
    countdown_ = new QLabel;
    countdown_->setObjectName(QStringLiteral("countdown"));
    items->addWidget(countdown_, 0, Qt::AlignHCenter);
    column->addWidget(inviteItems_);
    noListener_ = new QLabel(QString::fromUtf8(PairingSheetModel::kNoListener));
    noListener_->setWordWrap(true);
    noListener_->setStyleSheet(QStringLiteral("color: #a9adb3;"));
    column->addWidget(noListener_);

    auto* bottom = new QHBoxLayout;
    newCode_ = new QPushButton(QStringLiteral("New Code"));
    done_ = new QPushButton(QStringLiteral("Done"));
    done_->setDefault(true);
    bottom->addWidget(newCode_);
    bottom->addStretch(1);
    bottom->addWidget(done_);
    column->addLayout(bottom);

    connect(copy_, &QPushButton::clicked, model_, &PairingSheetModel::copyLink);
    connect(newCode_, &QPushButton::clicked, model_, &PairingSheetModel::regenerate);
    // accept() leads to done(), which calls finish() again. On this path the model gets the call
    // twice, so finish() has to tolerate being repeated.
    connect(done_, &QPushButton::clicked, this, [this] {
        model_->finish();
        accept();
    });
    connect(model_, &PairingSheetModel::changed, this, &PairingSheet::refresh);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &PairingSheet::tick);
    timer_->start();
    // Comes after the connections, so a changed signal from here already reaches refresh(). The
    // direct call below fills the widgets even if no signal was sent.
    model_->regenerate();
    refresh();
}

PairingSheet::~PairingSheet() = default;

void PairingSheet::done(int result)
{
    // Escape and the window's close end here too.
    model_->finish();
    QDialog::done(result);
}

void PairingSheet::tick()
{
    countdown_->setText(QString::fromStdString(model_->countdownLine()));
}

// Sets every part that depends on the model from its current state, so it can be called at any
// time and in any order with tick().
void PairingSheet::refresh()
{
    const bool hasInvite = model_->invite().has_value();
    inviteItems_->setVisible(hasInvite);
    noListener_->setVisible(!hasInvite);
    newCode_->setEnabled(model_->canMakeNewCode());
    // The QR image is made again only for a new link; other changes, such as a different copy
    // label, reuse the pixmap. Without an invite shownLink_ and the hidden image both stay as they
    // are, so they still match.
    if (hasInvite && model_->link() != shownLink_) {
        shownLink_ = model_->link();
        const QImage image = qrImage(shownLink_);
        // Shown at 220 x 220 without smoothing, so every module stays a sharp square.
        qr_->setPixmap(image.isNull()
                           ? QPixmap()
                           : QPixmap::fromImage(image.scaled(220, 220, Qt::KeepAspectRatio, Qt::FastTransformation)));
    }
    instruction_->setText(QString::fromStdString(model_->instruction()));
    const auto code = model_->code();
    // The code is optional even with an invite. Its whole block is hidden then, caption included,
    // and the label is emptied so that no earlier code remains in it.
    codeBlock_->setVisible(code.has_value());
    code_->setText(QString::fromStdString(code.value_or("")));
    code_->setAccessibleName(QString::fromStdString(model_->codeAccessibility().value_or("")));
    copy_->setText(QString::fromUtf8(model_->copyLabel()));
    // Updates the countdown at once, so a new invite doesn't show the old time until the next
    // second.
    tick();
}

} // namespace orvane
