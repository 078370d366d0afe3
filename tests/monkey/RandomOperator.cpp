/*
 * Plays a user at the program's window by sending one random action per timer tick. tick()
 * schedules its successor and then calls act(), which serves whatever is on top: a popup, then a
 * modal dialog, then an ordinary window, where inWindow() draws the kind of action. Each action is
 * recorded before it is carried out, so one that crashes the program is the last in the log. All
 * choices come from one seeded generator through roll() and pick(). When the time is up, endRun()
 * closes what is open, one step per tick, and asks the program to quit.
 */
#include "RandomOperator.h"

#include "ActionLog.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

namespace orvane::monkey {

namespace {

// What the operator never does: quit the program (the run ends it), or restart it on the
// sample show (a relaunch leaves the process).
bool denied(const QString& text)
{
    // The word boundaries let "Quit" match but not "Demolition"; "relaunch" matches inside longer
    // words as well.
    static const QRegularExpression words(QStringLiteral("\\b(quit|demo)\\b|relaunch"),
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(text).hasMatch();
}

// Takes the first text there is: the button's label, then the tooltip, then the accessible name.
// Both the log and the check for denied words build on it.
QString textOf(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return b->text();
    if (!w->toolTip().isEmpty())
        return w->toolTip();
    return w->accessibleName();
}

std::string describe(const QWidget* w)
{
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += QStringLiteral(" '") + w->objectName() + u'\'';
    const QString text = textOf(w).left(60);
    if (!text.isEmpty())
        out += QStringLiteral(" \"") + text + u'"';
    return out.toStdString();
}

// The tooltip is tested separately because textOf() stops at a button's label, and an innocent
// label may have a tooltip that names a denied action.
bool deniedWidget(const QWidget* w)
{
    return denied(textOf(w)) || denied(w->toolTip());
}

// Walks from the widget up through its parents and looks for the name anywhere in the class name,
// so a class inside a namespace matches without its prefix.
bool within(const QWidget* w, const char* className)
{
    for (const QObject* at = w; at; at = at->parent())
        if (QByteArray(at->metaObject()->className()).contains(className))
            return true;
    return false;
}

void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    // The event has to describe the state after it: on a release the button is no longer held,
    // while a move names no button of its own but still reports the held one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, modifiers);
    QApplication::sendEvent(w, &event);
}

// A press and a release, the release only when the press left the widget standing.
void click(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at, bool twice)
{
    // Handlers run inside sendEvent and may delete the widget, for instance by closing its dialog.
    // The guard turns null then, and the remaining events are left out.
    QPointer<QWidget> guard(w);
    sendMouse(w, QEvent::MouseButtonPress, button, modifiers, at);
    if (guard)
        sendMouse(w, QEvent::MouseButtonRelease, button, modifiers, at);
    // A double click arrives as press, release, double click, release; the second press is
    // replaced by the double-click event.
    if (twice && guard)
        sendMouse(w, QEvent::MouseButtonDblClick, button, modifiers, at);
    if (twice && guard)
        sendMouse(w, QEvent::MouseButtonRelease, button, modifiers, at);
}

// A key as the keyboard gives it, through the window's shortcuts first.
void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWidget> guard(w);
    QTest::keyPress(w, k, modifiers);
    if (guard)
        QTest::keyRelease(w, k, modifiers);
}

struct KeyChoice {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

// Editing and moving keys, the Quick Board's keys and the window's undo and redo; never the
// quit key.
const KeyChoice kKeys[] = {
    {Qt::Key_Space, Qt::NoModifier, "Space"},
    {Qt::Key_Return, Qt::NoModifier, "Return"},
    {Qt::Key_Escape, Qt::NoModifier, "Escape"},
    {Qt::Key_Tab, Qt::NoModifier, "Tab"},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
    {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Left, Qt::NoModifier, "Left"},
    {Qt::Key_Right, Qt::NoModifier, "Right"},
    {Qt::Key_Delete, Qt::NoModifier, "Delete"},
    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    {Qt::Key_Home, Qt::NoModifier, "Home"},
    {Qt::Key_End, Qt::NoModifier, "End"},
    {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
    {Qt::Key_1, Qt::ControlModifier, "Ctrl+1"},
    {Qt::Key_2, Qt::ControlModifier, "Ctrl+2"},
    {Qt::Key_5, Qt::ControlModifier, "Ctrl+5"},
    {Qt::Key_9, Qt::ControlModifier, "Ctrl+9"},
    {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
    {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
    {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
    {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
    {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
    {Qt::Key_D, Qt::ControlModifier, "Ctrl+D"},
    {Qt::Key_Period, Qt::ControlModifier, "Ctrl+."},
    {Qt::Key_Comma, Qt::ControlModifier, "Ctrl+,"},
    {Qt::Key_F1, Qt::NoModifier, "F1"},
};

} // namespace

// The seed is read from setup_, because the parameter has been moved from by then. The member
// setup_ must therefore stay declared before random_.
RandomOperator::RandomOperator(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), random_(setup_.seed)
{
}

// The first tick is queued with a delay of 0, so nothing happens before the event loop runs; the
// end of the run is counted from this call.
void RandomOperator::start()
{
    end_ = std::chrono::steady_clock::now() + setup_.runFor;
    idleUntil_ = {};
    QTimer::singleShot(0, this, &RandomOperator::tick);
}

// Gives a number from 0 to below - 1, and 0 for a bound of 1 or less, where the distribution would
// have no valid range. Every draw moves the generator on, so an added or removed roll changes all
// later choices of a given seed.
int RandomOperator::roll(int below)
{
    return below <= 1 ? 0 : static_cast<int>(std::uniform_int_distribution<int>(0, below - 1)(random_));
}

void RandomOperator::record(const std::string& what)
{
    // The count already includes this action when the trace line is printed, so its number is the
    // one dump() shows for the same action.
    ActionLog::shared().record(what);
    if (setup_.trace)
        std::fprintf(stderr, "monkey #%llu %s\n", static_cast<unsigned long long>(ActionLog::shared().count()),
                     what.c_str());
}

// Ticks follow each other after 1 to 12 ms. The beat is sent first, so it also goes out on ticks
// that do nothing because the operator is waiting or too deeply nested.
void RandomOperator::tick()
{
    if (setup_.beat)
        setup_.beat();
    // The next tick first: an action that opens a modal loop gets the following ticks inside it.
    QTimer::singleShot(1 + roll(12), this, &RandomOperator::tick);
    if (depth_ > 6)
        return; // loops nested this deep close as the inner ticks close their dialogs
    // depth_ counts the ticks still running. An action that opens a modal loop does not return
    // until the loop ends, so ticks served inside it find a higher value; at most seven are at
    // work at once.
    ++depth_;
    const auto now = std::chrono::steady_clock::now();
    // The end is tested before the wait, so an idle period cannot hold up the end of the run.
    if (now >= end_)
        endRun();
    else if (now >= idleUntil_)
        act();
    --depth_;
}

// Takes one step per tick and lets the event loop run between steps, so a closed dialog can unwind
// before the next one is looked at. Popups go first, since they lie over the modal dialogs, and
// quit is asked for once nothing is open.
void RandomOperator::endRun()
{
    // A sheet that does not close on request (the first-run sheet) gives way to the quit itself.
    if (++endTicks_ > 40 && !quitAsked_) {
        record("end of run: quit over what is still open");
        // Set before the call so that quit is asked for only once. Later ticks then skip this
        // branch, even though endTicks_ stays above 40, and go on closing what still appears.
        quitAsked_ = true;
        QCoreApplication::quit();
        return;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        record("end of run: close the popup " + describe(popup));
        popup->close();
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        record("end of run: close the modal " + describe(modal));
        // A dialog is rejected rather than just closed, so code waiting in its exec() gets the
        // answer for cancel.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    } else if (!quitAsked_) {
        record("end of run: quit");
        quitAsked_ = true;
        QCoreApplication::quit();
    }
}

// Follows the order in which windows take input: an open popup first, then the active modal
// widget, and only without either the main window or another top-level window.
void RandomOperator::act()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return inPopup(popup);
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* files = qobject_cast<QFileDialog*>(modal))
            return inFileDialog(files);
        return inWindow(modal, true);
    }
    QWidget* main = mainWindow();
    // The program may keep running with its main window hidden. It is shown again, as otherwise
    // the rest of the run would have little to work on.
    if (main && !main->isVisible()) {
        record("show the main window again");
        main->show();
        return;
    }
    std::vector<QWidget*> others;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && w->isWindow() && !qobject_cast<QMenu*>(w) &&
            !(w->windowFlags() & Qt::ToolTip) && w->windowType() != Qt::Popup)
            others.push_back(w);
    // Other windows get about 15 of 100 actions while there is a main window, and all of them when
    // there is none. A quarter of those actions close the window.
    if (!others.empty() && (main == nullptr || roll(100) < 15)) {
        QWidget* other = pick(others);
        if (roll(100) < 25) {
            record("close the window " + describe(other));
            other->close();
            return;
        }
        return inWindow(other, false);
    }
    if (main)
        inWindow(main, false);
}

void RandomOperator::inPopup(QWidget* popup)
{
    // A menu entry is eligible when it can be chosen, is not denied and has a place on screen,
    // because the click below needs its centre.
    if (auto* menu = qobject_cast<QMenu*>(popup)) {
        std::vector<QAction*> actions;
        for (QAction* a : menu->actions())
            if (a->isEnabled() && a->isVisible() && !a->isSeparator() && !denied(a->text()) &&
                menu->actionGeometry(a).isValid())
                actions.push_back(a);
        // About 70 of 100 times an entry is clicked; otherwise, or when no entry is eligible,
        // Escape closes the menu so that it cannot block the run.
        if (!actions.empty() && roll(100) < 70) {
            QAction* a = pick(actions);
            record("menu " + menu->title().toStdString() + " ▸ " + a->text().toStdString());
            // The entry is clicked with mouse events rather than triggered directly, so the menu
            // does its own handling, such as closing itself or opening a submenu.
            click(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center(), false);
            return;
        }
        record("close the menu " + menu->title().toStdString() + " with Escape");
        key(menu, Qt::Key_Escape, Qt::NoModifier);
        return;
    }
    // Half the time Down and Return pick an entry, as in a combo box's list. Return is sent only
    // if the target outlived the first key.
    if (roll(2) == 0) {
        record("popup " + describe(popup) + ": Down, Return");
        QWidget* target = popup->focusWidget() ? popup->focusWidget() : popup;
        QPointer<QWidget> guard(target);
        key(target, Qt::Key_Down, Qt::NoModifier);
        if (guard)
            key(target, Qt::Key_Return, Qt::NoModifier);
    } else {
        record("close the popup " + describe(popup));
        popup->close();
    }
}

// Cancels in 30 of 100 cases; otherwise the answer fits the dialog's mode: the output folder, a
// new file name inside it, or one of the prepared files.
void RandomOperator::inFileDialog(QFileDialog* dialog)
{
    const int n = roll(1000);
    if (roll(100) < 30) {
        record("file dialog \"" + dialog->windowTitle().toStdString() + "\": Cancel");
        dialog->reject();
        return;
    }
    QString choice;
    if (dialog->fileMode() == QFileDialog::Directory)
        choice = setup_.outputFolder;
    else if (dialog->acceptMode() == QFileDialog::AcceptSave) {
        // Only the file name of the proposal is kept, so a save lands in the output folder
        // whatever folder the program suggested. The number in front varies the name: with n =
        // 417, "show.txt" becomes "417-show.txt".
        const QString proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        choice = setup_.outputFolder + QStringLiteral("/") + QString::number(n) + u'-' +
            (proposed.isEmpty() ? QStringLiteral("saved") : proposed);
    } else if (!setup_.audioFiles.isEmpty())
        choice = setup_.audioFiles.at(roll(int(setup_.audioFiles.size())));
    record("file dialog \"" + dialog->windowTitle().toStdString() + "\": choose " + choice.toStdString());
    dialog->selectFile(choice);
    QPointer<QFileDialog> guard(dialog);
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog keeps its override protected
    // accept() may leave the dialog open when it does not take the choice. It is cancelled only
    // while it is the active modal widget; if a message lies over it, the next ticks deal with
    // that first.
    if (guard && guard->isVisible() && guard == QApplication::activeModalWidget()) {
        record("file dialog: still open, Cancel");
        guard->reject();
    }
}

void RandomOperator::inWindow(QWidget* window, bool modal)
{
    // Modal windows are left after a while so that the run does not spend its time in one of them.
    // The limit is drawn anew for each action: leaving can be forced from the 9th action and is
    // certain by the 20th (20 > 8 + 11). In addition, 8 of 100 actions leave at once.
    if (modal) {
        // A different modal window, such as one opened from the first, starts with a fresh count.
        if (modal_ != window) {
            modal_ = window;
            actionsInModal_ = 0;
        }
        ++actionsInModal_;
        if (actionsInModal_ > 8 + roll(12) || roll(100) < 8) {
            actionsInModal_ = 0; // a sheet that stays open gets a few more actions before the next try
            // A dialog is rejected directly half the time and gets Escape the other half, which
            // tests its key handling too. A modal widget that is no QDialog always gets Escape.
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && roll(2) == 0) {
                record("close the dialog " + describe(window));
                dialog->reject();
            } else {
                record("Escape in " + describe(window));
                key(window, Qt::Key_Escape, Qt::NoModifier);
            }
            return;
        }
    }
    const bool isMain = window == mainWindow();
    // One draw selects the action by ranges. Outside the main window the ranges marked isMain fall
    // through to the next one that fits: 30 to 45 add to clickSomewhere, which then has 26 of 100
    // instead of 10, and 88 to 91 add to contextMenu, which has 7 instead of 3.
    const int r = roll(100);
    if (r < 30)
        pressButton(window, nullptr);
    else if (r < 38 && isMain)
        pressButton(window, "StatusHeader");
    else if (r < 46 && isMain)
        switchPage(window);
    else if (r < 56)
        clickSomewhere(window);
    else if (r < 60)
        drag(window);
    else if (r < 70)
        typeText(window);
    else if (r < 77)
        pressKey(window);
    else if (r < 84)
        turnWheel(window);
    else if (r < 88)
        chooseInCombo(window);
    else if (r < 92 && isMain)
        openMenu(window);
    else if (r < 95)
        contextMenu(window);
    else
        idle();
}

// Found by its full class name, namespace included, so this code needs no header of the window;
// renaming the class means changing the string. The result is null while no such window exists.
QWidget* RandomOperator::mainWindow() const
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), "orvane::MainWindow") == 0)
            return w;
    return nullptr;
}

