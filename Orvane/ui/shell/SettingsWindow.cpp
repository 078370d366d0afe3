/*
 * Builds a window around a plain pane with a login checkbox, and can swap that pane for a view
 * passed in. Clicks on the checkbox go to the LoginItem, whose changed signal runs refresh() to
 * copy its state and error back into the widgets. The plain pane is hidden rather than destroyed,
 * so clearing the content brings it back. present() fits the window to one screen and brings it to
 * the front.
 */
#include "Orvane/ui/shell/SettingsWindow.h"

#include "Orvane/app/LoginItem.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

SettingsWindow::SettingsWindow(LoginItem& loginItem, QWidget* parent)
    : QWidget(parent, Qt::Window), loginItem_(loginItem)
{
    setWindowTitle(QStringLiteral("Orvane Settings"));
    resize(560, 360);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    plain_ = new QWidget(this);
    outer->addWidget(plain_);
    auto* layout = new QVBoxLayout(plain_);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("General"), plain_);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    layout->addWidget(title);
    login_ = new QCheckBox(QStringLiteral("Open Orvane at login"), plain_);
    layout->addWidget(login_);
    error_ = new QLabel(plain_);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #f07a6a;"));
    layout->addWidget(error_);
    auto* later = new QLabel(QStringLiteral("Speakers, sound, hot keys, MIDI and the phone remote are set here once "
                                            "their panes are built."),
                             plain_);
    later->setWordWrap(true);
    later->setStyleSheet(QStringLiteral("color: #a9adb3;"));
    layout->addWidget(later);
    layout->addStretch(1);
    // clicked, unlike toggled, is not emitted by the setChecked() in refresh(), so showing the
    // state never writes it back to the LoginItem.
    connect(login_, &QCheckBox::clicked, this, [this](bool on) { loginItem_.setEnabled(on); });
    connect(&loginItem_, &LoginItem::changed, this, &SettingsWindow::refresh);
    refresh();
}

void SettingsWindow::setContent(QWidget* content)
{
    // The old view is destroyed first, so the caller must not pass the view that is already held.
    // Null just removes it.
    delete content_;
    content_ = content;
    plain_->setVisible(!content_);
    if (!content_)
        return;
    content_->setParent(this);
    layout()->addWidget(content_);
    // The minimum comes from the content (the shown pane's own width carried up), so no pane
    // is ever squeezed into scrolling sideways.
    layout()->activate();
    // The activated layout has already put the new minimum in force. The window only grows: with a
    // minimum of 700, a width of 560 becomes 900, while 1300 stays 1300.
    resize(std::max({width(), 900, minimumWidth()}), std::max({height(), 600, minimumHeight()}));
}

void SettingsWindow::present(QWidget* over)
{
    const QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect free = screen->availableGeometry().adjusted(24, 24, -24, -24);
        // Roomy at first; the minimum (from the shown pane) keeps any pane from scrolling sideways.
        const QSize wanted = content_ ? QSize(1120, 760) : size();
        // std::clamp needs its lower bound not to exceed the upper one, so the minimum is capped
        // to the free area. With 1000 free and a minimum of 1200, both bounds are 1000 and the
        // wanted 1120 becomes 1000.
        const QSize size(std::clamp(wanted.width(), std::min(minimumWidth(), free.width()), free.width()),
                         std::clamp(wanted.height(), std::min(minimumHeight(), free.height()), free.height()));
        if (!isVisible())
            resize(size);
        QRect frame(QPoint(), size);
        frame.moveCenter(free.center());
        // A window already showing keeps its size, and moves only if its frame reaches outside the
        // free area.
        if (!isVisible() || !free.contains(frameGeometry()))
            move(frame.topLeft());
    }
    show();
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void SettingsWindow::refresh()
{
    login_->setChecked(loginItem_.isEnabled());
    error_->setVisible(loginItem_.error().has_value());
    error_->setText(QString::fromStdString(loginItem_.error().value_or("")));
}

} // namespace orvane
