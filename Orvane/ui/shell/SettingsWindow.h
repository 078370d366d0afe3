#pragma once
// The settings window: for now the general pane with "Open Orvane at login" (LoginItem) and a
// note that the other panes come with the settings views. Main thread.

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

private:
    void refresh();

    LoginItem& loginItem_;
    QCheckBox* login_ = nullptr;
    QLabel* error_ = nullptr;
};

} // namespace orvane
