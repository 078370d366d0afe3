/*
 * Checks two separate parts: the routine that decides whether the program may quit, and the
 * cleaner that strips unwanted entries from menus. The quit cases run against a target that
 * records its calls, so both the answer and the order of the steps are compared. The menu cases
 * build plain trees, let the cleaner edit them through an adapter and compare a one-line text of
 * what is left. The last test uses a fake executor to show that cleaning is deferred and that
 * repeated requests are merged.
 */
#include "app/ShellTestSupport.h"

#include "Orvane/app/MenuCleaner.h"
#include "Orvane/app/QuitRoutine.h"
#include "Orvane/base/MainExecutor.h"

#include <gtest/gtest.h>

namespace orvane::shelltest {
namespace {

class RecordingTarget : public QuitTarget {
public:
    bool isArmed() override { return armed; }
    void standby(const std::string& source) override
    {
        calls.push_back("standby " + source);
        // Going to Standby really disarms the target, so a routine that asks again afterwards sees
        // the new state.
        armed = false;
    }
    void unpin() override { calls.push_back("unpin"); }
    void flushPendingSettings() override { calls.push_back("flush"); }

    bool armed = false;
    std::vector<std::string> calls;
};

struct QuitCase {
    const char* name;
    bool hasTarget;
    bool armed;
    QuitRoutine::Asker asker;
    // Index of the pressed button: 0 confirms, 1 cancels and -1 means the alert was closed without
    // a choice.
    int alertAnswer;
    QuitRoutine::Answer answer;
    bool alertShown;
    std::vector<std::string> calls;
};

class QuitCases : public ::testing::TestWithParam<QuitCase> { };

TEST_P(QuitCases, AnswersAndRunsTheStepsInOrder)
{
    const QuitCase& c = GetParam();
    ScriptedDialogs dialogs;
    // Queued even where no alert is expected. The signal and session end cases hold the Cancel
    // answer and still terminate, which shows that nobody was asked.
    dialogs.alertAnswers.push_back(c.alertAnswer);
    RecordingTarget target;
    target.armed = c.armed;
    QuitRoutine quit(dialogs);
    if (c.hasTarget)
        quit.setTarget(&target);
    EXPECT_EQ(quit.confirmQuit(c.asker), c.answer);
    EXPECT_EQ(dialogs.alerts.size(), c.alertShown ? 1u : 0u);
    EXPECT_EQ(target.calls, c.calls);
    if (c.alertShown) {
        EXPECT_EQ(dialogs.alerts[0].message, "Orvane is Live");
        EXPECT_EQ(dialogs.alerts[0].buttons, (std::vector<std::string>{"Go to Standby and Quit", "Cancel"}));
    }
}

using A = QuitRoutine::Asker;
using R = QuitRoutine::Answer;
// Only an operator's command on a Live target asks first. A refusal runs no step at all, so the
// show stays Live. When quitting goes ahead, Standby comes first, then unpin, then the flush; a
// target already in Standby needs only the flush. The source tells the operator's own decision
// from one forced by the system.
INSTANTIATE_TEST_SUITE_P(
    Quit, QuitCases,
    ::testing::Values(
        QuitCase{"NoObject", false, true, A::operatorCommand, 0, R::terminateNow, false, {}},
        QuitCase{"Standby", true, false, A::operatorCommand, 0, R::terminateNow, false, {"flush"}},
        QuitCase{"LiveCancel", true, true, A::operatorCommand, 1, R::cancel, true, {}},
        QuitCase{"LiveAlertClosed", true, true, A::operatorCommand, -1, R::cancel, true, {}},
        QuitCase{"LiveConfirm",
                 true,
                 true,
                 A::operatorCommand,
                 0,
                 R::terminateNow,
                 true,
                 {"standby Operator", "unpin", "flush"}},
        QuitCase{"LiveSignal", true, true, A::signal, 1, R::terminateNow, false, {"standby System", "unpin", "flush"}},
        QuitCase{"LiveSessionEnd",
                 true,
                 true,
                 A::sessionEnd,
                 1,
                 R::terminateNow,
                 false,
                 {"standby System", "unpin", "flush"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the menu cleaner over plain trees -------------------------------------------------------

struct Node {
    std::string label; // "-" a separator
    std::string action;
    bool visible = true;
    // Null means an entry without a submenu, an empty vector a submenu without items; the cleaner
    // treats them differently. Copies of a node share the same vector.
    std::shared_ptr<std::vector<Node>> submenu;
};

// Works directly on the caller's vector, which must outlive it, so removals show in the tree
// afterwards. Removing an entry shifts the later ones down by one, which a loop over the indexes
// has to allow for, and may free the submenu that another adapter still refers to.
class TreeMenu : public MenuAccess {
public:
    explicit TreeMenu(std::vector<Node>& items) : items_(items) { }
    int count() const override { return static_cast<int>(items_.size()); }
    std::string actionName(int i) const override { return items_[i].action; }
    bool isSeparator(int i) const override { return items_[i].label == "-"; }
    bool isVisible(int i) const override { return items_[i].visible; }
    std::unique_ptr<MenuAccess> submenu(int i) override
    {
        return items_[i].submenu ? std::make_unique<TreeMenu>(*items_[i].submenu) : nullptr;
    }
    void remove(int i) override { items_.erase(items_.begin() + i); }

private:
    std::vector<Node>& items_;
};

Node item(std::string label, std::string action = {})
{
    return Node{std::move(label), std::move(action), true, {}};
}
Node sep()
{
    return Node{"-", {}, true, {}};
}
Node hidden(std::string label)
{
    return Node{std::move(label), {}, false, {}};
}
Node sub(std::string label, std::vector<Node> items)
{
    return Node{std::move(label), {}, true, std::make_shared<std::vector<Node>>(std::move(items))};
}

// Writes the tree on one line: hidden entries in parentheses, submenus in brackets after their
// label. An empty submenu shows as "Recent[]", which keeps it apart from a plain entry.
std::string shape(const std::vector<Node>& items)
{
    std::string out;
    for (const auto& n : items) {
        if (!out.empty())
            out += " ";
        out += n.visible ? n.label : "(" + n.label + ")";
        if (n.submenu)
            out += "[" + shape(*n.submenu) + "]";
    }
    return out;
}

struct CleanCase {
    const char* name;
    std::vector<Node> menu;
    std::string after;
};

class CleanCases : public ::testing::TestWithParam<CleanCase> { };

TEST_P(CleanCases, LeavesTheExpectedTree)
{
    std::vector<Node> menu = GetParam().menu;
    TreeMenu access(menu);
    MenuCleaner::clean(access);
    EXPECT_EQ(shape(menu), GetParam().after);
}

// A submenu goes only if cleaning left nothing visible in it but separators; one that was empty
// from the start stays. Separators are tidied after the removals: without "Gone", the row "- A - -
// B -" loses both ends and one of the pair, leaving "A - B". Hidden entries do not count as
// content, so the separators around H are neighbours and the one before T is at the end.
INSTANTIATE_TEST_SUITE_P(
    Menus, CleanCases,
    ::testing::Values(
        CleanCase{"RemovesNamedActions",
                  {item("Undo", "undo:"), item("Dictation", "startDictation:"),
                   item("Emoji", "orderFrontCharacterPalette:"), item("Copy", "copy:")},
                  "Undo Copy"},
        CleanCase{"EmptiedSubmenuGoes",
                  {item("Copy"),
                   sub("AutoFill",
                       {item("Contacts", "_handleInsertFromContactsCommand:"),
                        item("Passwords", "_handleInsertFromPasswordsCommand:")})},
                  "Copy"},
        CleanCase{"SubmenuLeftWithSeparatorsOnlyGoes",
                  {item("Copy"), sub("Tabs", {sep(), item("Next", "selectNextTab:"), sep()})},
                  "Copy"},
        CleanCase{"SubmenuLeftWithHiddenOnlyGoes",
                  {item("Copy"), sub("Tabs", {hidden("Old"), item("Merge", "mergeAllWindows:")})},
                  "Copy"},
        CleanCase{"EmptySubmenuStays", {item("Copy"), sub("Recent", {})}, "Copy Recent[]"},
        CleanCase{"NestedCleaning",
                  {sub("Edit", {item("Cut"), sub("Speech", {item("Writing", "showWritingTools:")}), item("Paste")})},
                  "Edit[Cut Paste]"},
        CleanCase{
            "SeparatorsTidied", {sep(), item("A"), sep(), item("Gone", "closeAll:"), sep(), item("B"), sep()}, "A - B"},
        CleanCase{"HiddenItemsIgnoredBetweenSeparators",
                  {item("A"), sep(), hidden("H"), sep(), item("B"), sep(), hidden("T")},
                  "A - (H) B (T)"},
        CleanCase{"ItemsWithoutActionStay", {item("A"), item("B")}, "A B"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MenuCleaner, CleansEverySubmenuOfTheMainMenuAndToleratesNone)
{
    std::vector<Node> bar{sub("Edit", {item("Copy"), sep(), item("Dictation", "startDictation:")}),
                          sub("Window", {item("Tabs", "toggleTabBar:")}), item("Plain")};
    TreeMenu access(bar);
    MenuCleaner::cleanMainMenu(&access);
    // Unlike a nested submenu, a top-level menu stays even when cleaning empties it, as Window
    // does. The separator in Edit goes because nothing follows it any more.
    EXPECT_EQ(shape(bar), "Edit[Copy] Window[] Plain");
    MenuCleaner::cleanMainMenu(nullptr);
    // Pins the size of the list, so adding or dropping an action means changing this number too.
    EXPECT_EQ(MenuCleaner::removedActions().size(), 14u);
}

TEST(MenuCleaner, ABurstOfAddedItemsCostsOneClean)
{
    FakeClock clock;
    FakeExecutor executor(clock);
    int cleans = 0;
    std::vector<Node> bar{sub("Edit", {item("Copy"), item("Dictation", "startDictation:")})};
    // The menu is fetched anew for each clean, so counting the calls of this function counts the
    // cleans.
    MenuCleaner cleaner(executor, [&]() -> std::unique_ptr<MenuAccess> {
        ++cleans;
        return std::make_unique<TreeMenu>(bar);
    });
    for (int i = 0; i < 5; ++i)
        cleaner.scheduleClean();
    EXPECT_EQ(cleans, 0);
    executor.runPending();
    EXPECT_EQ(cleans, 1);
    EXPECT_EQ(shape(bar), "Edit[Copy]");
    // The first clean has run, so a new request must be queued again and not be taken for part of
    // the old burst.
    cleaner.scheduleClean();
    executor.runPending();
    EXPECT_EQ(cleans, 2);

    // A clean still waiting when its cleaner goes is dropped with it.
    {
        MenuCleaner gone(executor, [&]() -> std::unique_ptr<MenuAccess> {
            ++cleans;
            return std::make_unique<TreeMenu>(bar);
        });
        // The executor outlives this cleaner, so the queued clean must be cancelled with it. If it
        // ran, the count below would be 3.
        gone.scheduleClean();
    }
    executor.runPending();
    EXPECT_EQ(cleans, 2);
}

} // namespace
} // namespace orvane::shelltest
