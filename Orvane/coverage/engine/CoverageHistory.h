#pragma once
// The undo history of the site the planner shows. Before each edit the planner takes a
// checkpoint, which captures the whole layout and registers an undo step; rapid edits of one
// control (the same key, each within 1 s of the last) stay one step. Undo and redo write a
// snapshot back and register the reverse step.
//
// Steps hold the history weakly: once the history or its site is gone, its steps do nothing.

#include "Orvane/base/Clock.h"
#include "Orvane/coverage/engine/LayoutSnapshot.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

class UndoManager;

class CoverageHistory : public std::enable_shared_from_this<CoverageHistory> {
public:
    static constexpr std::chrono::milliseconds kCoalesceWindow{1000};

    static std::shared_ptr<CoverageHistory> create(Live<Site> site, ModelContext& context, const Clock& clock);

    const Live<Site>& site() const { return site_; }
    // Where steps are registered; none registers nothing. The manager must outlive its use here.
    void setUndoManager(UndoManager* manager) { undoManager_ = manager; }
    UndoManager* undoManager() const { return undoManager_; }
    // Called after every undo and redo (the planner saves and recomputes).
    std::function<void()> onRestore = [] {};

    // Called before an edit is made.
    void checkpoint(const std::string& actionName, const std::optional<std::string>& key = std::nullopt);

    // The handler of every registered step, for undo and redo alike.
    static void undoStep(const std::weak_ptr<CoverageHistory>& history, const LayoutSnapshot& snapshot,
                         const std::string& actionName);

    const std::optional<std::string>& lastKey() const { return lastKey_; }

private:
    CoverageHistory(Live<Site> site, ModelContext& context, const Clock& clock);
    void registerStep(LayoutSnapshot snapshot, const std::string& actionName);

    Live<Site> site_;
    ModelContext& context_;
    const Clock& clock_;
    UndoManager* undoManager_ = nullptr;
    std::optional<std::string> lastKey_;
    std::optional<TimePoint> lastTouch_; // none: the distant past
};

} // namespace orvane
