/*
 * Covers how the computer's idle sleep time is put together from two sources: the login manager,
 * asked over D-Bus, and the desktop, asked by running gsettings. The pure steps come first,
 * working out the minutes and parsing gsettings output. The last test joins them on a private bus,
 * with a scripted process runner and a small object answering for the login manager.
 */
#include "Orvane/platform/linux/LinuxHostSleepSettings.h"
#include "Orvane/platform/sim/SimulatedProcessRunner.h"
#include "platform/PrivateBus.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace orvane {
namespace {

using Policy = LinuxHostSleepSettings::IdlePolicy;
using Settings = std::map<std::string, std::string>;

TEST(LinuxHostSleepSettings, SleepMinutesFromTheLoginManagerAndTheDesktop)
{
    struct Case {
        const char* what;
        Policy policy;
        Settings expected;
    };
    const std::uint64_t minute = 60'000'000;
    // Each policy holds the login manager's action and time in microseconds, then the desktop's
    // action and time in seconds, so 1200 is 20 minutes. The earlier sleep wins, and half a minute
    // rounds up to 1. One source that sleeps is enough for a number, but "0" needs both to be
    // known, since the unknown one might sleep.
    const std::vector<Case> cases{
        {"login manager suspends", {"suspend", 30 * minute, std::nullopt, std::nullopt}, {{"sleep", "30"}}},
        {"desktop suspends", {"ignore", 30 * minute, "suspend", 1200}, {{"sleep", "20"}}},
        {"the earlier of the two", {"hibernate", 15 * minute, "suspend", 1200}, {{"sleep", "15"}}},
        {"part of a minute counts as one",
         {"suspend-then-hibernate", 30'000'000, std::nullopt, std::nullopt},
         {{"sleep", "1"}}},
        {"neither sleeps", {"ignore", 30 * minute, "nothing", 1200}, {{"sleep", "0"}}},
        {"desktop sleeps never", {"ignore", 0, "suspend", 0}, {{"sleep", "0"}}},
        {"desktop unknown: no claim", {"ignore", 30 * minute, std::nullopt, std::nullopt}, {}},
        {"login manager unknown: no claim", {std::nullopt, std::nullopt, "nothing", 1200}, {}},
        {"nothing known", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxHostSleepSettings::settingsFrom(c.policy), c.expected) << c.what;
}

TEST(LinuxHostSleepSettings, ReadsGsettingsValues)
{
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsString("'suspend'\n"), "suspend");
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsString("suspend\n"), std::nullopt);
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsNumber("uint32 1200\n"), 1200);
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsNumber("900"), 900);
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsNumber("No such schema"), std::nullopt);
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsNumber(""), std::nullopt);
}

// The login manager's properties as the bus hands them out.
class FakeLoginSettings final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Get takes an interface and a property name, so the name is argument 1. Returning false
        // makes Qt D-Bus answer with an error.
        if (message.member() != "Get" || message.arguments().size() != 2)
            return false;
        const QString name = message.arguments()[1].toString();
        QVariant value;
        if (name == "IdleAction")
            value = QString("suspend");
        else if (name == "IdleActionUSec")
            value = QVariant::fromValue(quint64(45) * 60'000'000);
        else
            return false;
        // Get returns a variant; without the QDBusVariant wrapper the reply would have the wrong
        // signature.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

using LinuxHostSleepSettingsOnBus = test::PrivateBusTest;

TEST_F(LinuxHostSleepSettingsOnBus, ReadsTheLoginManagerAndTheDesktop)
{
    SimulatedProcessRunner gsettings;
    gsettings.script("gsettings", [](const std::vector<std::string>& argv) {
        const bool type = argv.back() == "sleep-inactive-ac-type";
        return ProcessResult{ProcessResult::End::finished, 0, type ? "'suspend'\n" : "uint32 1200\n", {}, {}};
    });
    FakeLoginSettings login;
    {
        // No login manager on the bus yet: only the desktop is known, so no claim is made.
        LinuxHostSleepSettings settings(gsettings, client(), 2000);
        EXPECT_EQ(settings.settings(), (Settings{{"sleep", "20"}}));
    }
    // login is declared before thread, so the thread has stopped serving it by the time it is
    // destroyed.
    test::ServiceThread thread(address, login, "/org/freedesktop/login1", "org.freedesktop.login1");
    thread.startAndWait();
    LinuxHostSleepSettings settings(gsettings, client());
    EXPECT_EQ(settings.settings(), (Settings{{"sleep", "20"}})) << "the desktop sleeps first";
    // From here on the desktop's value is unknown, which leaves the login manager's 45 minutes.
    // The same settings object has to notice, so settings() must ask again at each call.
    gsettings.script("gsettings", [](const std::vector<std::string>&) {
        return ProcessResult{ProcessResult::End::finished, 1, {}, "No such schema", {}};
    });
    EXPECT_EQ(settings.settings(), (Settings{{"sleep", "45"}}));
    EXPECT_EQ(gsettings.calls().front(),
              (std::vector<std::string>{"gsettings", "get", "org.gnome.settings-daemon.plugins.power",
                                        "sleep-inactive-ac-type"}));
}

} // namespace
} // namespace orvane