// Collects the widgets below scope that a user could reach now, without scope itself. The window
// test leaves out child dialogs and popups, which are children of scope but windows of their own.
// The size test gives callers at least one point to roll.
std::vector<QWidget*> RandomOperator::visibleWidgets(QWidget* scope) const
{
    std::vector<QWidget*> out;
    for (QWidget* w : scope->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && w->width() > 0 && w->height() > 0 && w->window() == scope->window())
            out.push_back(w);
    return out;
}

void RandomOperator::switchPage(QWidget* window)
{
    auto* sidebar = window->findChild<QListWidget*>(QStringLiteral("sidebar"));
    // Windows without a usable page list get a button press instead, so the tick is not wasted.
    if (!sidebar || !sidebar->isVisible() || sidebar->count() == 0)
        return pressButton(window, nullptr);
    QListWidgetItem* item = sidebar->item(roll(sidebar->count()));
    record("page " + item->text().toStdString());
    // An item's rectangle is given in the coordinates of the list's viewport, so the click goes
    // there and not to the list itself.
    click(sidebar->viewport(), Qt::LeftButton, Qt::NoModifier, sidebar->visualItemRect(item).center(), false);
}

// When `under` is given, only buttons inside a widget of that class count, which is how the status
// header gets a share of its own.
void RandomOperator::pressButton(QWidget* scope, const char* under)
{
    std::vector<QAbstractButton*> buttons;
    for (QWidget* w : visibleWidgets(scope))
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !deniedWidget(b) && (!under || within(b, under)))
            buttons.push_back(b);
    QAbstractButton* b = pick(buttons);
    if (!b)
        return;
    // Most presses call click() on the button; the rest send real mouse events to its centre,
    // which also run the button's own press and release handling.
    if (roll(100) < 70) {
        record("press " + describe(b));
        b->click();
    } else {
        record("click " + describe(b));
        click(b, Qt::LeftButton, Qt::NoModifier, b->rect().center(), false);
    }
}

