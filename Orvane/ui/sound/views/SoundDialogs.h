#pragma once
// The output pages' dialogs on the toolkit: alerts titled "Sound", and file panels limited to
// JSON files (the preset files). Every call is modal. Main thread.

#include "Orvane/app/Dialogs.h"

class QWidget;

namespace orvane {

class SoundDialogs final : public Dialogs {
public:
    explicit SoundDialogs(QWidget* parent) : parent_(parent) { }
    int alert(const Alert& alert) override;
    std::optional<std::filesystem::path> open(const OpenPanel& panel) override;
    std::optional<std::filesystem::path> save(const SavePanel& panel) override;

private:
    QWidget* parent_;
};

} // namespace orvane
