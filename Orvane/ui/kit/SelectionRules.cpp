/*
 * Works out selection changes as plain values, without touching widgets or bindings. A state holds
 * one primary id and, where several rows may be selected, a set of further ids; the functions take
 * a state and return just the parts to change. The caller writes these back, and a part left empty
 * means no change.
 */
#include "Orvane/ui/kit/SelectionRules.h"

#include <algorithm>

namespace orvane {

void SelectionChange::applyTo(SelectionState& state) const
{
    if (selection)
        state.selection = *selection;
    if (more && state.more)
        state.more = *more;
}

RowIdSet selectedIDs(const SelectionState& state)
{
    RowIdSet ids = state.more.value_or(RowIdSet{});
    if (state.selection)
        ids.insert(*state.selection);
    return ids;
}

bool isSelected(const SelectionState& state, const RowId& id)
{
    // An empty selection equals no id, so it needs no test of its own.
    return state.selection == id || (state.more && state.more->contains(id));
}

std::optional<std::size_t> indexOfRow(const std::vector<RowId>& items, const RowId& id)
{
    const auto it = std::find(items.begin(), items.end(), id);
    if (it == items.end())
        return std::nullopt;
    return std::size_t(it - items.begin());
}

SelectionChange toggleRow(const SelectionState& state, const RowId& id)
{
    RowIdSet s = selectedIDs(state);
    // erase returns 0 when the id was not there, and the id is then added.
    if (!s.erase(id))
        s.insert(id);
    SelectionChange change;
    if (s.empty()) {
        change.selection = std::optional<RowId>();
        change.more = RowIdSet{};
        return change;
    }
    // The old primary stays if it is still selected, then the toggled id is tried, then the set's
    // first. With A primary and B in the set, toggling C keeps A and leaves B and C in the set;
    // toggling A makes B the primary.
    RowId primary = *s.begin();
    if (state.selection && s.contains(*state.selection))
        primary = *state.selection;
    else if (s.contains(id))
        primary = id;
    s.erase(primary);
    change.selection = std::optional<RowId>(primary);
    change.more = std::move(s);
    return change;
}

SelectionChange selectRow(const SelectionState& state, const std::vector<RowId>& items, const RowId& id,
                          SelectModifiers modifiers)
{
    if (state.more && (modifiers.shift || modifiers.command)) {
        if (modifiers.shift && state.selection) {
            const auto anchor = indexOfRow(items, *state.selection);
            const auto clicked = indexOfRow(items, id);
            if (anchor && clicked) {
                RowIdSet range;
                // Runs in either direction and includes both ends: anchor 3 and a click on 1 give
                // rows 1 to 3. The primary is not changed, so the next Shift-click measures from
                // the same anchor.
                for (std::size_t i = std::min(*anchor, *clicked); i <= std::max(*anchor, *clicked); ++i)
                    range.insert(items[i]);
                SelectionChange change;
                change.more = std::move(range);
                return change;
            }
        }
        // Shift without a usable anchor also ends here and acts like Ctrl.
        return toggleRow(state, id);
    }
    SelectionChange change;
    if (state.more)
        change.more = RowIdSet{};
    change.selection = std::optional<RowId>(id);
    return change;
}

MoveResult moveSelection(const SelectionState& state, const std::vector<RowId>& items, int delta)
{
    MoveResult result;
    if (items.empty())
        return result;
    const auto count = static_cast<long long>(items.size());
    // Starts just outside the list when nothing in it is selected: of five rows, Down gives -1 + 1
    // = 0 and Up gives 5 - 1 = 4. The clamp below keeps a move at either end on the same row.
    long long i = delta > 0 ? -1 : count;
    if (state.selection) {
        if (const auto found = indexOfRow(items, *state.selection))
            i = static_cast<long long>(*found);
    }
    const long long j = std::clamp(i + delta, 0LL, count - 1);
    if (state.more)
        result.change.more = RowIdSet{};
    result.change.selection = std::optional<RowId>(items[std::size_t(j)]);
    result.scrollTo = std::size_t(j);
    return result;
}

std::optional<SelectionChange> selectAllRows(const SelectionState& state, const std::vector<RowId>& items)
{
    if (!state.more)
        return std::nullopt;
    SelectionChange change;
    change.more = RowIdSet(items.begin(), items.end());
    // A primary is chosen only when there is none, so an existing one stays the anchor.
    if (!state.selection && !items.empty())
        change.selection = std::optional<RowId>(items.front());
    return change;
}

} // namespace orvane