void RandomOperator::clickSomewhere(QWidget* scope)
{
    std::vector<QWidget*> widgets;
    for (QWidget* w : visibleWidgets(scope))
        if (!deniedWidget(w))
            widgets.push_back(w);
    QWidget* w = pick(widgets);
    if (!w)
        return;
    const QPoint at(roll(w->width()), roll(w->height()));
    const bool twice = roll(100) < 15;
    const int m = roll(100);
    // 8 of 100 clicks hold Ctrl and another 8 hold Shift, which in lists extend or change the
    // selection.
    const Qt::KeyboardModifiers modifiers = m < 8 ? Qt::ControlModifier : m < 16 ? Qt::ShiftModifier : Qt::NoModifier;
    record(std::string(twice ? "double-click " : "click ") + describe(w) + " at " + std::to_string(at.x()) + "," +
           std::to_string(at.y()) + (modifiers ? " with a modifier" : ""));
    click(w, Qt::LeftButton, modifiers, at, twice);
}

// Buttons are left out, as pressButton() serves them. The path is a press, up to four moves and a
// release, all sent to the widget where it began, as with a real mouse grab.
void RandomOperator::drag(QWidget* scope)
{
    std::vector<QWidget*> widgets;
    for (QWidget* w : visibleWidgets(scope))
        if (!deniedWidget(w) && !qobject_cast<QAbstractButton*>(w))
            widgets.push_back(w);
    QWidget* w = pick(widgets);
    if (!w)
        return;
    QPoint at(roll(w->width()), roll(w->height()));
    record("drag over " + describe(w) + " from " + std::to_string(at.x()) + "," + std::to_string(at.y()));
    QPointer<QWidget> guard(w);
    sendMouse(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, at);
    for (int step = 0; step < 4 && guard; ++step) {
        // Each step moves -40 to +40 points both ways, so the path may leave the widget and give
        // negative positions.
        at += QPoint(roll(81) - 40, roll(81) - 40);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    if (guard)
        sendMouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, at);
}

