#include "Orvane/ui/sound/views/OutputPageCards.h"

namespace orvane {

// Not built yet: the frame leaves these places empty.

QWidget* makeSpeakersCard(OutputPageContext&)
{
    return nullptr;
}

QWidget* makeDetailsCard(OutputPageContext&)
{
    return nullptr;
}

QWidget* makeIsolationCard(OutputPageContext&)
{
    return nullptr;
}

QWidget* makeChimeGapCard(OutputPageContext&)
{
    return nullptr;
}

QWidget* makeZoneSoundCard(OutputPageContext&)
{
    return nullptr;
}

} // namespace orvane
