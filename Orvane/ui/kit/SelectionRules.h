#pragma once
// The selectable list's rules over row identifiers: click (with Shift and Ctrl), toggle, arrow
// moves and select-all. Pure: each rule reads the two bound values and returns the writes the
// list makes through its bindings (an absent member is not written). Any thread.

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace orvane {

using RowId = QString;
using RowIdSet = std::set<RowId>;

struct SelectionState {
    std::optional<RowId> selection; // the primary selection
    std::optional<RowIdSet> more;   // absent: the list has no `more` binding (single selection)
};

struct SelectionChange {
    std::optional<std::optional<RowId>> selection;
    std::optional<RowIdSet> more;
    // Applies the writes to a state (what the bindings' owner would then hold).
    void applyTo(SelectionState& state) const;
    bool operator==(const SelectionChange&) const = default;
};

struct SelectModifiers {
    bool shift = false;
    bool command = false; // Ctrl on this platform
};

// `more` plus `selection` when set.
RowIdSet selectedIDs(const SelectionState& state);
bool isSelected(const SelectionState& state, const RowId& id);

// A click on id; modifiers are ignored for a double click (pass {}).
SelectionChange selectRow(const SelectionState& state, const std::vector<RowId>& items, const RowId& id,
                          SelectModifiers modifiers);
SelectionChange toggleRow(const SelectionState& state, const RowId& id);

struct MoveResult {
    SelectionChange change;
    std::optional<std::size_t> scrollTo; // the row to bring into view
};
// delta +1 for Down, -1 for Up; nothing for an empty list.
MoveResult moveSelection(const SelectionState& state, const std::vector<RowId>& items, int delta);

// Ctrl+A: every record into `more`, the first record primary when none is; nothing without `more`.
std::optional<SelectionChange> selectAllRows(const SelectionState& state, const std::vector<RowId>& items);

// The position of the first record with the identifier.
std::optional<std::size_t> indexOfRow(const std::vector<RowId>& items, const RowId& id);

} // namespace orvane
