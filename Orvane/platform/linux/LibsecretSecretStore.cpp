/*
 * Passes secrets to and from the Secret Service as text items found by their "service" attribute.
 * Both calls first need the late-loaded function table and end early without it. The bytes travel
 * as Base64 because the password calls take zero-terminated text, which a zero byte in a raw
 * secret would cut short.
 */
#include "Orvane/platform/linux/LibsecretSecretStore.h"

#include "Orvane/platform/linux/LibsecretLibrary.h"

#include "Orvane/base/SystemLog.h"

namespace orvane {

namespace {
const SecretSchema* schema()
{
    // The null entry ends the attribute list. Items are matched by schema name and attribute, so
    // changing either leaves those stored earlier unfound.
    static const SecretSchema s = {
        "org.orvane.Secret", SECRET_SCHEMA_NONE, {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}};
    return &s;
}
} // namespace

std::optional<std::vector<std::uint8_t>> LibsecretSecretStore::read(std::string_view service)
{
    const auto secret = libsecretLibrary();
    if (!secret) {
        systemLog("secrets", secret.error());
        return std::nullopt;
    }
    const std::string name(service);
    GError* error = nullptr;
    // A missing item gives null text without an error, so the caller sees no difference between
    // that and a failed lookup.
    gchar* text = (*secret)->secret_password_lookup_sync(schema(), nullptr, &error, "service", name.c_str(), nullptr);
    if (error)
        g_error_free(error);
    if (!text)
        return std::nullopt;
    gsize length = 0;
    guchar* decoded = g_base64_decode(text, &length);
    (*secret)->secret_password_free(text);
    // Copied out first, since the decoded buffer belongs to GLib and is freed next.
    std::vector<std::uint8_t> data(decoded, decoded + length);
    g_free(decoded);
    return data;
}

std::expected<void, std::string> LibsecretSecretStore::store(std::string_view service,
                                                             std::span<const std::uint8_t> data)
{
    const auto secret = libsecretLibrary();
    if (!secret)
        return std::unexpected(secret.error());
    const std::string name(service);
    gchar* text = g_base64_encode(data.data(), data.size());
    GError* error = nullptr;
    // The name is both the item's label and the attribute read() looks up; an item with the same
    // attribute is replaced.
    const gboolean ok = (*secret)->secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, name.c_str(), text,
                                                              nullptr, &error, "service", name.c_str(), nullptr);
    g_free(text);
    if (ok && !error)
        return {};
    std::string message = "The Secret Service refused the item";
    if (error) {
        message += std::string(": ") + error->message;
        g_error_free(error);
    }
    return std::unexpected(message);
}

} // namespace orvane
