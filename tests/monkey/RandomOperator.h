#pragma once
// A seeded random operator over the program's windows: every few milliseconds it picks one thing
// an operator does (switch pages, press a button or key, click, drag or turn the wheel over a
// widget, type into a field, open a menu or a context menu, choose in a combo box, answer a file
// dialog with one of the prepared files, or wait a moment) and does it on the window in front:
// an open menu first, then a modal dialog or sheet, else the main window or another open window.
// Dialogs and menus it opened it also closes: after a few actions inside one, and all of them at
// the end of the run, after which it ends the program's loop. Every action is written to the
// ActionLog before it is done. Main thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

class QWidget;
class QMenu;
class QFileDialog;

namespace orvane::monkey {

class RandomOperator : public QObject {
    Q_OBJECT
public:
    struct Setup {
        std::uint64_t seed = 1;
        std::chrono::milliseconds runFor{30'000};
        QStringList audioFiles;     // what it picks in an open panel
        QString outputFolder;       // where it saves in a save panel
        std::function<void()> beat; // called on every tick, in nested loops too
        bool trace = false;         // every action to standard error as it is done
    };

    explicit RandomOperator(Setup setup, QObject* parent = nullptr);

    void start();
    // Whether the run reached its end and asked the program to quit.
    bool endedTheRun() const { return quitAsked_; }

private:
    void tick();
    void act();
    void endRun();

    void inPopup(QWidget* popup);
    void inFileDialog(QFileDialog* dialog);
    void inWindow(QWidget* window, bool modal);

    void switchPage(QWidget* window);
    void pressButton(QWidget* scope, const char* within);
    void clickSomewhere(QWidget* scope);
    void drag(QWidget* scope);
    void typeText(QWidget* scope);
    void pressKey(QWidget* scope);
    void turnWheel(QWidget* scope);
    void chooseInCombo(QWidget* scope);
    void openMenu(QWidget* window);
    void contextMenu(QWidget* scope);
    void idle();

    QWidget* mainWindow() const;
    std::vector<QWidget*> visibleWidgets(QWidget* scope) const;
    void record(const std::string& what);

    int roll(int below);
    template <typename T> T* pick(const std::vector<T*>& from)
    {
        return from.empty() ? nullptr : from[roll(int(from.size()))];
    }

    Setup setup_;
    std::mt19937_64 random_;
    std::chrono::steady_clock::time_point end_;
    std::chrono::steady_clock::time_point idleUntil_;
    QPointer<QWidget> modal_; // the modal window the last actions were in
    int actionsInModal_ = 0;
    int depth_ = 0; // ticks on the stack (a modal loop runs inside an action)
    int endTicks_ = 0;
    bool quitAsked_ = false;
};

} // namespace orvane::monkey
