#pragma once
// The application object as the remote controller sees it: the status and Quick Board a phone
// is shown, read from the engine, the isolation controller, the scheduler, the volunteer lock
// and the library store; the phones' requests carried out through the playback service, the
// engine, the scheduler, the Emergency PIN and Go Live / Standby; the paired phones kept as
// stored rows. Main thread.

#include "Orvane/control/RemoteModel.h"
#include "Orvane/model/schedule/Calendar.h"

#include <filesystem>
#include <string>

namespace orvane {
class AppModel;
struct LibraryItem;
} // namespace orvane

namespace orvane::control {

class AppRemoteModel final : public RemoteModel {
public:
    // `hostName` empty: the computer's own; the calendar writes the time of an Emergency PIN
    // lock-out.
    AppRemoteModel(AppModel& app, Calendar calendar, std::string hostName = {});

    std::string hostName() const override { return hostName_; }
    bool isLive() const override;
    StatusSnapshot statusSnapshot() override;
    std::vector<BoardSlot> boardSlots() override;

    Refusal playButton(std::int64_t slot) override;
    Refusal playEmergencyButton(std::int64_t slot, const std::string& pin) override;
    void stopAll() override;
    void setHold(bool held) override;
    bool go() override;
    bool nextStep() override;
    SetLiveOutcome setLive(bool live, const std::optional<std::string>& code, const std::string& source) override;

    void operatorLog(const std::string& text) override;
    void systemEvent(const std::string& title, bool ok, const std::string& source, const std::string& detail) override;

    std::optional<PairedRemoteRef> findPairedRemote(std::span<const std::uint8_t> publicKey) override;
    QUuid addPairedRemote(const std::string& name, std::span<const std::uint8_t> publicKey) override;
    void markRemoteSeen(const QUuid& id) override;
    // Deletes the stored row (after the caller closed its connections), records
    // "Remote removed: <name>" with the key's fingerprint and saves. False when no row has the id.
    bool removePairedRemote(const QUuid& id);

    // The computer's name as its owner set it (PRETTY_HOSTNAME of the machine-info file), else
    // its host name; empty when it has neither.
    static std::string localHostName(const std::filesystem::path& machineInfo = "/etc/machine-info");

private:
    AnnouncementSlot announcementSlot(std::int64_t slot, const LibraryItem& item);

    AppModel& app_;
    Calendar calendar_;
    std::string hostName_;
};

} // namespace orvane::control
