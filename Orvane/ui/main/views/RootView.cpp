/*
 * Lays out the sidebar and the detail column and makes both follow the page model. A chosen row
 * goes to the model, whose signals come back to rebuildSidebar() and makePage(); the view doesn't
 * switch pages by itself. Pages are made anew on each switch, and the old one is deleted once the
 * event loop runs. The status header and the footer come from outside and belong to this view once
 * placed. Keys that the focused widget and its parents leave unused end in keyPressEvent(), which
 * serves the board and STOP.
 */
#include "Orvane/ui/main/views/RootView.h"

#include "Orvane/base/QtText.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Look.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/Banners.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/QuickBoardView.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace orvane {

namespace {

// What each page is for, as the sidebar row's tooltip.
const char* sidebarHelp(SidebarItem item)
{
    switch (item) {
    case SidebarItem::quickBoard:
        return "Nine buttons that play on the PA at a press";
    case SidebarItem::schedule:
        return "What plays when, and the sequences";
    case SidebarItem::library:
        return "Every announcement: import, record or generate speech";
    case SidebarItem::log:
        return "Everything played, skipped or refused, and the system events";
    case SidebarItem::preShow:
        return "What needs attention before the event";
    case SidebarItem::coverage:
        return "Plan the horns on a map of the venue";
    case SidebarItem::settings:
        return "Speakers, sound, Live options, the remote and the rest";
    }
    // Reached only by a value outside the cases above.
    return "";
}

// The row's symbol in the list's text colour, with the selected rows' colour when selected.
QIcon sidebarIcon(SidebarItem item)
{
    // The length is passed along, so the name need not end in a zero byte.
    const QString name = QString::fromUtf8(sidebarSymbol(item).data(), qsizetype(sidebarSymbol(item).size()));
    QIcon icon;
    for (auto [mode, role] :
         {std::pair{QIcon::Normal, QPalette::Text}, std::pair{QIcon::Selected, QPalette::HighlightedText}}) {
        QPixmap pixmap(36, 36);
        // A new pixmap's contents are undefined until filled.
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and put into the icon.
            QPainter p(&pixmap);
            paintSymbol(p, QRectF(0, 0, 36, 36), name, QPalette().color(role));
        }
        // 36 pixels at ratio 2 make an 18 x 18 icon, the list's icon size. Set before painting,
        // the ratio would halve the drawing area and the 36-wide symbol would run off it.
        pixmap.setDevicePixelRatio(2);
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

} // namespace

bool keepsTextKeys(const QWidget* focused)
{
    // Nothing focused means no one to keep the key.
    if (!focused)
        return false;
    // Line edits and spin boxes count even when read-only; the text editors below count only while
    // they can be edited.
    if (qobject_cast<const QLineEdit*>(focused) || qobject_cast<const QAbstractSpinBox*>(focused))
        return true;
    if (auto* text = qobject_cast<const QTextEdit*>(focused))
        return !text->isReadOnly();
    // QPlainTextEdit doesn't derive from QTextEdit, so it needs its own test.
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(focused))
        return !plain->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(focused))
        return combo->isEditable();
    return false;
}

RootView::RootView(Parts parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts))
{
    setObjectName(QStringLiteral("rootView"));
    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);

    // Sidebar: the pages, then the footer and the setup-lock button pinned to the bottom. The
    // operator may drag its edge between 180 and 260 wide; it starts at 200.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("split"));
    // Dragging the edge stops at the minimum width instead of folding a side away.
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    split->addWidget(splitter);
    auto* side = new QWidget(splitter);
    side->setObjectName(QStringLiteral("sidebarColumn"));
    side->setMinimumWidth(180);
    side->setMaximumWidth(260);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    sidebar_ = new QListWidget(side);
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setStyleSheet(QStringLiteral("QListWidget::item { padding: 6px 10px; }"));
    sidebar_->setIconSize(QSize(18, 18));
    sideLayout->addWidget(sidebar_, 1);
    // An empty layout holds the footer's place until setSidebarFooter() fills it; the header and
    // the page have such slots too.
    footerSlot_ = new QVBoxLayout;
    footerSlot_->setSpacing(0);
    sideLayout->addLayout(footerSlot_);
    // The frame carries the margins, so hiding it leaves no gap where the button was.
    setupFrame_ = new QWidget(side);
    auto* setupLayout = new QVBoxLayout(setupFrame_);
    setupLayout->setContentsMargins(12, 12, 12, 12);
    setupButton_ = new QPushButton(setupFrame_);
    setupButton_->setObjectName(QStringLiteral("setupLock"));
    setupButton_->setFocusPolicy(Qt::NoFocus);
    setupLayout->addWidget(setupButton_);
    sideLayout->addWidget(setupFrame_);
    splitter->addWidget(side);

    // Detail column on the console backdrop.
    auto* detail = new Backdrop(Look::console, splitter);
    detail->setObjectName(QStringLiteral("detail"));
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Outside the demo no banner is made and demoBanner() stays null.
    if (parts_.isDemo) {
        demo_ = new DemoBanner(parts_.leaveDemo, detail);
        column->addWidget(demo_);
    }
    headerSlot_ = new QVBoxLayout;
    headerSlot_->setSpacing(0);
    column->addLayout(headerSlot_);
    missed_ = new MissedBanner(parts_.scheduler, detail);
    column->addWidget(missed_);
    preview_ = new PreviewBanner(parts_.audition, detail);
    column->addWidget(preview_);
    pageSlot_ = new QVBoxLayout;
    pageSlot_->setSpacing(0);
    column->addLayout(pageSlot_, 1);
    splitter->addWidget(detail);
    // Only the detail column, index 1, has a stretch factor, so it takes the extra width when the
    // window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 1100});

    connect(sidebar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Clearing and refilling the list also changes the current item; such changes are not the
        // operator's choice.
        if (rebuilding_)
            return;
        // A selection of none (a click beside the rows) keeps the current page.
        if (item)
            parts_.root.choose(static_cast<SidebarItem>(item->data(Qt::UserRole).toInt()));
        else
            rebuildSidebar();
    });
    connect(setupButton_, &QPushButton::clicked, this, [this] { parts_.root.pressSetupButton(); });
    connect(&parts_.root, &RootPageModel::sidebarChanged, this, &RootView::rebuildSidebar);
    connect(&parts_.root, &RootPageModel::pageChanged, this, &RootView::makePage);
    // The signals tell of changes only, so the first rows and the first page are made by hand,
    // after the slots they go into.
    rebuildSidebar();
    makePage();
}

