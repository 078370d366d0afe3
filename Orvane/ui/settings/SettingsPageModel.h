#pragma once
// The frame of the settings window: the selected pane (the stored "settingsPane", followed live
// when another view writes it) and the search with its selection rule. Main thread.

#include "Orvane/base/Defaults.h"
#include "Orvane/ui/main/SettingsPane.h"

#include <QObject>
#include <QString>

#include <vector>

namespace orvane {

class SettingsPageModel : public QObject {
    Q_OBJECT

public:
    explicit SettingsPageModel(Defaults& defaults, QObject* parent = nullptr);
    ~SettingsPageModel() override;

    // The stored pane; General when nothing or no pane's raw value is stored.
    SettingsPane pane() const;
    // A pane chosen in the list is stored; none (a click on empty space) changes nothing.
    void select(std::optional<SettingsPane> pane);

    const QString& search() const { return search_; }
    // When the new text leaves panes listed and the selected one is not among them, the first
    // listed pane becomes the selected one; an empty list keeps the selection.
    void setSearch(const QString& text);
    const std::vector<SettingsPane>& filtered() const { return filtered_; }
    // "No settings match" while the search lists nothing.
    bool nothingMatches() const { return filtered_.empty(); }

signals:
    void paneChanged();
    void searchChanged();

private:
    Defaults& defaults_;
    Defaults::ObserverID observer_ = 0;
    QString search_;
    std::vector<SettingsPane> filtered_;
};

} // namespace orvane
