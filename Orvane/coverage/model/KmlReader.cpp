/*
 * Turns KML bytes into pole and run records in one forward pass. parse hands each start, text and
 * end event to a Reader, which gathers the values of the current placemark and turns them into a
 * record when that placemark closes. A placemark's name, description and data can come before or
 * after its geometry, since nothing is decided until then. An XML error drops all that was
 * gathered. A pole's horns come from JSON text inside its extended data, decoded as a whole or not
 * at all.
 */
#include "Orvane/coverage/model/KmlReader.h"

#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/AimLine.h"
#include "Orvane/coverage/model/TextRules.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>

namespace orvane::CoverageKML {
namespace {

// Splits the text at blanks, newlines and tabs into tuples, and each tuple at its commas. A tuple
// with fewer than two finite numbers gives no point, so the result can be shorter than the text
// suggests, or empty.
std::vector<GeoPoint> coordinateList(const QString& text)
{
    std::vector<GeoPoint> out;
    QString tuple;
    // Runs at every separator and once at the end. The empty check lets several separators in a
    // row, such as a newline and its indentation, pass without effect.
    auto finishTuple = [&] {
        if (tuple.isEmpty())
            return;
        std::vector<double> numbers;
        for (const QString& piece : tuple.split(u',', Qt::SkipEmptyParts))
            if (const auto n = finiteNumber(piece))
                numbers.push_back(*n);
        // KML writes longitude first, while GeoPoint takes latitude first: "-97.5,30.2,0" becomes
        // latitude 30.2, longitude -97.5. A third number, the altitude, is ignored.
        if (numbers.size() >= 2)
            out.push_back(GeoPoint{numbers[1], numbers[0]});
        tuple.clear();
    };
    for (const QChar c : text) {
        if (c == u' ' || c == u'\n' || c == u'\t')
            finishTuple();
        else
            tuple.append(c);
    }
    // The last tuple usually has no separator after it, so it is closed here.
    finishTuple();
    return out;
}

// Deeper nesting than any layout needs is refused: a crafted file of deep folders must not
// hold the page.
constexpr qsizetype kMaxDepth = 1000;

// The state of one document being read. start and end must be called in matching pairs, because
// the path and the open counts are pushed by one and popped by the other; the records are complete
// once the last end has been handled.
class Reader {
public:
    std::optional<QString> documentName;
    std::vector<PoleRecord> poles;
    std::vector<RunRecord> runs;

    qsizetype depth() const { return path_.size(); }

    void start(const QString& element, const QXmlStreamAttributes& attributes)
    {
        path_.append(element);
        countOpen(element, +1);
        // Text is dropped at every tag, so end sees only what came since the nearest tag. For an
        // element without children that is its whole content, even when it arrived in several
        // pieces.
        text_.clear();
        // Nothing may carry over from the placemark before: one without a name or a point must not
        // inherit the last one's.
        if (element == u"Placemark") {
            name_.reset();
            desc_.reset();
            point_.reset();
            line_.reset();
            data_.clear();
        } else if (element == u"Data") {
            // Cleared before the attributes are read, so that the value of an unnamed Data is not
            // stored under the name of the Data before it.
            dataName_.reset();
            for (const QXmlStreamAttribute& a : attributes)
                if (a.qualifiedName() == u"name") {
                    dataName_ = a.value().toString();
                    break;
                }
        }
    }

    void characters(QStringView text) { text_.append(text); }

    void end(const QString& element)
    {
        // An empty element is empty text, never a null string (which the store would keep as NULL).
        const QString t = text_.isEmpty() ? QStringLiteral("") : text_.trimmed();
        // The closing element is still on the path and still counted here, so its parent is the
        // last entry but one. The pop must therefore stay at the end of this method.
        const bool inPlacemark = open_.placemark > 0;
        const QString parent = path_.size() >= 2 ? path_.at(path_.size() - 2) : QString();
        if (element == u"name") {
            // Only a direct child counts: a name deeper inside a placemark does not rename it, and
            // a folder's name does not become the document's.
            if (inPlacemark && parent == u"Placemark")
                name_ = t;
            else if (!inPlacemark && parent == u"Document")
                documentName = t;
        } else if (element == u"value") {
            if (dataName_)
                data_.insert(*dataName_, t);
        } else if (element == u"description") {
            if (inPlacemark)
                desc_ = t;
        } else if (element == u"coordinates") {
            std::vector<GeoPoint> list = coordinateList(t);
            // Coordinates outside both a Point and a LineString, such as a polygon's ring, are
            // dropped. When a placemark holds several geometries of one kind, the last one read
            // stands.
            if (open_.point > 0) {
                if (list.empty())
                    point_.reset();
                else
                    point_ = list.front();
            } else if (open_.lineString > 0) {
                line_ = std::move(list);
            }
        } else if (element == u"Placemark") {
            finishPlacemark();
        }
        if (!path_.isEmpty()) {
            // Uses the name stored by start, so each count returns to what it was before the
            // element opened.
            countOpen(path_.last(), -1);
            path_.removeLast();
        }
        text_.clear();
    }

private:
    // How many elements of each name that matters are open, so that no end walks the path.
    struct OpenCounts {
        int placemark = 0;
        int point = 0;
        int lineString = 0;
    };