// Looks for fields that can be edited now and presses a key instead when there are none. The text
// goes in one character at a time, so validators and change handlers run after each one.
void RandomOperator::typeText(QWidget* scope)
{
    std::vector<QWidget*> fields;
    for (QWidget* w : visibleWidgets(scope)) {
        if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->isReadOnly())
            fields.push_back(w);
        else if (auto* text = qobject_cast<QTextEdit*>(w); text && !text->isReadOnly())
            fields.push_back(w);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly())
            fields.push_back(w);
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w); spin && !spin->isReadOnly())
            fields.push_back(w);
    }
    QWidget* field = pick(fields);
    if (!field)
        return pressKey(scope);
    // Texts chosen to be valid in some fields and wrong in others: numbers below and beyond usual
    // ranges, a time, a date, markup and quote characters, other scripts, blanks only, and 120
    // wide letters to strain the layout.
    static const QString texts[] = {
        QStringLiteral("1234"),
        QStringLiteral("Doors open"),
        QStringLiteral("Ünïcödé ✓ 日本語 🎺"),
        QStringLiteral("0"),
        QStringLiteral("-5"),
        QStringLiteral("99999999"),
        QStringLiteral("12:30"),
        QStringLiteral("2026-03-01"),
        QStringLiteral("a&b<c>\"'%s\\"),
        QString(120, u'W'),
        QStringLiteral("wss://relay.invalid/x"),
        QStringLiteral("52.52, 13.40"),
        QStringLiteral("  "),
    };
    const QString text = texts[roll(int(std::size(texts)))];
    const bool replace = roll(2) == 0;
    const bool enter = roll(2) == 0;
    record("type \"" + text.left(40).toStdString() + "\"" + (replace ? " over the text of " : " into ") +
           describe(field) + (enter ? ", Return" : ""));
    QPointer<QWidget> guard(field);
    field->setFocus(Qt::OtherFocusReason);
    // Ctrl+A selects the old text, so the first character typed replaces it; otherwise the new
    // text joins what is there.
    if (replace)
        key(field, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text) {
        // Tested before each event, since a change handler may close the form and delete the field
        // in the middle of the text.
        if (!guard)
            return;
        // Each key is an event the program served: a long text typed in one action is no hang.
        if (setup_.beat)
            setup_.beat();
        // The character travels in the event's text and the key code stays unknown. The event goes
        // straight to the field, unlike key(), which passes the window's shortcuts first.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        if (!guard)
            return;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
    if (enter && guard)
        key(field, Qt::Key_Return, Qt::NoModifier);
}

