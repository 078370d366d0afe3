/*
 * Puts a lock page in front of a content widget and shows one of the two, as VolunteerLock says.
 * refresh() picks the page, once at the end of the constructor and then on each changed signal.
 * askCode() opens a code sheet on the same lock but switches no page itself, so the content
 * appears through the lock's signal.
 */
#include "Orvane/ui/settings/views/SetupGate.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The lock symbol, drawn in the accent colour.
class LockSymbol : public QWidget {
public:
    explicit LockSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(40, 48); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = palette().color(QPalette::Highlight);
        p.setPen(QPen(accent, 4));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // oval. It ends at y = 17, midway between 4 and 30, where the legs begin. They run down to
        // 24, and the body, painted last from y = 22, covers their ends.
        p.drawArc(QRectF(10, 4, 20, 26), 0, 180 * 16);
        p.drawLine(QPointF(10, 17), QPointF(10, 24));
        p.drawLine(QPointF(30, 17), QPointF(30, 24));
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(4, 22, 32, 24), 4, 4);
    }
};

} // namespace

SetupGate::SetupGate(VolunteerLock& lock, QWidget* content, QWidget* parent)
    : QStackedWidget(parent), lock_(lock), content_(content)
{
    lockScreen_ = new QWidget(this);
    lockScreen_->setObjectName(QStringLiteral("setupLock"));
    lockScreen_->setMinimumSize(460, 240);
    auto* column = new QVBoxLayout(lockScreen_);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new LockSymbol(lockScreen_), 0, Qt::AlignHCenter);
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
    // Runs after both pages are added, since setCurrentWidget() can only pick a widget the stack
    // holds.
    refresh();
}

bool SetupGate::showsLock() const
{
    return currentWidget() == lockScreen_;
}

void SetupGate::askCode()
{
    // One sheet at a time: the destroyed handler below clears sheet_, and WA_DeleteOnClose makes
    // closing the sheet lead there.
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
