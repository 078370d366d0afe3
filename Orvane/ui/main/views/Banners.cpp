/*
 * Draws the main window's banners and keeps the missed and preview ones in step with their
 * sources. CapsuleBanner only lays out the icon, two text lines and a button on tinted glass; its
 * subclasses fill the texts and decide when to show. Both follow the same path: a signal from the
 * scheduler or the player runs refresh(), which reads the present state and passes it to a show
 * method that sets text and visibility. Their buttons act on the source and not on the banner.
 * DemoBanner has no such source and does not change its own visibility.
 */
#include "Orvane/ui/main/views/Banners.h"

#include "Orvane/base/QtText.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/GlassSurface.h"
#include "Orvane/ui/main/BannerTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane {

DemoBanner::DemoBanner(std::function<void()> leaveDemo, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("demoBanner"));
    setAccessibleName(QStringLiteral("Demo library"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(10);
    auto* badge = new QLabel(QString::fromUtf8(kDemoBannerBadge), this);
    QFont f = badge->font();
    // 12 * 0.75 gives 9 points.
    f.setPointSizeF(12 * 0.75);
    f.setWeight(QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    badge->setFont(f);
    badge->setStyleSheet(
        QStringLiteral("QLabel { color: black; background: %1; border-radius: 4px; padding: 3px 8px; }")
            .arg(consoleAmber().name()));
    row->addWidget(badge);
    auto* text = new QLabel(QString::fromUtf8(kDemoBannerText), this);
    text->setObjectName(QStringLiteral("demoText"));
    text->setMinimumWidth(40);
    // The text's own width is left out of the layout's reckoning, so a long sentence does not
    // force the window wider; the minimum of 40 keeps the label from vanishing altogether.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    row->addSpacing(8);
    leave_ = new QPushButton(QStringLiteral("Leave Demo"), this);
    leave_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The function is copied into the connection; calling an empty std::function would throw,
    // hence the test.
    connect(leave_, &QPushButton::clicked, this, [leaveDemo] {
        if (leaveDemo)
            leaveDemo();
    });
    row->addWidget(leave_);
}

// Fills the whole strip with a faint amber, over which the child widgets then paint themselves.
void DemoBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), withOpacity(consoleAmber(), 0.16));
}

// The content is built first without a parent, then wrapped by glassSurface, and the glass goes
// into the banner's own layout. The outer margins keep the capsule off the window's edges.
CapsuleBanner::CapsuleBanner(QStyle::StandardPixmap symbol, const QString& button, QWidget* parent) : QWidget(parent)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 8, 16, 8);
    auto* icon = new QLabel(content);
    icon->setPixmap(style()->standardIcon(symbol).pixmap(16, 16));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = new QLabel(content);
    title_->setObjectName(QStringLiteral("bannerTitle"));
    // As with the detail line below, the width is ignored so that a long list of titles cannot
    // widen the window.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail_ = new QLabel(content);
    detail_->setObjectName(QStringLiteral("bannerDetail"));
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette secondary = detail_->palette();
    secondary.setColor(QPalette::WindowText, withOpacity(secondary.color(QPalette::WindowText), 0.6));
    detail_->setPalette(secondary);
    column->addWidget(title_);
    column->addWidget(detail_);
    row->addLayout(column, 1);
    button_ = new QPushButton(button, content);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(button_, 0, Qt::AlignTop);
    const QColor accent = palette().color(QPalette::Highlight);
    auto* glass = glassSurface(content, 18, withOpacity(accent, 0.22), false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 0, 12, 6);
    outer->addWidget(glass);
}

// A null scheduler is allowed: nothing is connected, and refresh() then passes an empty list,
// which hides the banner.
MissedBanner::MissedBanner(Scheduler* scheduler, QWidget* parent)
    : CapsuleBanner(QStyle::SP_MessageBoxWarning, QStringLiteral("Dismiss"), parent), scheduler_(scheduler)
{
    setObjectName(QStringLiteral("missedBanner"));
    QFont f = title()->font();
    f.setWeight(QFont::DemiBold);
    title()->setFont(f);
    if (scheduler_) {
        connect(scheduler_, &Scheduler::missedChanged, this, &MissedBanner::refresh);
        // Dismissing only clears the scheduler's list; the banner itself hides when missedChanged
        // brings refresh() an empty one.
        connect(button(), &QPushButton::clicked, scheduler_, &Scheduler::clearMissed);
    }
    // Titles missed before the banner was made have sent their signal already, so the state is
    // read once here.
    refresh();
}

void MissedBanner::refresh()
{
    showTitles(scheduler_ ? scheduler_->missed() : std::vector<std::string>{});
}

void MissedBanner::showTitles(const std::vector<std::string>& titles)
{
    // With no titles the old texts stay in the labels unseen; they are replaced before the banner
    // next shows.
    if (!titles.empty()) {
        title()->setText(qs(missedBannerTitle(titles.size())));
        detail()->setText(qs(missedBannerDetail(titles)));
    }
    setVisible(!titles.empty());
}

PreviewBanner::PreviewBanner(AuditionPlayer* audition, QWidget* parent)
    : CapsuleBanner(QStyle::SP_MediaVolume, QStringLiteral("Stop Preview"), parent), audition_(audition)
{
    setObjectName(QStringLiteral("previewBanner"));
    detail()->hide();
    if (audition_) {
        // Both signals are needed: one tells that a preview starts, changes or ends, the other
        // that the position within a sequence moved while the banner is up.
        connect(audition_, &AuditionPlayer::playingIDChanged, this, &PreviewBanner::refresh);
        connect(audition_, &AuditionPlayer::sequenceChanged, this, &PreviewBanner::refresh);
        // The button belongs to the banner, so the connection ends when either the banner or the
        // player is destroyed, and the captured pointer is not used after that.
        connect(button(), &QPushButton::clicked, audition_, [this] { audition_->stop(); });
    }
    refresh();
}

void PreviewBanner::refresh()
{
    if (audition_)
        showPreview(audition_->playingID().has_value(), audition_->sequence());
    else
        showPreview(false, std::nullopt);
}

// Visibility follows `playing` alone; `sequence` only shapes the text and may be empty.
void PreviewBanner::showPreview(bool playing, const std::optional<AuditionPlayer::SequencePosition>& sequence)
{
    if (playing)
        title()->setText(qs(previewBannerText(sequence)));
    setVisible(playing);
}

} // namespace orvane
