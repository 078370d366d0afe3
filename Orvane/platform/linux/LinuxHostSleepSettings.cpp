/*
 * Gathers the idle policy from the login manager and the desktop and reduces it to at most one
 * "sleep" entry. settings() puts its questions one after another, waits for each, and leaves a
 * field empty when its answer is missing or unreadable. settingsFrom() then decides from those
 * fields alone, without asking anything itself, so an empty field has to keep meaning "unknown"
 * and not "never".
 */
#include "Orvane/platform/linux/LinuxHostSleepSettings.h"

#include "Orvane/platform/ProcessRunner.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <charconv>

namespace orvane {
namespace {

// Exact names only: an action such as "ignore" or "lock" counts as not sleeping.
bool sleeps(const std::string& action)
{
    return action == "suspend" || action == "hibernate" || action == "hybrid-sleep" ||
        action == "suspend-then-hibernate";
}

std::string trimmed(const std::string& text)
{
    // Once a first visible character is found, a last one exists too, so the length below cannot
    // go wrong: " 'x'\n" has them at 1 and 3, which gives 3 characters.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Whole minutes, rounded up: a computer that sleeps after 30 seconds does not read as "never".
std::string minutesText(std::uint64_t seconds)
{
    // 30 gives 89 / 60 = 1, 60 gives 119 / 60 = 1 and 61 gives 120 / 60 = 2.
    return std::to_string((seconds + 59) / 60);
}

} // namespace

std::map<std::string, std::string> LinuxHostSleepSettings::settingsFrom(const IdlePolicy& policy)
{
    std::map<std::string, std::string> settings;
    const bool loginKnown = policy.loginIdleAction.has_value();
    const bool loginSleeps = loginKnown && sleeps(*policy.loginIdleAction) && policy.loginIdleMicroseconds &&
        *policy.loginIdleMicroseconds > 0;
    // The desktop counts as known only with both an action and a timeout that is not negative;
    // half an answer must not help to produce "0".
    const bool desktopKnown = policy.desktopSleepType && policy.desktopSleepSeconds && *policy.desktopSleepSeconds >= 0;
    const bool desktopSleeps = desktopKnown && sleeps(*policy.desktopSleepType) && *policy.desktopSleepSeconds > 0;

    std::optional<std::uint64_t> seconds;
    if (loginSleeps)
        seconds = *policy.loginIdleMicroseconds / 1000000u;
    // The shorter wait wins, as the computer sleeps at whichever comes first: 1800 seconds from
    // the login manager and 1200 from the desktop give "20".
    if (desktopSleeps && (!seconds || std::uint64_t(*policy.desktopSleepSeconds) < *seconds))
        seconds = std::uint64_t(*policy.desktopSleepSeconds);
    if (seconds)
        settings["sleep"] = minutesText(*seconds);
    else if (loginKnown && desktopKnown)
        settings["sleep"] = "0";
    return settings;
}

std::optional<std::string> LinuxHostSleepSettings::gsettingsString(const std::string& output)
{
    const std::string text = trimmed(output);
    // A lone quote mark is both front and back, so the size check keeps size() - 2 from wrapping
    // around.
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'')
        return std::nullopt;
    return text.substr(1, text.size() - 2);
}

std::optional<std::int64_t> LinuxHostSleepSettings::gsettingsNumber(const std::string& output)
{
    std::string text = trimmed(output);
    // Drops the type in front: "uint32 1200" becomes "1200", and text without a space stays whole.
    if (const auto space = text.rfind(' '); space != std::string::npos)
        text = text.substr(space + 1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared too: "12x"
    // is refused rather than read as 12.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

LinuxHostSleepSettings::LinuxHostSleepSettings(ProcessRunner& runner, QDBusConnection bus, int timeoutMs)
    : runner_(runner), bus_(std::move(bus)), timeoutMs_(timeoutMs)
{
}

std::map<std::string, std::string> LinuxHostSleepSettings::settings()
{
    IdlePolicy policy;
    auto loginProperty = [&](const char* name) -> std::optional<QVariant> {
        if (!bus_.isConnected())
            return std::nullopt;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.freedesktop.login1.Manager") << QString::fromLatin1(name);
        const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs_);
        // An error reply, which is also what a timeout gives, leaves the property unknown.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return std::nullopt;
        // Properties.Get wraps the value in a D-Bus variant; the inner value is taken out so that
        // the callers' canConvert checks test the property itself.
        return reply.arguments().front().value<QDBusVariant>().variant();
    };
    if (auto action = loginProperty("IdleAction"); action && action->canConvert<QString>())
        policy.loginIdleAction = action->toString().toStdString();
    if (auto usec = loginProperty("IdleActionUSec"); usec && usec->canConvert<qulonglong>())
        policy.loginIdleMicroseconds = usec->toULongLong();

    auto desktop = [&](const char* key) -> std::optional<std::string> {
        const auto result =
            runner_.run({"gsettings", "get", "org.gnome.settings-daemon.plugins.power", key}, std::chrono::seconds(5));
        // A failed run, as where the GNOME schema is not installed, leaves the desktop unknown,
        // and "0" is then never reported.
        if (!result.succeeded())
            return std::nullopt;
        return result.standardOutput;
    };
    if (auto type = desktop("sleep-inactive-ac-type"))
        policy.desktopSleepType = gsettingsString(*type);
    if (auto timeout = desktop("sleep-inactive-ac-timeout"))
        policy.desktopSleepSeconds = gsettingsNumber(*timeout);
    return settingsFrom(policy);
}

} // namespace orvane
