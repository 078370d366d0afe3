/*
 * Holds settings as a JSON object in memory, mirrored in a file. The constructor loads it, typed
 * reads go through value(), and set and remove hand a changed copy to write(). That saves the copy
 * first, then replaces the values in memory, and calls observers last, so they read the new value.
 */
#include "Orvane/base/Defaults.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/base/SystemLog.h"

#include <QStandardPaths>

#include <vector>

namespace orvane {

Defaults::Defaults(std::filesystem::path file) : file_(std::move(file))
{
    auto text = readWholeFile(file_);
    if (!text)
        return; // no file yet
    auto parsed = json::parse(*text);
    // Valid JSON of another kind, such as an array, is put aside like broken text, since lookups
    // here need keys.
    if (parsed && parsed->is_object()) {
        values_ = std::move(*parsed);
        return;
    }
    std::error_code ec;
    auto aside = file_;
    // Appends to the whole name: defaults.json becomes defaults.json.corrupt.
    aside += ".corrupt";
    std::filesystem::rename(file_, aside, ec);
    systemLog("defaults", "Defaults file unreadable; moved aside to " + aside.string());
}

std::filesystem::path Defaults::standardFile(const std::string& domain)
{
    const auto config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    return std::filesystem::path(config) / "Orvane" / (domain + ".json");
}

bool Defaults::contains(const std::string& key) const
{
    return values_.contains(key);
}

std::optional<Json> Defaults::value(const std::string& key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return *it;
}

std::optional<bool> Defaults::boolValue(const std::string& key) const
{
    auto v = value(key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

std::optional<double> Defaults::doubleValue(const std::string& key) const
{
    auto v = value(key);
    // Integers count as numbers too, so a stored 3 reads as 3.0.
    if (!v || !v->is_number())
        return std::nullopt;
    return v->get<double>();
}

std::optional<std::int64_t> Defaults::intValue(const std::string& key) const
{
    auto v = value(key);
    if (!v)
        return std::nullopt;
    auto i = json::asInt(*v, key);
    if (!i)
        return std::nullopt;
    return *i;
}

std::optional<std::string> Defaults::stringValue(const std::string& key) const
{
    auto v = value(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

bool Defaults::set(const std::string& key, Json value)
{
    Json next = values_;
    next[key] = std::move(value);
    return write(key, next);
}

bool Defaults::remove(const std::string& key)
{
    // Removing an absent key succeeds without touching the file.
    if (!values_.contains(key))
        return true;
    Json next = values_;
    next.erase(key);
    return write(key, next);
}

Defaults::ObserverID Defaults::observe(const std::string& key, std::function<void()> onChange)
{
    // Ids are not reused, so one collected in write() cannot come to mean a newer observer.
    const ObserverID id = nextObserver_++;
    observers_.emplace(id, Observer{key, std::move(onChange)});
    return id;
}

void Defaults::stopObserving(ObserverID id)
{
    observers_.erase(id);
}

void Defaults::failed(const std::string& reason)
{
    systemLog("defaults", "Defaults not saved: " + reason);
    if (failing_ == reason)
        return;
    // Recorded before the callback, so a write from inside it that fails for the same reason does
    // not report again.
    failing_ = reason;
    if (onWriteFailure)
        onWriteFailure(reason);
}

bool Defaults::write(const std::string& key, const Json& next)
{
    // Compared while values_ still holds the old state. Storing an equal value rewrites the file
    // but notifies nobody.
    const bool changed =
        values_.contains(key) != next.contains(key) || (next.contains(key) && values_.at(key) != next.at(key));
    auto text = json::dumpPrettySorted(next);
    if (!text) {
        failed(text.error().message);
        return false;
    }
    if (auto ok = writeFileAtomically(file_, *text); !ok) {
        failed(ok.error());
        return false;
    }
    failing_.reset();
    values_ = next;
    if (changed) {
        // Collected first: an observer may add or remove observers while it runs.
        std::vector<ObserverID> due;
        for (const auto& [id, observer] : observers_)
            if (observer.key == key)
                due.push_back(id);
        // Each id is looked up again, because an earlier observer may have removed it.
        for (ObserverID id : due)
            if (auto it = observers_.find(id); it != observers_.end()) {
                // The copy keeps the function alive if the observer removes itself during the
                // call.
                auto onChange = it->second.onChange;
                onChange();
            }
    }
    return true;
}

} // namespace orvane
