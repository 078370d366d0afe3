/*
 * Converts between the raw bytes that entities store and the typed values the rest of the model
 * works with. Readers parse the bytes and turn each failure into a fallback value; setters encode
 * first and touch the struct only with the outcome. The overloads taking a context wrap those
 * plain setters, so the encoding rules stay in one place and only change reporting is added.
 */
#include "Orvane/model/entities/DerivedProperties.h"

#include "Orvane/base/Json.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/OutputProfile.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/values/GenerationRecipe.h"
#include "Orvane/model/values/SequenceStep.h"

#include <cstring>

namespace orvane {
namespace {

// Borrows the bytes without copying, so the array must outlive the view and stay unmodified. The
// explicit size means no terminating zero is needed.
std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

std::optional<Json> parsed(const QByteArray& bytes)
{
    auto j = json::parse(view(bytes));
    if (!j)
        return std::nullopt;
    return std::move(*j);
}

std::optional<QByteArray> encoded(const Json& value)
{
    auto text = json::dumpCompact(value);
    if (!text)
        return std::nullopt;
    return QByteArray::fromStdString(*text);
}

} // namespace

ProcessingChain processing(const OutputProfile& profile)
{
    // Valid JSON that is not an object, such as an array, ends at the same fallback as unparsable
    // bytes or a rejected chain.
    if (auto j = parsed(profile.processingData); j && j->is_object())
        if (auto chain = ProcessingChain::fromJson(*j))
            return *chain;
    return ProcessingChain::flat();
}

void setProcessing(OutputProfile& profile, const ProcessingChain& chain)
{
    if (auto bytes = encoded(chain.toJson()))
        profile.processingData = *bytes;
}

std::vector<SequenceStep> steps(const PlaySequence& sequence)
{
    // No parsing happens here, unlike in the other readers, because stepsData already holds the
    // decoded list.
    return sequence.stepsData.steps();
}

void setSteps(PlaySequence& sequence, const std::vector<SequenceStep>& list)
{
    if (auto bytes = encoded(SequenceStep::arrayToJson(list)))
        sequence.stepsData = *bytes;
}

std::optional<GenerationRecipe> generation(const Announcement& announcement)
{
    if (!announcement.generationData)
        return std::nullopt;
    if (auto j = parsed(*announcement.generationData); j && j->is_object())
        if (auto recipe = GenerationRecipe::fromJson(*j))
            return *recipe;
    return std::nullopt;
}

void setGeneration(Announcement& announcement, const std::optional<GenerationRecipe>& recipe)
{
    // Both a missing recipe and a failed encoding arrive as nullopt, so old bytes never survive
    // this assignment.
    announcement.generationData = recipe ? encoded(recipe->toJson()) : std::nullopt;
}

std::optional<Recurrence> recurrence(const Cue& cue)
{
    if (auto rule = Recurrence::fromJsonText(view(cue.recurrenceData)))
        return *rule;
    return std::nullopt;
}

void setRecurrence(Cue& cue, const std::optional<Recurrence>& rule)
{
    if (!rule)
        return;
    // Assigned only after encoding succeeds, so a failure keeps the previous rule.
    if (auto text = rule->toJsonText())
        cue.recurrenceData = QByteArray::fromStdString(*text);
}

namespace {

// Writes through the context and, when the field kept its bytes, still reports the write.
template <typename E, typename F>
void writeField(ModelContext& context, const Live<E>& object, const char* field, F&& write)
{
    if (!object)
        return;
    const int index = E::schemaMetadata().indexOf(field);
    // The old value has to be taken before modify runs, since the comparison below reads the same
    // object afterwards.
    const AttributeValue before = E::schemaMetadata().get[std::size_t(index)](*object);
    context.modify(object, std::forward<F>(write));
    // Equal values mean the setter stored identical bytes or kept the old ones; touch then names
    // the field explicitly.
    if (E::schemaMetadata().get[std::size_t(index)](*object) == before)
        context.touch(object, {field});
}

} // namespace

void setProcessing(ModelContext& context, const Live<OutputProfile>& profile, const ProcessingChain& chain)
{
    writeField(context, profile, "processingData", [&](OutputProfile& p) { setProcessing(p, chain); });
}

void setSteps(ModelContext& context, const Live<PlaySequence>& sequence, const std::vector<SequenceStep>& list)
{
    writeField(context, sequence, "stepsData", [&](PlaySequence& s) { setSteps(s, list); });
}

void setGeneration(ModelContext& context, const Live<Announcement>& announcement,
                   const std::optional<GenerationRecipe>& recipe)
{
    writeField(context, announcement, "generationData", [&](Announcement& a) { setGeneration(a, recipe); });
}

void setRecurrence(ModelContext& context, const Live<Cue>& cue, const std::optional<Recurrence>& rule)
{
    // Skips writeField on purpose of the differing contract: an unchanged rule gets no extra
    // touch.
    context.modify(cue, [&](Cue& c) { setRecurrence(c, rule); });
}

std::vector<float> waveformSamples(const Announcement& announcement)
{
    const QByteArray& bytes = announcement.waveform;
    // Integer division sets the count: 10 bytes give 2 samples.
    std::vector<float> out(std::size_t(bytes.size()) / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::uint32_t bits = 0;
        // Assembles each value by shifts, so the result does not depend on the host's byte order.
        // Bytes 00 00 80 3F become 0x3F800000, which is 1.0. The unsigned cast stops bytes from
        // 0x80 up from sign-extending into the higher bits.
        for (int b = 0; b < 4; ++b)
            bits |= std::uint32_t(static_cast<unsigned char>(bytes[qsizetype(i * 4) + b])) << (8 * b);
        std::memcpy(&out[i], &bits, 4);
    }
    return out;
}

bool isHot(const Announcement& announcement)
{
    // Either limit suffices: -16 LUFS with a peak of -0.3 dBFS is still hot.
    if (announcement.loudnessLUFS > -14.0)
        return true;
    return announcement.peakDBFS > -0.5;
}

ZoneSound sound(const ZoneOutput& zone)
{
    std::optional<std::string> data;
    if (zone.soundData)
        data = zone.soundData->toStdString();
    return ZoneSound::fromStoredData(data);
}

void setSound(ZoneOutput& zone, const ZoneSound& value)
{
    // An empty result from storedData clears the field, which sound() later reads back as the
    // default.
    if (auto data = ZoneSound::storedData(value))
        zone.soundData = QByteArray::fromStdString(*data);
    else
        zone.soundData.reset();
}

} // namespace orvane
