/*
 * Tells typed coordinates from a place name by strict parsing: a piece that is no finite number
 * rejects the whole text.
 */
#include "Orvane/coverage/ui/PlaceSearch.h"

#include <QStringList>

#include <cmath>

namespace orvane {

QString trimBlanks(QString text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

std::optional<GeoPoint> typedCoordinates(const QString& text)
{
    std::vector<double> numbers;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = trimBlanks(piece).toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        numbers.push_back(value);
    }
    // Latitude comes first: "40.7, -74," passes since the empty last piece is dropped, while
    // "-100, 40" fails the latitude limit of 90.
    if (numbers.size() != 2 || std::fabs(numbers[0]) > 90 || std::fabs(numbers[1]) > 180)
        return std::nullopt;
    return GeoPoint{numbers[0], numbers[1]};
}

} // namespace orvane
