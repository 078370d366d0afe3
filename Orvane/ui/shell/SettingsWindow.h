#pragma once
// The settings window: the settings view the shell hands it (setContent), or until then a
// plain general pane with "Open Orvane at login" (LoginItem). Main thread.

#include <QWidget>

class QCheckBox;
class QLabel;

namespace orvane {

class LoginItem;

class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(LoginItem& loginItem, QWidget* parent = nullptr);
    QCheckBox* loginToggle() const { return login_; }
    // Replaces the plain pane with the settings view (taken); the view's minimum size becomes
    // the window's.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Shows, raises and activates it whole on the screen of `over` (the main window; none: the
    // primary screen): as large as its panes want, never larger than the screen, centred.
    void present(QWidget* over);

private:
    void refresh();

    LoginItem& loginItem_;
    QCheckBox* login_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* plain_ = nullptr;
    QWidget* content_ = nullptr;
};

} // namespace orvane
