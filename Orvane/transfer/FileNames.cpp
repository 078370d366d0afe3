/*
 * Builds a file name from an announcement's title that is fit to write to disk, and keeps the
 * names of one export apart. The title is cleaned code point by code point, then cut by grapheme
 * cluster, and digits of the id are added to tell equal titles apart. The only state is the
 * caller's set of lower-cased names, so one export must pass the same set to its calls.
 */
#include "Orvane/transfer/FileNames.h"

#include "Orvane/base/Json.h"

#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace orvane::transfer {

namespace {

constexpr qsizetype kMaxCharacters = 60;

bool isRefused(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        break;
    }
    // Catches what the list above doesn't name, such as a tab (control) or a zero-width joiner
    // U+200D (format).
    const auto category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isTrimmedAtEnds(QChar c)
{
    return c == u' ' || c == u'.' || c == u'-';
}

QString lower(const std::string& text)
{
    return QString::fromStdString(text).toLower();
}

} // namespace

std::string safeFileName(std::string_view title)
{
    // 1. refused characters to hyphens, by code point
    QString replaced;
    const QString source = QString::fromUtf8(title.data(), qsizetype(title.size()));
    for (char32_t c : source.toUcs4()) {
        if (isRefused(c))
            replaced += u'-';
        else
            replaced += QString::fromUcs4(&c, 1);
    }
    // 2. runs of U+0020 to one, none at the ends
    QString text = replaced.split(u' ', Qt::SkipEmptyParts).join(u' ');
    // 3. spaces, full stops and hyphens off both ends
    qsizetype begin = 0, end = text.size();
    while (begin < end && isTrimmedAtEnds(text[begin]))
        ++begin;
    while (end > begin && isTrimmedAtEnds(text[end - 1]))
        --end;
    text = text.mid(begin, end - begin);
    // 4.
    if (text.isEmpty())
        return "Announcement";
    // 5. at most 60 grapheme clusters
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype cut = -1;
    // The finder starts at 0, so each step counts one finished cluster and cut lands at the end of
    // the 60th. A title of exactly 60 sets cut too, but is returned whole.
    while (finder.toNextBoundary() != -1) {
        if (++count == kMaxCharacters)
            cut = finder.position();
    }
    if (count <= kMaxCharacters)
        return text.toStdString();
    return text.left(cut).trimmed().toStdString();
}

std::string exportFileName(std::string_view title, const QUuid& id, std::string_view extension,
                           std::set<std::string>& usedNames)
{
    const std::string base = safeFileName(title);
    std::string digits = json::uuidText(id);
    std::erase(digits, '-');
    for (std::size_t n : {4, 8, 32}) {
        std::string candidate = base + " (" + digits.substr(0, n) + ")." + std::string(extension);
        // Lower-casing makes "Bell (1a2b).m4a" and "bell (1a2b).m4a" clash, as they would on a
        // case-insensitive file system; the second then tries 8 digits.
        const std::string key = lower(candidate).toStdString();
        if (usedNames.insert(key).second)
            return candidate;
    }
    return json::uuidText(id) + "." + std::string(extension);
}

} // namespace orvane::transfer
