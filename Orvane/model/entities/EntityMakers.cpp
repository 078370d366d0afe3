// The initializers of the entities that fill some attributes themselves.

#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PairedRemote.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/values/SequenceStep.h"

namespace orvane {

PlaySequence PlaySequence::make(QUuid id, std::string title, std::string notes, std::optional<std::string> chimeRaw,
                                const std::vector<SequenceStep>& steps, std::optional<std::int64_t> quickBoardSlot,
                                TimePoint createdAt)
{
    // Positional initialization, so the values must follow the field order of the struct; the
    // final nullopt is lastPlayedAt.
    PlaySequence s{
        id,        std::move(title), std::move(notes), std::move(chimeRaw), QByteArray("", 0), quickBoardSlot,
        createdAt, std::nullopt};
    // Runs after stepsData has been given zero bytes, because setSteps leaves the field alone when
    // encoding fails.
    setSteps(s, steps);
    return s;
}

Cue Cue::make(QUuid announcementID, const Recurrence& rule, std::optional<std::string> label, TimePoint now)
{
    // Starts with zero rule bytes that setRecurrence replaces only on success, so a rule that
    // fails to encode still yields a cue, one without a readable recurrence.
    Cue c{QUuid::createUuid(), announcementID, true, std::move(label), QByteArray("", 0), std::nullopt, now};
    setRecurrence(c, rule);
    return c;
}

PairedRemote PairedRemote::make(std::string name, QByteArray publicKey, TimePoint now)
{
    // The key is stored as given, with no check here.
    return PairedRemote{QUuid::createUuid(), std::move(name), std::move(publicKey), now, std::nullopt};
}

} // namespace orvane
