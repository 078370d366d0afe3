#pragma once
// The window's undo and redo steps: each step is a handler with an action name. A step
// registered while an undo runs becomes a redo step; one registered while a redo runs becomes
// an undo step; one registered at any other time becomes an undo step and drops the redo steps.
// Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class UndoManager {
public:
    using Handler = std::function<void()>;

    void registerUndo(Handler handler);
    // Names the step registered last (shown as "Undo <name>").
    void setActionName(const std::string& name);

    bool canUndo() const { return !undoSteps_.empty(); }
    bool canRedo() const { return !redoSteps_.empty(); }
    std::optional<std::string> undoActionName() const;
    std::optional<std::string> redoActionName() const;
    std::size_t undoCount() const { return undoSteps_.size(); }

    // Each runs the newest step of its list, which it takes off the list; false when empty.
    bool undo();
    bool redo();

private:
    struct Step {
        Handler handler;
        std::string actionName;
    };
    enum class Running { nothing, undo, redo };

    bool run(std::vector<Step>& from, Running mode);

    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
    Running running_ = Running::nothing;
    std::vector<Step>* lastList_ = nullptr;
};

} // namespace orvane
