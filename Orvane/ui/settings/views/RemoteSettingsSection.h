#pragma once
// The iPhone Remote pane: the off form with its switch, or the live form with the listener's
// status, the relay rows, "Pair iPhone…", the paired phones with Remove (after a confirmation)
// and the note. Rebuilt when what it lists changes; the relay address field keeps its focus
// while the status beside it follows the typing. Main thread.

#include <QUuid>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class PairingSheet;
class RemotePageModel;
struct SettingsServices;

class RemoteSettingsSection : public QWidget {
    Q_OBJECT

public:
    RemoteSettingsSection(const SettingsServices& services, QWidget* parent = nullptr);

    RemotePageModel& model() { return *model_; }
    PairingSheet* pairingSheet() const { return sheet_; }
    QMessageBox* removeDialog() const { return confirm_; }
    QLabel* relayStatus() const { return relayStatus_; }
    QPushButton* connectButton() const { return connect_; }

private:
    void changed();
    void rebuild();
    void refreshRelay();
    void openPairing();
    void askRemove(const std::string& name, const QUuid& id);

    const SettingsServices& services_;
    RemotePageModel* model_;
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<std::string> shown_;
    QLabel* relayStatus_ = nullptr;
    QPushButton* connect_ = nullptr;
    PairingSheet* sheet_ = nullptr;
    QMessageBox* confirm_ = nullptr;
};

} // namespace orvane
