#pragma once
// The desktop's clipboard and the save panel with its alert, behind the page models' small
// interfaces. Main thread.

#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/main/LogPageModel.h"

class QWidget;

namespace orvane {

class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
};

class WidgetLogExportDialogs final : public LogExportDialogs {
public:
    explicit WidgetLogExportDialogs(QWidget* window) : window_(window) { }
    std::optional<std::filesystem::path> askSaveFile(const QString& suggestedName) override;
    void showAlert(const QString& title, const QString& message) override;

private:
    QWidget* window_;
};

} // namespace orvane
