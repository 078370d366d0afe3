#include "Orvane/engine/AuditionPlayer.h"

namespace orvane {

std::string AuditionPlayer::AuditionError::description() const
{
    return code == Code::systemOutputIsPA ? kSystemOutputIsPAText : detail;
}

AuditionPlayer::AuditionPlayer(AudioHardware& hardware, MainExecutor& executor,
                               AudioFilePlayer::StreamFactory makeStream, const PAOutputState* pa,
                               std::filesystem::path tempFolder, QObject* parent)
    : QObject(parent),
      hardware_(hardware),
      executor_(executor),
      makeStream_(std::move(makeStream)),
      pa_(pa),
      tempFolder_(std::move(tempFolder))
{
}

AuditionPlayer::~AuditionPlayer() = default;

AuditionPlayer::Result AuditionPlayer::toggleFile(const std::filesystem::path&, const QUuid&,
                                                  const std::optional<std::string>&)
{
    return {};
}
AuditionPlayer::Result AuditionPlayer::toggleItem(const Item&, const std::optional<std::string>&)
{
    return {};
}
AuditionPlayer::Result AuditionPlayer::playItems(const std::vector<Item>&, const std::optional<std::string>&)
{
    return {};
}
void AuditionPlayer::stop()
{
}
std::shared_ptr<const AudioBuffer> AuditionPlayer::previewBuffer(const PlayRequest&)
{
    return nullptr;
}

} // namespace orvane
