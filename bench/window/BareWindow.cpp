// The anchor of the whole-program bench: a bare Qt widget window with nothing in it, started as
// the application is (same platform plugin, same environment), so that what the application's
// window costs at rest is read beside what Qt alone costs. It runs until it is ended.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1300, 760);
    window.show();
    return application.exec();
}
