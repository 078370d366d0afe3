/*
 * Undo and redo are two stacks of handlers: running a step from one lets its handler register the
 * inverse, which running_ routes to the other stack. lastList_ remembers the stack that got the
 * newest step, so that a name can follow it.
 */
#include "Orvane/base/UndoManager.h"

#include <utility>

namespace orvane {

void UndoManager::registerUndo(Handler handler)
{
    switch (running_) {
    case Running::undo:
        lastList_ = &redoSteps_;
        break;
    case Running::redo:
        lastList_ = &undoSteps_;
        break;
    case Running::nothing:
        redoSteps_.clear();
        lastList_ = &undoSteps_;
        break;
    }
    lastList_->push_back(Step{std::move(handler), {}});
}

void UndoManager::setActionName(const std::string& name)
{
    if (lastList_ && !lastList_->empty())
        lastList_->back().actionName = name;
}

std::optional<std::string> UndoManager::undoActionName() const
{
    if (undoSteps_.empty())
        return std::nullopt;
    return undoSteps_.back().actionName;
}

std::optional<std::string> UndoManager::redoActionName() const
{
    if (redoSteps_.empty())
        return std::nullopt;
    return redoSteps_.back().actionName;
}

bool UndoManager::undo()
{
    return run(undoSteps_, Running::undo);
}

bool UndoManager::redo()
{
    return run(redoSteps_, Running::redo);
}

bool UndoManager::run(std::vector<Step>& from, Running mode)
{
    if (from.empty() || running_ != Running::nothing)
        return false;
    // The step leaves its list before its handler runs, and lastList_ is cleared so that naming
    // inside the handler has no effect until the handler registers a step.
    Step step = std::move(from.back());
    from.pop_back();
    running_ = mode;
    lastList_ = nullptr;
    step.handler();
    running_ = Running::nothing;
    return true;
}

} // namespace orvane
