#pragma once
// The settings: the search box and the thirteen panes on the left, the selected pane on the
// right, all behind the setup gate. Shown in the settings window and as the main window's
// Settings page; both follow the stored "settingsPane". A change of pane builds a new pane
// view. Main thread.

#include "Orvane/ui/settings/views/SettingsServices.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class SettingsPageModel;
class SettingsPaneView;
class SetupGate;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(SettingsServices services, QWidget* parent = nullptr);
    ~SettingsView() override;

    SettingsPageModel& page() { return *page_; }
    SetupGate* gate() const { return gate_; }
    QLineEdit* searchField() const { return search_; }
    QListWidget* paneList() const { return list_; }
    QLabel* noMatch() const { return noMatch_; }
    SettingsPaneView* paneView() const { return paneView_; }
    // At least 720 x 460, and wide enough for the list beside the shown pane's content.
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildList();
    void rebuildPane();

    SettingsServices services_;
    SettingsPageModel* page_ = nullptr;
    SetupGate* gate_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QVBoxLayout* paneSlot_ = nullptr;
    SettingsPaneView* paneView_ = nullptr;
    bool listing_ = false;
};

} // namespace orvane
