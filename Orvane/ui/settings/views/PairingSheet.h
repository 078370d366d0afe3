#pragma once
// The sheet that pairs a phone: the QR code of a fresh invite on a white square, the typed
// code, "Copy Link", the one-second countdown, "New Code" and "Done". However it closes, the
// invite is withdrawn from the hub (the model's destruction). This desktop has no share
// control: the link is copied instead. Main thread.

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace orvane {

class PairingSheetModel;

class PairingSheet : public QDialog {
    Q_OBJECT

public:
    // Takes the model (regenerated when the sheet is made).
    PairingSheet(PairingSheetModel* model, QWidget* parent = nullptr);
    ~PairingSheet() override;

    PairingSheetModel& model() { return *model_; }
    QLabel* qr() const { return qr_; }
    QLabel* code() const { return code_; }
    QLabel* countdown() const { return countdown_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* newCodeButton() const { return newCode_; }
    QPushButton* doneButton() const { return done_; }
    // The countdown line again (the timer calls it every second).
    void tick();

    void done(int result) override;

private:
    void refresh();

    PairingSheetModel* model_;
    QLabel* qr_ = nullptr;
    QLabel* instruction_ = nullptr;
    QWidget* codeBlock_ = nullptr;
    QLabel* code_ = nullptr;
    QWidget* inviteItems_ = nullptr;
    QLabel* noListener_ = nullptr;
    QPushButton* copy_ = nullptr;
    QLabel* countdown_ = nullptr;
    QPushButton* newCode_ = nullptr;
    QPushButton* done_ = nullptr;
    QTimer* timer_ = nullptr;
    std::string shownLink_;
};

} // namespace orvane
