/*
 * Keeps a zone diagram, and on request a numbered wiring guide, in step with a model built from
 * the app. The model's changed signal and setLit both end in refresh, which hands the current rows
 * and light to the diagram, fits the scroll area to it and builds the guide's labels again.
 * Copying goes through the model, and refresh shows its copied state.
 */
#include "Orvane/ui/sound/views/LiveZoneDiagram.h"

#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/sound/LiveZoneDiagramModel.h"
#include "Orvane/ui/sound/views/PageText.h"
#include "Orvane/ui/sound/views/ZoneDiagram.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace orvane {

namespace {

// Forwards to the application's clipboard; used when the caller passes none.
class DesktopClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
};

} // namespace

LiveZoneDiagram::LiveZoneDiagram(AppModel& app, ZoneLight lit, bool compact, bool guide, Clipboard* clipboard,
                                 QWidget* parent)
    : QWidget(parent), lit_(std::move(lit)), compact_(compact)
{
    // A clipboard passed in stays the caller's; the fallback is owned here. Either way the pointer
    // must be settled before the model is built with it.
    if (!clipboard) {
        ownClipboard_ = std::make_unique<DesktopClipboard>();
        clipboard = ownClipboard_.get();
    }
    model_ = std::make_unique<LiveZoneDiagramModel>(app, clipboard);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    diagram_ = new ZoneDiagram;
    scroll_ = new QScrollArea;
    scroll_->setWidget(diagram_);
    // The diagram keeps its own size instead of being stretched to the viewport, so refresh has to
    // resize it. With both bars off, a diagram wider than the view can still be scrolled.
    scroll_->setWidgetResizable(false);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setBackgroundRole(QPalette::NoRole);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_);

    // Without the guide none of these widgets exist; refresh and guideTexts tell by lines_ being
    // null.
    if (guide) {
        guide_ = new QWidget;
        auto* block = new QVBoxLayout(guide_);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(4);
        auto* heading = captionLabel(QStringLiteral("Wiring guide"));
        QFont bold = heading->font();
        bold.setWeight(QFont::DemiBold);
        heading->setFont(bold);
        heading->setPalette(palette());
        block->addWidget(heading);
        lines_ = new QVBoxLayout;
        lines_->setSpacing(2);
        block->addLayout(lines_);
        auto* row = new QHBoxLayout;
        copy_ = new QPushButton(QStringLiteral("Copy Wiring Guide"));
        copied_ = captionLabel(QStringLiteral("Copied."));
        copied_->setWordWrap(false);
        copied_->hide();
        row->addWidget(copy_);
        row->addWidget(copied_);
        row->addStretch();
        block->addLayout(row);
        column->addWidget(guide_);
        connect(copy_, &QPushButton::clicked, this, [this] { model_->copyGuide(); });
    }
    connect(model_.get(), &LiveZoneDiagramModel::changed, this, &LiveZoneDiagram::refresh);
    refresh();
}

LiveZoneDiagram::~LiveZoneDiagram() = default;

void LiveZoneDiagram::setLit(ZoneLight lit)
{
    lit_ = std::move(lit);
    refresh();
}

// Reads the labels as shown, numbers included, and gives an empty list when there is no guide.
QStringList LiveZoneDiagram::guideTexts() const
{
    QStringList out;
    if (lines_)
        for (int i = 0; i < lines_->count(); ++i)
            if (auto* label = qobject_cast<QLabel*>(lines_->itemAt(i)->widget()))
                out << label->text();
    return out;
}

void LiveZoneDiagram::refresh()
{
    diagram_->setRows(model_->rows(), lit_, compact_);
    // The order matters: the new rows decide the size hint, which sets the diagram's size and then
    // the scroll area's height, so that no row is cut off.
    diagram_->adjustSize();
    scroll_->setFixedHeight(diagram_->sizeHint().height());
    if (!lines_)
        return;
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here,
    // the widget first because it is reached through the item. An empty layout returns null and
    // ends the loop.
    while (auto* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto lines = model_->guideLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Numbering starts at 1. The line's text is filled in last, so a "%1" inside it would be
        // left as it is.
        auto* label = captionLabel(QString("%1. %2").arg(i + 1).arg(QString::fromStdString(lines[i])));
        label->setPalette(palette());
        lines_->addWidget(label);
    }
    copied_->setVisible(model_->copied());
}

} // namespace orvane
