/*
 * Lays out a wrapped hint, worded for the PA or the monitor, beside a button that asks the given
 * function for the sound settings pane.
 */
#include "Orvane/ui/main/views/DeviceHintsNotListed.h"

#include "Orvane/ui/main/DeviceHints.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvane::DeviceHints {

NotListed::NotListed(bool forMonitor, OpenSystemSettings open, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    hint_ = new QLabel(notListedText(forMonitor));
    hint_->setWordWrap(true);
    hint_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,140); font-size: 9pt"));
    row->addWidget(hint_, 1, Qt::AlignTop);
    open_ = new QPushButton(QStringLiteral("Open Sound Settings"));
    open_->setObjectName(QStringLiteral("openSoundSettings"));
    QFont small = open_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    open_->setFont(small);
    // At a fixed size the button leaves the rest of the width to the hint, which wraps in it.
    open_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(open_, 0, Qt::AlignTop);
    // The function lives in the handler as long as the connection does; the check matters because
    // calling an empty std::function throws.
    connect(open_, &QPushButton::clicked, this, [open = std::move(open)] {
        if (open)
            open(SystemSettings::Pane::sound);
    });
}

} // namespace orvane::DeviceHints
