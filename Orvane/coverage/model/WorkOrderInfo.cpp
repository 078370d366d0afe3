/*
 * Converts between the JSON object stored on the site and WorkOrderInfo. Reading is all or
 * nothing, so unusable data gives the default info.
 */
#include "Orvane/coverage/model/WorkOrderInfo.h"

#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/GeoPoint.h"

namespace orvane {

WorkOrderInfo workOrderInfo(const Site& site)
{
    if (!site.workOrderData)
        return {};
    const std::optional<Json> json = parseStoredJson(*site.workOrderData);
    if (!json || !json->is_object())
        return {};
    const auto title = json->find("title");
    const auto scope = json->find("scope");
    const auto aerial = json->find("aerial");
    // The end tests must precede the type tests, which dereference the iterators. One missing or
    // mistyped field discards the other two as well.
    if (title == json->end() || scope == json->end() || aerial == json->end() || !title->is_string() ||
        !scope->is_string() || !aerial->is_boolean())
        return {};
    return WorkOrderInfo{title->get<std::string>(), scope->get<std::string>(), aerial->get<bool>()};
}

void setWorkOrderInfo(ModelContext& context, const Live<Site>& site, const WorkOrderInfo& info)
{
    Json json = Json::object();
    json["title"] = info.title;
    json["scope"] = info.scope;
    json["aerial"] = info.aerial;
    const auto text = json::dumpCompact(json);
    context.modify(site, [&](Site& s) {
        // When the info cannot be written as text, the stored data is cleared, so a later read
        // gives the defaults instead of the previous order.
        if (text)
            s.workOrderData = QByteArray::fromStdString(*text);
        else
            s.workOrderData.reset();
    });
}

} // namespace orvane
