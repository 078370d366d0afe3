/*
 * Decodes a sequence's stored bytes once, at construction, and then serves the typed steps; copies
 * of a value share the same read-only list.
 */
#include "Orvane/model/values/StoredSteps.h"

#include "Orvane/base/Json.h"
#include "Orvane/model/values/SequenceStep.h"

#include <atomic>

namespace orvane {
namespace {

// A plain tally that orders no other data, so relaxed access is enough.
std::atomic<std::uint64_t> decodes{0};

std::shared_ptr<const std::vector<SequenceStep>> decoded(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr; // never valid JSON: nothing to read
    decodes.fetch_add(1, std::memory_order_relaxed);
    auto j = json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!j || !j->is_array())
        return nullptr;
    auto list = SequenceStep::arrayFromJson(*j);
    if (!list || list->empty())
        return nullptr;
    return std::make_shared<const std::vector<SequenceStep>>(std::move(*list));
}

} // namespace

// Decodes the member, since the parameter has been moved from; this relies on bytes_ being
// declared before steps_.
StoredSteps::StoredSteps(QByteArray bytes) : bytes_(std::move(bytes)), steps_(decoded(bytes_))
{
}

StoredSteps::StoredSteps(const char* bytes) : StoredSteps(QByteArray(bytes))
{
}

const std::vector<SequenceStep>& StoredSteps::steps() const
{
    // Static, so the returned reference stays valid after the call.
    static const std::vector<SequenceStep> none;
    return steps_ ? *steps_ : none;
}

std::uint64_t StoredSteps::decodeCount()
{
    return decodes.load(std::memory_order_relaxed);
}

} // namespace orvane
