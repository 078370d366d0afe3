#pragma once
// How every view names a keyboard shortcut in its texts: the Command key of the console's
// shortcuts is Ctrl here, written "Ctrl+7". Header only, so page models on Qt Core use it too.

#include <string>
#include <string_view>

namespace orvane {

// "Ctrl+" followed by the key as written ("7", "Return").
inline std::string shortcutText(std::string_view key)
{
    return "Ctrl+" + std::string(key);
}

} // namespace orvane
