#pragma once
// The Pre-Show Check page's logic: the lines for the present state, the fix buttons (none while
// the volunteer lock is locked), the settings or Coverage jump and Copy Report. Qt Core only;
// the widget page reads it. Main thread.

// <QObject> first: moc cannot parse <concepts> (through Calendar.h) without it.
#include <QObject>

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/main/PreShowCheck.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvane {

class AppLog;
class Clipboard;
class Defaults;
class LibraryStore;
class VolunteerLock;

// The least the page needs of the application object and its services: a fresh snapshot of
// the published values the check reads.
class PreShowStateSource {
public:
    virtual ~PreShowStateSource() = default;
    virtual PreShowCheck::State preShowState() const = 0;
};

class PreShowPageModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        const PreShowStateSource& state;
        LibraryStore& store;
        Clipboard& clipboard;
        AppLog& log;
        Defaults& defaults;
        const Clock& clock;
        const VolunteerLock* volunteer = nullptr; // none: never locked
    };
    // `version` and `host` as the report writes them (PreShowReport::versionText, hostName).
    PreShowPageModel(Services services, Calendar calendar, QString version, QString host, QObject* parent = nullptr);

    std::vector<PreShowItem> items() const;
    std::optional<QString> fixButtonTitle(const PreShowItem& item) const;
    bool copied() const { return copied_; }

    // The report of the lines shown onto the clipboard, then "copied" and an operator-log line.
    void copyReport(const std::vector<PreShowItem>& shown);
    // The line's fix: its settings pane or the Coverage page. Nothing while locked.
    void fix(const PreShowItem& item);
    // Writes the pane under "settingsPane", then "settings" under "sidebarSelection".
    void openSettingsPane(SettingsPane pane);

    // The test tone is offered while the engine runs, its device is there and nothing plays.
    static bool canPlayTestTone(bool running, bool deviceMissing, bool playing)
    {
        return running && !deviceMissing && !playing;
    }

signals:
    void copiedChanged();
    // "sidebarSelection" was written with this page's raw value.
    void pageSwitched(const QString& page);

private:
    bool locked() const;
    void switchPage(const QString& page);

    Services services_;
    Calendar calendar_;
    QString version_;
    QString host_;
    bool copied_ = false;
};

} // namespace orvane
