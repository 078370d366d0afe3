/*
 * Keeps one stacked layout in step with the picker: its `changed` signal swaps between the empty
 * state and a site's page, and its `creatingChanged` signal opens or closes the sheet. Clicks here
 * only tell the picker what is wanted; the widgets follow from its signals. The sheet closes the
 * loop by setting the creating flag back to false when it finishes.
 */
#include "Orvane/coverage/ui/views/CoverageView.h"

#include "Orvane/coverage/ui/views/ConsoleKeys.h"
#include "Orvane/coverage/ui/views/NewSiteSheet.h"
#include "Orvane/coverage/ui/views/PlannerLook.h"
#include "Orvane/ui/kit/ConsolePalette.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

namespace {

// A folded map of three panels, the empty state's symbol.
QPixmap mapSymbol(int size, const QColor& color)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, size / 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // All points are fractions of the size, so the symbol scales. At 48 the pen is 3 wide, top is
    // 9.6, bottom 38.4 and dip 3.84; the two fold lines end on corners of the outline, which keeps
    // them joined to it.
    const double s = size, top = s * 0.2, bottom = s * 0.8, dip = s * 0.08;
    const QPointF outline[] = {{s * 0.08, top + dip},    {s * 0.36, top},          {s * 0.64, top + dip},
                               {s * 0.92, top},          {s * 0.92, bottom - dip}, {s * 0.64, bottom},
                               {s * 0.36, bottom - dip}, {s * 0.08, bottom}};
    p.drawPolygon(outline, 8);
    p.drawLine(QPointF(s * 0.36, top), QPointF(s * 0.36, bottom - dip));
    p.drawLine(QPointF(s * 0.64, top + dip), QPointF(s * 0.64, bottom));
    return pixmap;
}

} // namespace

CoverageView::CoverageView(CoveragePickerModel& picker, UndoManager* undoManager, CoveragePage::MapFactory makeMap,
                           QWidget* parent)
    : QWidget(parent), picker_(picker), undoManager_(undoManager), makeMap_(std::move(makeMap))
{
    setPalette(plannerPalette());
    setAutoFillBackground(true);
    stack_ = new QStackedLayout(this);

    empty_ = new QWidget(this);
    auto* column = new QVBoxLayout(empty_);
    column->setSpacing(12);
    column->addStretch(1);
    auto* symbol = new QLabel(empty_);
    symbol->setPixmap(mapSymbol(48, QColor::fromRgbF(1, 1, 1, 0.55f)));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto* title = new QLabel(CoveragePickerModel::emptyTitle(), empty_);
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* description = secondaryLabel(CoveragePickerModel::emptyDescription(), true, empty_);
    description->setAlignment(Qt::AlignCenter);
    description->setFixedWidth(460);
    // The label wraps, so its height depends on its width. Fixing the width at 460 first lets the
    // height for exactly that width be reserved, and the text is not squeezed by the layout.
    description->setMinimumHeight(description->heightForWidth(460));
    column->addWidget(description, 0, Qt::AlignHCenter);
    auto* key = makeConsoleKey(CoveragePickerModel::newButtonTitle(), consoleAmber(), true, empty_);
    connect(key, &QAbstractButton::clicked, this, [this] { picker_.setCreating(true); });
    column->addWidget(key, 0, Qt::AlignHCenter);
    column->addStretch(1);
    stack_->addWidget(empty_);

    connect(&picker_, &CoveragePickerModel::changed, this, &CoverageView::refresh);
    connect(&picker_, &CoveragePickerModel::creatingChanged, this, [this] { showSheet(picker_.creating()); });
    refresh();
}

CoverageView::~CoverageView() = default;

void CoverageView::refresh()
{
    const Live<Site> site = picker_.site();
    // The page is dropped when no site is chosen or when it shows another one. A change that
    // leaves the same site chosen keeps the page and whatever state it holds.
    if (page_ && (!site || page_->model().site() != site)) {
        stack_->removeWidget(page_);
        page_->model().disappear(); // before the next site's page publishes its file actions
        // Deletion waits for the event loop, because the change may have begun in one of the
        // page's own handlers, such as the pick callback passed to it below.
        page_->deleteLater();
        page_ = nullptr;
    }
    if (site && !page_) {
        // makeMap_ and setUpFiles_ are copied, not moved, since the next site's page needs them
        // again.
        CoveragePage::Parts parts{picker_.sites(),
                                  [this] { picker_.setCreating(true); },
                                  [this](const QUuid& id) { picker_.pick(id); },
                                  undoManager_,
                                  makeMap_,
                                  setUpFiles_};
        page_ = new CoveragePage(picker_.host(), site, std::move(parts), this);
        stack_->addWidget(page_);
    }
    stack_->setCurrentWidget(page_ ? static_cast<QWidget*>(page_) : empty_);
}

void CoverageView::setFileSetUp(std::function<void(CoveragePageModel&)> setUp)
{
    setUpFiles_ = std::move(setUp);
    // The constructor already calls refresh, so a page may exist before the set-up function
    // arrives; it is wired here, and later pages get the function through their parts.
    if (page_ && setUpFiles_)
        setUpFiles_(page_->model());
}

void CoverageView::showSheet(bool show)
{
    if (!show) {
        if (sheet_) {
            // This can run from the sheet's own `finished` signal, so the sheet is hidden at once
            // but deleted later. Clearing the pointer lets the next request make a new one.
            sheet_->hide();
            sheet_->deleteLater();
            sheet_ = nullptr;
        }
        return;
    }
    // A repeated request keeps the open sheet with what was typed in it, and without a sheet model
    // there is nothing to show.
    if (sheet_ || !picker_.sheet())
        return;
    sheet_ = new NewSiteSheet(*picker_.sheet(), this);
    sheet_->setModal(true);
    connect(sheet_, &QDialog::finished, this, [this] { picker_.setCreating(false); });
    sheet_->show();
}

} // namespace orvane
