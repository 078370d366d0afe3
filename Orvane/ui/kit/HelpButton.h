#pragma once
// The round "?" button a page puts in its toolbar: it opens the shared help book at its anchor.
// Tooltip "Help". Main thread.

#include <QToolButton>

#include <string>

namespace orvane {

class HelpButton : public QToolButton {
    Q_OBJECT
public:
    explicit HelpButton(std::string anchor, QWidget* parent = nullptr);
    const std::string& anchor() const { return anchor_; }
    void setAnchor(std::string anchor) { anchor_ = std::move(anchor); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string anchor_;
};

} // namespace orvane
