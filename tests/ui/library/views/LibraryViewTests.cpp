// Offscreen tests of the library page's widgets: header clicks and filters drive the model,
// and each state is saved as a screenshot under screenshots/library/.

#include "ui/library/LibraryTestSupport.h"

#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/views/LibraryView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace orvane;
using namespace orvane::testing;

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "orvane_ui_library_view_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
        ? qobject_cast<QApplication*>(QCoreApplication::instance())
        : new QApplication(argc, argv);
    return *app;
}

void save(QWidget& widget, const std::string& name)
{
    const auto folder = std::filesystem::path(ORVANE_SCREENSHOT_DIR) / "library";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / (name + ".png")).string())));
}

QPushButton* button(QWidget& root, const QString& startsWith)
{
    for (auto* b : root.findChildren<QPushButton*>())
        if (b->text().startsWith(startsWith))
            return b;
    return nullptr;
}

class LibraryViewTest : public LibraryPageFixture {
protected:
    void SetUp() override
    {
        application();
        LibraryPageFixture::SetUp();
        const auto anthem = add("Anthem", 95, "music");
        add("Doors open", 12);
        const auto raffle = add("Raffle", 40);
        addCue(raffle->id);
        addSequence("Evening", {step(anthem->id), step(raffle->id)});
        store->save();
        model = std::make_unique<LibraryPageModel>(*store, defaults, host, &undo);
        view = std::make_unique<LibraryView>(*model);
        view->resize(900, 360);
        view->show();
        QApplication::processEvents();
    }
    std::unique_ptr<LibraryPageModel> model;
    std::unique_ptr<LibraryView> view;
};

TEST_F(LibraryViewTest, HeadersFiltersAndBothLists)
{
    EXPECT_EQ(view->countLabel()->text(), "3 announcements");
    save(*view, "announcements-by-title");

    QTest::mouseClick(button(*view, "LENGTH"), Qt::LeftButton);
    EXPECT_EQ(model->sortKey(), LibrarySort::length);
    EXPECT_EQ(titles(model->listedAnnouncements()), (std::vector<std::string>{"Doors open", "Raffle", "Anthem"}));
    QTest::mouseClick(button(*view, "LAST PLAYED"), Qt::LeftButton);
    EXPECT_FALSE(model->ascending());
    QApplication::processEvents();
    save(*view, "announcements-by-last-played");

    QTest::mouseClick(button(*view, "Unused"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(view->countLabel()->text(), "1 of 3");
    save(*view, "announcements-unused");

    model->setShowSequences(true);
    view->reload();
    QApplication::processEvents();
    EXPECT_EQ(view->countLabel()->text(), "1 sequences");
    EXPECT_TRUE(button(*view, "SEQUENCE"));
    save(*view, "sequences");
}

} // namespace
