/*
 * Stacks a banner, a title, a notice and a log list in one column, and later lets a root view take
 * the place of the title and the log. The log list follows AppLog by being rebuilt on each
 * linesChanged signal. The banner and the notice belong to the window, so they stay above whatever
 * root is set.
 */
#include "Orvane/ui/shell/MainWindow.h"

#include "Orvane/app/AppLog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace orvane {

MainWindow::MainWindow(AppLog* log, QWidget* parent) : QMainWindow(parent), appLog_(log)
{
    setWindowTitle(QStringLiteral("Orvane"));
    setObjectName(QStringLiteral("main"));
    resize(1440, 900);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    banner_ = new QLabel(central);
    banner_->setStyleSheet(QStringLiteral("QLabel { background: #5b4a16; color: #f6e7b8; padding: 8px; }"));
    banner_->hide();
    layout->addWidget(banner_);
    title_ = new QLabel(QStringLiteral("Operator log"), central);
    QFont f = title_->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title_->setFont(f);
    layout->addWidget(title_);
    notice_ = new QLabel(central);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setWordWrap(true);
    notice_->setStyleSheet(QStringLiteral("QLabel { background: #3a3f46; padding: 8px; border-radius: 6px; }"));
    notice_->hide();
    layout->addWidget(notice_);
    log_ = new QListWidget(central);
    log_->setObjectName(QStringLiteral("operatorLog"));
    log_->setSelectionMode(QAbstractItemView::NoSelection);
    log_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(log_, 1);
    setCentralWidget(central);
    // The log may be null: the list then stays empty and nothing is connected.
    if (appLog_)
        connect(appLog_, &AppLog::linesChanged, this, &MainWindow::reloadLog);
    reloadLog();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The base class accepts the event first; the window is hidden only after this handler
    // returns, so slots on closed() still find it on screen.
    QMainWindow::closeEvent(event);
    emit closed();
}

void MainWindow::reloadLog()
{
    log_->clear();
    if (!appLog_)
        return;
    // Newest first, as the operator reads it.
    for (auto it = appLog_->lines().rbegin(); it != appLog_->lines().rend(); ++it)
        log_->addItem(QString::fromStdString(it->text));
}

void MainWindow::setNotice(const std::optional<std::string>& notice)
{
    // Presence decides, not length: an empty string still shows an empty strip, and only nullopt
    // hides it. setBanner() works the same way.
    notice_->setVisible(notice.has_value());
    notice_->setText(notice ? QString::fromStdString(*notice) : QString());
}

void MainWindow::setBanner(const std::optional<std::string>& banner)
{
    banner_->setVisible(banner.has_value());
    banner_->setText(banner ? QString::fromStdString(*banner) : QString());
}

// The root must not be null, nor the one already set, which would be marked for deletion. The
// layout takes it over as a child of the central widget. The log is only hidden, so logList()
// stays valid and goes on filling.
void MainWindow::setRoot(QWidget* root)
{
    auto* layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
    if (root_)
        root_->deleteLater();
    root_ = root;
    title_->hide();
    log_->hide();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(root_, 1);
    root_->setFocusPolicy(Qt::StrongFocus);
    root_->setFocus();
}

void MainWindow::bringForward()
{
    show();
    // Clears only the minimized bit, so a window that was maximized before comes back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

} // namespace orvane
