#pragma once
// One settings pane: its header (tile, title, help) and its content. Speakers, Sound and
// Isolation show the output settings page; the others are grouped forms whose stored options
// set off the settings reactions while the pane is shown. Made afresh on every change of pane,
// so its transient state (login item, voice test) starts again. Main thread.

#include "Orvane/ui/settings/views/SettingsServices.h"

#include <QScrollArea>

#include <memory>

class QVBoxLayout;

namespace orvane {

class LoginItem;
class SettingsReactions;
class VoiceTest;

class SettingsPaneView : public QScrollArea {
    Q_OBJECT

public:
    SettingsPaneView(SettingsServices services, SettingsPane pane, QWidget* parent = nullptr);
    ~SettingsPaneView() override;

    SettingsPane pane() const { return pane_; }
    VoiceTest* voiceTest() const { return voiceTest_; }
    // As wide as its content needs beside the vertical scroll bar, so the layouts that hold it
    // (up to the window) never make it scroll sideways; as low as any scroll area.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void header(QVBoxLayout* form);
    void general(QVBoxLayout* form);
    void schedule(QVBoxLayout* form);
    void voices(QVBoxLayout* form);
    void feedback(QVBoxLayout* form);
    void shortcuts(QVBoxLayout* form);
    void volunteer(QVBoxLayout* form);
    void emergency(QVBoxLayout* form);
    void log(QVBoxLayout* form);

    SettingsServices services_;
    SettingsPane pane_;
    std::unique_ptr<SettingsReactions> reactions_;
    std::unique_ptr<LoginItem> loginItem_;
    VoiceTest* voiceTest_ = nullptr;
};

// Stands where the output settings page goes until one is given.
QWidget* outputPagePlaceholder(SettingsPane pane, QWidget* parent);

} // namespace orvane