// Two of three keys go to the focused widget, provided it is in the same window; otherwise the
// window itself gets the key, which reaches shortcuts and default handling without a focused
// field.
void RandomOperator::pressKey(QWidget* scope)
{
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != scope->window() || roll(3) == 0)
        target = scope;
    const KeyChoice& k = kKeys[roll(int(std::size(kKeys)))];
    record(std::string("key ") + k.name + " on " + describe(target));
    key(target, k.key, k.modifiers);
}

void RandomOperator::turnWheel(QWidget* scope)
{
    QWidget* w = pick(visibleWidgets(scope));
    if (!w)
        return;
    const QPoint at(roll(w->width()), roll(w->height()));
    const int notches = (roll(2) == 0 ? -1 : 1) * (1 + roll(4));
    record("wheel " + std::to_string(notches) + " over " + describe(w));
    // Qt counts 120 units of angle per wheel notch, so 3 notches give 360; the sign sets the
    // direction, and 1 to 4 notches are turned.
    QWheelEvent wheel(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
}

void RandomOperator::chooseInCombo(QWidget* scope)
{
    std::vector<QComboBox*> combos;
    for (QWidget* w : visibleWidgets(scope))
        if (auto* c = qobject_cast<QComboBox*>(w))
            combos.push_back(c);
    QComboBox* combo = pick(combos);
    if (!combo)
        return pressButton(scope, nullptr);
    if (roll(100) < 25) {
        record("open the list of " + describe(combo));
        // The open list is now the active popup, so the following ticks find it in act() and
        // inPopup() chooses from it or closes it.
        combo->showPopup();
        return;
    }
    const bool down = roll(2) == 0;
    record(std::string("combo ") + (down ? "Down" : "Up") + " on " + describe(combo));
    combo->setFocus(Qt::OtherFocusReason);
    key(combo, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
}

void RandomOperator::openMenu(QWidget* window)
{
    auto* main = qobject_cast<QMainWindow*>(window);
    if (!main)
        return;
    std::vector<QMenu*> menus;
    for (QAction* a : main->menuBar()->actions())
        if (a->menu() && a->isEnabled())
            menus.push_back(a->menu());
    QMenu* menu = pick(menus);
    if (!menu)
        return;
    record("open the menu " + menu->title().toStdString());
    // popup() returns at once, unlike exec(). The menu stays open for the next tick, where
    // inPopup() picks an entry or presses Escape.
    menu->popup(main->mapToGlobal(QPoint(20 + roll(200), 10)));
}

void RandomOperator::contextMenu(QWidget* scope)
{
    QWidget* w = pick(visibleWidgets(scope));
    if (!w)
        return;
    const QPoint at(roll(w->width()), roll(w->height()));
    record("context menu over " + describe(w));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    // A handler may run its menu in a loop of its own and return only when the menu closes. The
    // next tick is already scheduled, so it runs inside that loop and can close the menu.
    QApplication::sendEvent(w, &event);
}

// Waits 100 to 1499 ms by setting a time, not by blocking: ticks go on, send their beats and watch
// for the end, and only act() is held back.
void RandomOperator::idle()
{
    const int ms = 100 + roll(1400);
    record("wait " + std::to_string(ms) + " ms");
    idleUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

} // namespace orvane::monkey
