// The anchor of the start-up benchmark and of the whole-program bench at rest
// (scripts/bench-window): a bare Qt main window of the application's size, with a menu bar, shown
// at once. Prints "first paint" on stderr once the window has painted for the first time (the line
// the start-up benchmark waits for), then stays up until it is ended.

#include "Orvane/app/FirstPaintNotice.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.resize(1440, 900);
    orvane::announceFirstPaint(window);
    window.show();
    return application.exec();
}
