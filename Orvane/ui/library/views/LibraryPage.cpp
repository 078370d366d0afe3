#include "Orvane/ui/library/views/LibraryPage.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/ui/library/AppLibraryHost.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/views/LibraryView.h"
#include "Orvane/ui/main/views/PageRegistry.h"

#include <QVBoxLayout>

namespace orvane {

struct LibraryPage::Models {
    Models(AppModel& app, UndoManager* undo)
        : host(app), page(app.store(), app.defaults(), host, undo, ImportPipeline::Environment{nullptr, &app.clock()})
    {
    }
    AppLibraryHost host;
    LibraryPageModel page;
};

LibraryPage::LibraryPage(AppModel& app, UndoManager* undo, QWidget* parent)
    : QWidget(parent), models_(std::make_unique<Models>(app, undo))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new LibraryView(models_->page, this);
    layout->addWidget(view_);
    // The view redraws itself after the operator's own changes; an import ends on its own.
    connect(&models_->page, &LibraryPageModel::importRunFinished, view_, &LibraryView::reload);
    connect(&models_->page, &LibraryPageModel::changed, this, [this] {
        auto& page = models_->page;
        if (const auto message = page.message(); message && !message->empty()) {
            models_->host.toast(*message);
            page.dismissMessage();
        }
    });
}

LibraryPage::~LibraryPage()
{
    delete view_; // before the models it draws from
}

void addLibraryPage(PageRegistry& pages, AppModel& app, UndoManager* undo)
{
    pages.add(SidebarItem::library,
              [&app, undo](QWidget* parent) -> QWidget* { return new LibraryPage(app, undo, parent); });
}

} // namespace orvane
