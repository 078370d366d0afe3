#pragma once
// A text as a menu item, button or tab shows it: the toolkit takes a single "&" as the mark of
// the mnemonic letter (and hides it), so a literal one is doubled. Any thread.

#include <QString>

#include <string>

namespace orvane {

inline QString literalLabel(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

inline QString literalLabel(const std::string& text)
{
    return literalLabel(QString::fromStdString(text));
}

} // namespace orvane
