#pragma once
// Our UTF-8 text (std::string, string literals) as Qt's text, for the places where the two meet:
// labels, painted text, file dialogs, XML. Any thread.

#include <QString>

#include <string_view>

namespace orvane {

inline QString qs(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace orvane
