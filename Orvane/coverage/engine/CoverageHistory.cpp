#include "Orvane/coverage/engine/CoverageHistory.h"

#include "Orvane/base/SystemLog.h"
#include "Orvane/base/UndoManager.h"

namespace orvane {

std::shared_ptr<CoverageHistory> CoverageHistory::create(Live<Site> site, ModelContext& context, const Clock& clock)
{
    return std::shared_ptr<CoverageHistory>(new CoverageHistory(std::move(site), context, clock));
}

CoverageHistory::CoverageHistory(Live<Site> site, ModelContext& context, const Clock& clock)
    : site_(std::move(site)), context_(context), clock_(clock)
{
}

void CoverageHistory::checkpoint(const std::string& actionName, const std::optional<std::string>& key)
{
    const TimePoint now = clock_.now();
    if (key && lastKey_ && *key == *lastKey_ && lastTouch_ && now - *lastTouch_ < kCoalesceWindow) {
        lastTouch_ = now;
        return;
    }
    lastKey_ = key;
    lastTouch_ = now;
    if (!site_)
        return;
    auto snapshot = LayoutSnapshot::capture(context_, *site_);
    if (!snapshot) {
        systemLog("coverage", "Undo step not recorded: " + snapshot.error().message);
        return;
    }
    registerStep(std::move(*snapshot), actionName);
}

void CoverageHistory::registerStep(LayoutSnapshot snapshot, const std::string& actionName)
{
    if (!undoManager_)
        return;
    std::weak_ptr<CoverageHistory> self = weak_from_this();
    undoManager_->registerUndo(
        [self, snapshot = std::move(snapshot), actionName] { undoStep(self, snapshot, actionName); });
    undoManager_->setActionName(actionName);
}

void CoverageHistory::undoStep(const std::weak_ptr<CoverageHistory>& history, const LayoutSnapshot& snapshot,
                               const std::string& actionName)
{
    const std::shared_ptr<CoverageHistory> self = history.lock();
    // A step whose history or site is gone has nothing it may change.
    if (!self || !self->site_ || !self->context_.contains(self->site_.get()))
        return;
    auto current = LayoutSnapshot::capture(self->context_, *self->site_);
    if (!current) {
        systemLog("coverage", "Undo failed: " + current.error().message);
        return;
    }
    self->lastKey_.reset();
    if (auto restored = snapshot.restore(self->site_, self->context_); !restored)
        systemLog("coverage", "Undo failed: " + restored.error().message);
    self->registerStep(std::move(*current), actionName);
    if (self->onRestore)
        self->onRestore();
}

} // namespace orvane