    void countOpen(const QString& element, int step)
    {
        if (element == u"Placemark")
            open_.placemark += step;
        else if (element == u"Point")
            open_.point += step;
        else if (element == u"LineString")
            open_.lineString += step;
    }

    // Makes at most one record from the gathered values. A point takes precedence: a placemark
    // with both a point and a line becomes a pole, and its line is not kept. A line of fewer than
    // two points gives nothing.
    void finishPlacemark()
    {
        if (!point_) {
            if (line_ && line_->size() >= 2) {
                RunRecord run;
                // The default number follows the runs kept so far, so an unnamed line after two
                // runs is "Wire run 3". A name element that is present but empty is kept as an
                // empty name.
                run.name = name_ ? *name_ : QStringLiteral("Wire run %1").arg(runs.size() + 1);
                run.path = *line_;
                if (data_.contains(QStringLiteral("gaugeAWG")))
                    run.gaugeAWG = parseDecimalInteger(data_.value(QStringLiteral("gaugeAWG")));
                run.data = data_;
                runs.push_back(std::move(run));
            }
            return;
        }
        PoleRecord pole;
        pole.label = name_ ? *name_ : QStringLiteral("Pole %1").arg(poles.size() + 1);
        pole.point = *point_;
        if (data_.contains(QStringLiteral("heightFt")))
            pole.heightFt = finiteNumber(data_.value(QStringLiteral("heightFt")));
        if (data_.contains(QStringLiteral("horns")))
            pole.horns = decodeHornRecords(data_.value(QStringLiteral("horns")));
        pole.description = desc_;
        pole.data = data_;
        poles.push_back(std::move(pole));
    }

    QStringList path_;
    OpenCounts open_;
    QString text_;
    std::optional<QString> name_;
    std::optional<QString> desc_;
    QMap<QString, QString> data_;
    std::optional<QString> dataName_;
    std::optional<GeoPoint> point_;
    std::optional<std::vector<GeoPoint>> line_;
};

} // namespace

// All or nothing: one bad entry empties the whole list, so a caller cannot tell an unreadable
// value from an empty array.
std::vector<HornRecord> decodeHornRecords(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The parser gets a view into `bytes`, which must therefore stay alive through this call.
    auto parsed = json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!parsed || !parsed->is_array() || !json::allNumbersFinite(*parsed))
        return {};
    std::vector<HornRecord> out;
    for (const Json& o : *parsed) {
        if (!o.is_object())
            return {};
        auto label = json::requireString(o, "label");
        auto zone = json::optionalString(o, "zoneLabel");
        auto aim = json::requireDouble(o, "aimDeg");
        auto tilt = json::requireDouble(o, "tiltDeg");
        auto tap = json::requireDouble(o, "tapW");
        auto on = json::requireBool(o, "isOn");
        // A tap is a power: a negative one is unreadable, as in an aim line's data.
        if (!label || !zone || !aim || !tilt || !tap || !on || *tap < 0)
            return {};
        HornRecord h;
        h.label = QString::fromStdString(*label);
        // Two layers: a failed outer value has already refused the list above, while an empty
        // inner one means the horn has no zone.
        if (*zone)
            h.zoneLabel = QString::fromStdString(**zone);
        h.aimDeg = *aim;
        h.tiltDeg = *tilt;
        h.tapW = *tap;
        h.isOn = *on;
        out.push_back(std::move(h));
    }
    return out;
}

std::expected<ParseResult, KmlError> parse(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    Reader reader;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // Checked before the element is pushed, so 1000 may be open at once and the 1001st is
            // refused. Every element counts, not only folders.
            if (reader.depth() >= kMaxDepth)
                return std::unexpected(KmlError{QStringLiteral("Its folders are nested more than %1 levels deep "
                                                               "(line %2).")
                                                    .arg(kMaxDepth)
                                                    .arg(xml.lineNumber())});
            reader.start(xml.qualifiedName().toString(), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            reader.end(xml.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            reader.characters(xml.text());
            break;
        // Comments, processing instructions and the like carry nothing needed here. An invalid
        // token also lands here; it ends the loop and is reported below.
        default:
            break;
        }
    }
    // Must come before the result is built, since the reader may already hold records from the
    // part before the fault.
    if (xml.hasError()) {
        if (xml.errorString().isEmpty())
            return std::unexpected(
                KmlError{QStringLiteral("The file couldn't be opened because it isn't in the correct format.")});
        return std::unexpected(KmlError{QStringLiteral("%1 (line %2, column %3)")
                                            .arg(xml.errorString())
                                            .arg(xml.lineNumber())
                                            .arg(xml.columnNumber())});
    }
    ParseResult result;
    result.documentName = reader.documentName ? *reader.documentName : QStringLiteral("Imported layout");
    result.poles = std::move(reader.poles);
    result.runs = std::move(reader.runs);
    return result;
}

QString readFailureText(const KmlError& error)
{
    return QStringLiteral("That KML file couldn't be read: ") + error.description;
}

} // namespace orvane::CoverageKML
