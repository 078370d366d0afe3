#pragma once
// The user defaults: one typed JSON object in a file, written atomically on every change.
// A file that cannot be read is moved aside (".corrupt") and the defaults start empty, so a
// damaged file never stops the application and is still there to inspect.

#include "Orvane/base/Json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace orvane {

class Defaults {
public:
    explicit Defaults(std::filesystem::path file);

    // "<config>/Orvane/<domain>.json"; the application's own domain is "defaults".
    static std::filesystem::path standardFile(const std::string& domain = "defaults");

    const std::filesystem::path& file() const { return file_; }

    bool contains(const std::string& key) const;
    std::optional<Json> value(const std::string& key) const;
    // Typed reads give nothing when the key is missing or holds another type.
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<std::int64_t> intValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;

    // Stores and writes the file; false (value unchanged) when it cannot be written.
    bool set(const std::string& key, Json value);
    bool remove(const std::string& key);

    // Calls `onChange` after each write that changes the value under `key` (set or removed),
    // on the writer's thread (the main thread in the application), so a view follows a key
    // another view writes. The observer may remove itself or others while being called.
    // Told why a write failed, once for each new reason until a write succeeds again (so a
    // full disk is reported once, not on every change), so the operator hears of it; the
    // system log gets every failure. Unset: the system log alone.
    std::function<void(const std::string& reason)> onWriteFailure;

    using ObserverID = std::uint64_t;
    ObserverID observe(const std::string& key, std::function<void()> onChange);
    void stopObserving(ObserverID id);

private:
    bool write(const std::string& key, const Json& next);
    void failed(const std::string& reason);
    std::filesystem::path file_;
    std::optional<std::string> failing_; // the reason last reported, until a write succeeds
    Json values_ = Json::object();
    struct Observer {
        std::string key;
        std::function<void()> onChange;
    };
    std::map<ObserverID, Observer> observers_;
    ObserverID nextObserver_ = 1;
};

} // namespace orvane
