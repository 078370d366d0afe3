#pragma once
// The main window's root as the operator sees it, over a real application object (simulated
// devices, a real library in a temporary folder, a fake clock), with the Library and Schedule
// pages the shell registers, on the application's own dark palette, at the window's minimum size.
// Shared by the library and schedule view tests; PNGs go to <build>/screenshots/<view>/ at
// 1300 × 760 and 1600 × 1000.

#include "app/AppFixture.h"
#include "ui/Screenshots.h"
#include "ui/shell/ShellWidgetSupport.h"

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/library/views/LibraryPage.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/RootView.h"
#include "Orvane/ui/schedule/views/SchedulePage.h"
#include "Orvane/ui/shell/ShellPalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::testing {

struct OperatorWindow {
    static constexpr QSize kMinimum{1300, 760};
    static constexpr QSize kLarge{1600, 1000};

    OperatorWindow()
    {
        shelltest::widgetApp();
        scene.standardDevices();
        scene.make(false);
        settle();
        addLibraryPage(pages, app());
        addSchedulePage(pages, app(), calendar);
        root = std::make_unique<RootPageModel>(scene.defaults, app().volunteer(), false);
        view = std::make_unique<RootView>(RootView::Parts{*root, pages, false, {}, &app().scheduler(), nullptr, {}});
        view->resize(kMinimum);
        root->appear();
        view->show();
        settle();
    }
    AppModel& app() { return *scene.app; }
    LibraryStore& store() { return app().store(); }
    void settle()
    {
        scene.runner.runAll();
        scene.executor.runPending();
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // Shows the page of the sidebar item, as a click on its row does.
    template <typename Page> Page& open(SidebarItem item)
    {
        root->choose(item);
        settle();
        auto* page = dynamic_cast<Page*>(view->page());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // The window at both sizes, saved as <name>-1300x760.png and <name>-1600x1000.png; it
    // stays at the minimum size.
    void shots(const char* folder, const QString& name)
    {
        for (const QSize size : {kLarge, kMinimum}) {
            view->resize(size);
            settle();
            viewtest::saveScreenshot(*view, QString::fromUtf8(folder),
                                     QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height()));
        }
    }

    test::AppScene scene;
    Calendar calendar{"UTC", "en_US"};
    PageRegistry pages;
    std::unique_ptr<RootPageModel> root;
    std::unique_ptr<RootView> view;
};

// The button with the text among the widget's children.
template <typename Button = QAbstractButton> Button* buttonNamed(QWidget& widget, const QString& text)
{
    for (auto* b : widget.findChildren<Button*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace orvane::testing
