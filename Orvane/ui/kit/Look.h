#pragma once
// The window look and the backdrop that fills the main window behind its pages: the console
// panel for the console look, the platform's under-page colour for the plain look. Main thread.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

enum class Look { plain, console };

std::string_view rawValue(Look look);
// Exactly "plain" or "console" (case-sensitive, whole string); anything else is no look.
std::optional<Look> lookFromRaw(std::string_view word);

class Backdrop : public QWidget {
    Q_OBJECT
public:
    explicit Backdrop(Look look, QWidget* parent = nullptr);
    Look look() const { return look_; }
    void setLook(Look look);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look look_;
};

} // namespace orvane

// The hash of a look is the hash of its raw value.
template <> struct std::hash<orvane::Look> {
    std::size_t operator()(orvane::Look look) const { return std::hash<std::string_view>{}(orvane::rawValue(look)); }
};
