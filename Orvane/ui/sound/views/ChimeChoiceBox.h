#pragma once
// A plain chime chooser for the output pages' cards: an optional default entry (no chime of
// one's own), "No chime", the built-in chimes and a custom chime already chosen. Writes the
// bound selection only. Main thread.

#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/ui/kit/Binding.h"

#include <QComboBox>

#include <optional>

namespace orvane {

class ChimeChoiceBox : public QComboBox {
    Q_OBJECT
public:
    // `defaultLabel` set: a first entry standing for none.
    ChimeChoiceBox(Binding<std::optional<ChimeChoice>> selection, std::optional<QString> defaultLabel,
                   QWidget* parent = nullptr);
    void setDefaultLabel(const QString& label);
    // The selection changed elsewhere: show it.
    void refresh();

private:
    Binding<std::optional<ChimeChoice>> selection_;
    bool hasDefault_;
    bool filling_ = false;
};

} // namespace orvane
