#pragma once
// Readable file names for an announcement's sound written out of the library. Pure; any thread.

#include <QUuid>

#include <set>
#include <string>
#include <string_view>

namespace orvane::transfer {

// The title as a file name: the nine characters / \ : * ? " < > |, control and format
// characters and line or paragraph breaks become "-"; runs of spaces become one; spaces, full
// stops and hyphens are trimmed from both ends; empty becomes "Announcement"; more than 60
// user-perceived characters (grapheme clusters) are cut to 60 and whitespace trimmed.
// Never empty.
std::string safeFileName(std::string_view title);

// "<safe title> (<first 4 id digits>).<extension>", else 8 digits, else 32, whichever is not
// yet in usedNames (compared lower-cased; the chosen name's lower-cased form is added); when
// all clash, "<ID with hyphens>.<extension>", not added.
std::string exportFileName(std::string_view title, const QUuid& id, std::string_view extension,
                           std::set<std::string>& usedNames);

} // namespace orvane::transfer