RootView::~RootView() = default;

QSize RootView::minimumSizeHint() const
{
    // The larger value wins in each direction: a layout that needs 1400 x 700 gives 1400 x 760.
    return QWidget::minimumSizeHint().expandedTo(QSize(1300, 760));
}

void RootView::setStatusHeader(QWidget* header)
{
    // Deleting the old header also takes it out of the layout, and a null one does no harm. The
    // new header must therefore be a different widget; null just leaves the slot empty.
    delete header_;
    header_ = header;
    if (header_)
        headerSlot_->addWidget(header_);
}

void RootView::setSidebarFooter(QWidget* footer)
{
    // The same rules hold as for the header.
    delete footer_;
    footer_ = footer;
    if (footer_)
        footerSlot_->addWidget(footer_);
}

void RootView::rebuildSidebar()
{
    // Stays set until the last change to the list, so the selection handler ignores them all.
    rebuilding_ = true;
    sidebar_->clear();
    const auto highlighted = parts_.root.highlighted();
    for (SidebarItem item : parts_.root.rows()) {
        // Giving the list as parent appends the row at once, so rows keep the model's order.
        auto* row = new QListWidgetItem(qs(sidebarTitle(item)), sidebar_);
        // The click handler casts this number back to a SidebarItem.
        row->setData(Qt::UserRole, static_cast<int>(item));
        row->setIcon(sidebarIcon(item));
        row->setToolTip(QString::fromUtf8(sidebarHelp(item)));
        if (highlighted == item)
            sidebar_->setCurrentItem(row);
    }
    // With no page highlighted, -1 leaves the list without a current row.
    if (!highlighted)
        sidebar_->setCurrentRow(-1);
    const auto button = parts_.root.setupButton();
    setupFrame_->setVisible(button.has_value());
    if (button)
        setupButton_->setText(QString::fromStdString(button->title));
    rebuilding_ = false;
}

void RootView::makePage()
{
    if (page_) {
        // The old page lives on until the event loop deletes it; hidden, it takes no room beside
        // the new one.
        page_->hide();
        // The switch may have started in a handler of the page itself, so it can't be deleted on
        // the spot.
        page_->deleteLater();
    }
    pageItem_ = parts_.root.page();
    page_ = parts_.pages.make(pageItem_, this);
    // A name that the page gave itself is kept; otherwise it gets the item's raw value.
    page_->setObjectName(page_->objectName().isEmpty() ? QString::fromUtf8(rawValue(pageItem_).data())
                                                       : page_->objectName());
    pageSlot_->addWidget(page_);
    page_->show();
    // Sent last, so a receiver finds the page in place and page() already returning it.
    emit pageMade(pageItem_, page_);
}

void RootView::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+1…9 press the Quick Board's pads from anywhere in the window (the sidebar, the
    // header's keys), once per physical press; a text field keeps them, and a dialog is a
    // window of its own, so its keys never arrive here.
    const int key = event->key();
    if (event->modifiers() == Qt::ControlModifier && key >= Qt::Key_1 && key <= Qt::Key_9) {
        // Null on any other page, and then the digit does nothing here.
        auto* board = qobject_cast<QuickBoardView*>(page_);
        if (board && !keepsTextKeys(focusWidget())) {
            board->model().press(key - Qt::Key_0, event->isAutoRepeat());
            event->accept();
            return;
        }
        // Ignored, the event may travel on to a parent instead of ending here.
        event->ignore();
        return;
    }
    // Escape with a modifier is not STOP.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (keepsTextKeys(focusWidget())) {
            event->ignore();
            return;
        }
        // Calling an empty std::function would throw. Escape counts as handled either way.
        if (parts_.stop)
            parts_.stop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane
