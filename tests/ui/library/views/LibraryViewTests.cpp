// Offscreen tests of the library page's widgets: header clicks and filters drive the model,
// and each state is saved as a screenshot under screenshots/library/.

#include "ui/library/LibraryTestSupport.h"
#include "ui/library/views/LibraryWidgetSupport.h"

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

// Runs a LibraryView over a page model and a store that holds three announcements, one cue and one
// sequence. Clicks on the view's headers and filters go through to the model, and the test reads
// the result back from the model or from the count label. Queued events are processed before each
// picture so that it shows the new state. The view is declared after the model and is therefore
// destroyed before it.
class LibraryViewTest : public LibraryPageFixture {
protected:
    void SetUp() override
    {
        widgetApplication();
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
    saveScreenshot(*view, "announcements-by-title");

    QTest::mouseClick(findButton<QPushButton>(*view, "LENGTH"), Qt::LeftButton);
    EXPECT_EQ(model->sortKey(), LibrarySort::length);
    // Shortest first, 12, 40 and 95: the click on LENGTH sorts ascending.
    EXPECT_EQ(titles(model->listedAnnouncements()), (std::vector<std::string>{"Doors open", "Raffle", "Anthem"}));
    QTest::mouseClick(findButton<QPushButton>(*view, "LAST PLAYED"), Qt::LeftButton);
    // The click on LAST PLAYED leaves the order descending, unlike the one on LENGTH.
    EXPECT_FALSE(model->ascending());
    QApplication::processEvents();
    saveScreenshot(*view, "announcements-by-last-played");

    // Raffle has a cue and Anthem is a step of the sequence, which leaves only Doors open.
    QTest::mouseClick(findButton<QPushButton>(*view, "Unused"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(view->countLabel()->text(), "1 of 3");
    saveScreenshot(*view, "announcements-unused");

    model->setShowSequences(true);
    view->reload();
    QApplication::processEvents();
    EXPECT_EQ(view->countLabel()->text(), "1 sequence");
    EXPECT_TRUE(findButton<QPushButton>(*view, "SEQUENCE"));
    saveScreenshot(*view, "sequences");
}

} // namespace
