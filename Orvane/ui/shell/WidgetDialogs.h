#pragma once
// Dialogs on the toolkit's message boxes and file dialogs, modal to the given window. Main
// thread.

#include "Orvane/app/Dialogs.h"

class QWidget;

namespace orvane {

class WidgetDialogs final : public Dialogs {
public:
    explicit WidgetDialogs(QWidget* parent = nullptr) : parent_(parent) { }
    void setParent(QWidget* parent) { parent_ = parent; }

    int alert(const Alert& alert) override;
    std::optional<std::filesystem::path> open(const OpenPanel& panel) override;
    std::optional<std::filesystem::path> save(const SavePanel& panel) override;

private:
    QWidget* parent_;
};

} // namespace orvane
