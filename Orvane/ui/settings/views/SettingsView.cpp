/*
 * Lays out the search box and the pane list beside the shown pane and ties them to a
 * SettingsPageModel. Control runs in a circle: typing and clicks go to the model, its
 * searchChanged and paneChanged signals come back, and rebuildList() and rebuildPane() redraw from
 * what the model then holds. listing_ is set while code changes the list, so that the list's own
 * signals are not taken for clicks.
 */
#include "Orvane/ui/settings/views/SettingsView.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/QtText.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/settings/SettingsPageModel.h"
#include "Orvane/ui/settings/views/PaneTile.h"
#include "Orvane/ui/settings/views/SettingsPaneView.h"
#include "Orvane/ui/settings/views/SetupGate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

SettingsView::SettingsView(SettingsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), page_(new SettingsPageModel(services_.app.defaults(), this))
{
    setObjectName(QStringLiteral("settingsView"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new QWidget;
    sidebar->setFixedWidth(230);
    // The list's text takes the window's colours, so it draws on the window's own background
    // whether it sits in the settings window or over the main window's dark backdrop.
    sidebar->setAutoFillBackground(true);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(10, 12, 10, 10);
    side->setSpacing(8);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("searchBox"));
    box->setStyleSheet(QStringLiteral("QFrame#searchBox { background: rgba(255,255,255,0.08); border-radius: 7px; }"
                                      "QLineEdit { background: transparent; border: none; }"));
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(8, 6, 8, 6);
    boxRow->setSpacing(6);
    auto* glass = new QLabel;
    glass->setPixmap(symbolPixmap(QStringLiteral("magnifyingglass"), QColor(0xa9, 0xad, 0xb3), 13));
    boxRow->addWidget(glass);
    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search"));
    boxRow->addWidget(search_, 1);
    clear_ = new QToolButton;
    clear_->setIcon(symbolIcon(QStringLiteral("xmark"), QColor(0xa9, 0xad, 0xb3), 12));
    clear_->setAutoRaise(true);
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    clear_->setToolTip(QStringLiteral("Clear search"));
    clear_->hide();
    boxRow->addWidget(clear_);
    side->addWidget(box);

    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("paneList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setIconSize(QSize(22, 22));
    list_->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; } QListWidget::item { padding: 3px; }"));
    side->addWidget(list_, 1);
    // A child of the list outside any layout, so it can lie over the rows' area; rebuildList()
    // sets its geometry by hand.
    noMatch_ = new QLabel(QStringLiteral("No settings match"), list_);
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setStyleSheet(QStringLiteral("color: #a9adb3;"));
    noMatch_->hide();
    row->addWidget(sidebar);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.12);"));
    row->addWidget(divider);
    auto* paneArea = new QWidget;
    paneSlot_ = new QVBoxLayout(paneArea);
    paneSlot_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(paneArea, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything built so far sits in the content, which is handed to the gate; only the gate goes
    // into this view's own layout.
    gate_ = new SetupGate(services_.app.volunteer(), content, this);
    outer->addWidget(gate_);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        page_->setSearch(text);
    });
    // Clearing the field emits textChanged, so the button hides and the model's search is reset by
    // the same path as typing.
    connect(clear_, &QToolButton::clicked, search_, &QLineEdit::clear);
    connect(page_, &SettingsPageModel::searchChanged, this, &SettingsView::rebuildList);
    connect(page_, &SettingsPageModel::paneChanged, this, [this] {
        rebuildList();
        rebuildPane();
    });
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Clearing, filling and selecting in rebuildList() also emit this signal; without the
        // guard they would select panes or start another rebuild.
        if (listing_)
            return;
        if (!item) { // a click on empty space: the stored pane stays shown
            rebuildList();
            return;
        }
        page_->select(static_cast<SettingsPane>(item->data(Qt::UserRole).toInt()));
    });
    // The signals report only later changes, so the first list and pane are made by hand.
    rebuildList();
    rebuildPane();
}

SettingsView::~SettingsView() = default;

QSize SettingsView::minimumSizeHint() const
{
    // Takes the larger value in each direction: a layout that needs 900 x 400 gives 900 x 460.
    return QWidget::minimumSizeHint().expandedTo(QSize(720, 460));
}

void SettingsView::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, such as a minimised window being
    // restored; the search is kept then.
    if (!event->spontaneous())
        search_->clear(); // the search belongs to one showing
    QWidget::showEvent(event);
}

void SettingsView::rebuildList()
{
    listing_ = true;
    const SettingsPane selected = page_->pane();
    const auto& panes = page_->filtered();
    // The rows count as the same only if number, panes and order agree. A search that narrows
    // thirteen rows to two already fails on the number.
    bool same = list_->count() == int(panes.size());
    for (int row = 0; same && row < list_->count(); ++row)
        same = list_->item(row)->data(Qt::UserRole).toInt() == int(panes[std::size_t(row)]);
    // The same rows only move the selection: the list is not cleared under a click.
    if (!same) {
        list_->clear();
        for (SettingsPane pane : panes) {
            auto* item = new QListWidgetItem(paneTile(pane, 22, 6), qs(title(pane)), list_);
            item->setData(Qt::UserRole, int(pane));
        }
    }
    QListWidgetItem* current = nullptr;
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->data(Qt::UserRole).toInt() == int(selected))
            current = list_->item(row);
    // The search can filter out the selected pane. No row is current then, while its pane view
    // stays on the right.
    if (current)
        list_->setCurrentItem(current);
    else
        list_->setCurrentRow(-1);
    noMatch_->setVisible(page_->nothingMatches());
    noMatch_->setGeometry(list_->rect());
    listing_ = false;
}

void SettingsView::rebuildPane()
{
    const SettingsPane pane = page_->pane();
    // A repeated signal for the pane already shown must not rebuild it, as that would lose its
    // scroll position and transient state.
    if (paneView_ && paneView_->pane() == pane)
        return;
    // The old view is deleted at once, before the new one is made, so its SettingsReactions has
    // ended when the next begins. On the first call the pointer is null and the delete does
    // nothing.
    delete paneView_;
    paneView_ = new SettingsPaneView(services_, pane);
    paneSlot_->addWidget(paneView_);
}

} // namespace orvane
