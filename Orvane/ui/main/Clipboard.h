#pragma once
// The desktop clipboard, for the pre-show report: plain text replaces whatever it held. The
// widget layer backs it with QClipboard; tests keep a string. Main thread.

#include <QString>

namespace orvane {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

} // namespace orvane
