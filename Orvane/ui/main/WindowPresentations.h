#pragma once
// The window-wide alerts and sheets without widgets: which one is presented (one at a time, in
// the order they attach to the window), their texts, and what each answer does. Each is raised
// by one value of the application object or of the window's frame; every way of closing it puts
// that value back to rest, and a newer value replaces the one waiting. Main thread.

#include <QObject>
#include <QUuid>

#include <optional>
#include <set>
#include <string>

namespace orvane {

class AppModel;
class RootPageModel;

enum class Presentation { codeSheet, rearm, replay, importSheet, emergencyPIN, emergencyPreview, firstRun };

class WindowPresentations : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kRearmTitle = "Orvane was Live when it last quit";
    static constexpr const char* kReplayTitle = "Replay the interrupted announcement?";
    static constexpr const char* kPreviewTitle = "Preview the emergency tone?";

    WindowPresentations(AppModel& app, RootPageModel& root, QObject* parent = nullptr);

    // A window that cannot show a presentation (no sheet for it) leaves it out: it never holds
    // the others back. Every presentation is offered unless told.
    void setOffered(Presentation kind, bool offered);

    // The presentation to show now; none when nothing is raised.
    std::optional<Presentation> current() const { return current_; }

    // The re-arm alert's message for a profile name and whether the engine runs.
    static std::string rearmMessage(const std::string& profileName, bool engineRunning);
    std::string rearmMessage() const;
    // "Go Live Again": the engine runs, the PA device is there and Go Live is not blocked.
    bool rearmEnabled() const;
    std::string replayMessage() const;
    std::string previewMessage() const;

    // The answers; each closes its presentation and puts its value to rest.
    // "Go Live Again" acts only while the show is in Standby; "Not Now" does nothing more.
    void answerRearm(bool goLive);
    // "Replay" hands the stored request to the engine again; "Skip" drops it.
    void answerReplay(bool replay);
    // "Preview on This Computer" runs the pending preview; "Cancel" drops it.
    void answerPreview(bool play);
    // The sheets' closing, by any button or the platform's dismissal.
    void closeCodeSheet();
    void closeImport();
    void closeEmergency();
    void completeFirstRun();

signals:
    // Another presentation (or none) is to be shown, or the current one's value was replaced.
    void currentChanged();

private:
    struct Raised {
        Presentation kind;
        QUuid token; // which value raised it; a new value is a new token
    };
    std::optional<Raised> raised(Presentation kind) const;
    void update();

    AppModel& app_;
    RootPageModel& root_;
    std::set<Presentation> notOffered_;
    std::optional<Presentation> current_;
    QUuid currentToken_;
};

} // namespace orvane
