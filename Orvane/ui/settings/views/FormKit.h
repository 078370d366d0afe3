#pragma once
// The pieces the grouped-form panes are built from: a section with its header, caption notes,
// labelled rows, toggles and pickers. Main thread.

#include "Orvane/ui/settings/SettingsOptions.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace orvane::form {

// A section: its header text above a rounded group; rows go into the returned layout.
QVBoxLayout* section(QVBoxLayout* form, const QString& title);
// An explanation in caption size and the secondary colour; orange for warnings.
QLabel* caption(QVBoxLayout* into, const QString& text, bool orange = false);
// A label on the left, `content` on the right.
void row(QVBoxLayout* into, const QString& label, QWidget* content);
// A label on the left, a value text on the right; returns the value label.
QLabel* valueRow(QVBoxLayout* into, const QString& label, const QString& value);
QCheckBox* toggle(QVBoxLayout* into, const QString& text, bool on, std::function<void(bool)> changed);
// A picker whose entries are the choices; no entry is selected when `index` is none.
template <typename T>
QComboBox* picker(QVBoxLayout* into, const QString& label, const std::vector<Choice<T>>& choices,
                  std::optional<std::size_t> index, std::function<void(const T&)> chosen);
QComboBox* pickerOf(QVBoxLayout* into, const QString& label, const std::vector<std::string>& labels,
                    std::optional<std::size_t> index, std::function<void(std::size_t)> chosen);

template <typename T>
QComboBox* picker(QVBoxLayout* into, const QString& label, const std::vector<Choice<T>>& choices,
                  std::optional<std::size_t> index, std::function<void(const T&)> chosen)
{
    std::vector<std::string> labels;
    for (const auto& c : choices)
        labels.push_back(c.label);
    return pickerOf(into, label, labels, index, [choices, chosen](std::size_t i) { chosen(choices[i].value); });
}

} // namespace orvane::form
