#include "Orvane/ui/settings/views/SetupGate.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

SetupGate::SetupGate(VolunteerLock& lock, QWidget* content, QWidget* parent)
    : QStackedWidget(parent), lock_(lock), content_(content)
{
    lockScreen_ = new QWidget(this);
    lockScreen_->setObjectName(QStringLiteral("setupLock"));
    lockScreen_->setMinimumSize(460, 240);
    auto* column = new QVBoxLayout(lockScreen_);
    column->setSpacing(12);
    column->addStretch(1);
    auto* symbol = new QLabel(QStringLiteral("🔒"), lockScreen_);
    QFont big = symbol->font();
    big.setPointSizeF(big.pointSizeF() * 2.6);
    symbol->setFont(big);
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* text = new QLabel(QStringLiteral("Setup is locked while Live."), lockScreen_);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    setup_ = new QPushButton(QStringLiteral("Setup…"), lockScreen_);
    column->addWidget(setup_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    addWidget(lockScreen_);
    addWidget(content_);
    connect(setup_, &QPushButton::clicked, this, &SetupGate::askCode);
    connect(&lock_, &VolunteerLock::changed, this, &SetupGate::refresh);
    refresh();
}

bool SetupGate::showsLock() const
{
    return currentWidget() == lockScreen_;
}

void SetupGate::askCode()
{
    if (sheet_)
        return;
    sheet_ = new CodeEntrySheet(
        lock_, [] {}, this);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet_, &QObject::destroyed, this, [this] { sheet_ = nullptr; });
    sheet_->open();
}

void SetupGate::refresh()
{
    setCurrentWidget(lock_.isLocked() ? lockScreen_ : content_);
}

} // namespace orvane
