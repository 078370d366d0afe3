#include "Orvane/model/store/StoreSql.h"

#include "Orvane/base/Json.h"

#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <cmath>
#include <cstring>

namespace orvane::sql {
namespace {

// Qt binds a null QString or QByteArray as SQL NULL; a stored empty value must stay empty.
QString nonNull(QString s)
{
    if (s.isNull())
        return QStringLiteral("");
    return s;
}

QByteArray nonNull(QByteArray b)
{
    if (b.isNull())
        return QByteArray("", 0);
    return b;
}

template <typename T> QString jsonArray(const std::vector<T>& values)
{
    Json array = Json::array();
    for (const auto& v : values) {
        if constexpr (std::is_same_v<T, QUuid>)
            array.push_back(json::uuidText(v));
        else
            array.push_back(v);
    }
    return QString::fromStdString(array.dump());
}

QByteArray doublesBlob(const std::vector<double>& values)
{
    QByteArray out;
    out.resize(qsizetype(values.size() * 8));
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b)
            out[qsizetype(i * 8 + std::size_t(b))] = char((bits >> (8 * b)) & 0xff);
    }
    return out;
}

std::vector<double> blobDoubles(const QByteArray& blob)
{
    std::vector<double> out;
    for (qsizetype i = 0; i + 8 <= blob.size(); i += 8) {
        std::uint64_t bits = 0;
        for (int b = 0; b < 8; ++b)
            bits |= std::uint64_t(static_cast<unsigned char>(blob[i + b])) << (8 * b);
        double d;
        std::memcpy(&d, &bits, 8);
        out.push_back(d);
    }
    return out;
}

QString sqlType(AttributeType type)
{
    switch (type) {
    case AttributeType::uuid:
    case AttributeType::text:
    case AttributeType::integerList:
    case AttributeType::uuidList:
        return QStringLiteral("TEXT");
    case AttributeType::integer:
    case AttributeType::boolean:
    case AttributeType::date:
        return QStringLiteral("INTEGER");
    case AttributeType::real:
        return QStringLiteral("REAL");
    case AttributeType::data:
    case AttributeType::realList:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

// A literal for DEFAULT, from the schema's own initial values (never from outside).
QString literal(const AttributeValue& value, AttributeType type)
{
    const QVariant v = toColumn(value, type);
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QStringLiteral("'");
    default: {
        QString text = v.toString();
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    }
}

} // namespace

QString quoted(std::string_view identifier)
{
    QString id = QString::fromUtf8(identifier.data(), qsizetype(identifier.size()));
    id.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + id + QLatin1Char('"');
}

QVariant toColumn(const AttributeValue& value, AttributeType type)
{
    if (isAbsent(value))
        return QVariant();
    switch (type) {
    case AttributeType::uuid:
        if (const auto* u = std::get_if<QUuid>(&value))
            return QString::fromStdString(json::uuidText(*u));
        break;
    case AttributeType::text:
        if (const auto* s = std::get_if<std::string>(&value))
            return nonNull(QString::fromStdString(*s));
        break;
    case AttributeType::integer:
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return qlonglong(*i);
        break;
    case AttributeType::real:
        if (const auto* d = std::get_if<double>(&value)) {
            // SQLite turns NaN into NULL and -0.0 into 0; those two go as their 8 bytes.
            if (std::isnan(*d) || (*d == 0 && std::signbit(*d)))
                return doublesBlob({*d});
            return *d;
        }
        break;
    case AttributeType::boolean:
        if (const auto* b = std::get_if<bool>(&value))
            return qlonglong(*b ? 1 : 0);
        break;
    case AttributeType::date:
        if (const auto* t = std::get_if<TimePoint>(&value))
            return qlonglong(std::chrono::duration_cast<std::chrono::nanoseconds>(t->time_since_epoch()).count());
        break;
    case AttributeType::data:
        if (const auto* b = std::get_if<QByteArray>(&value))
            return nonNull(*b);
        break;
    case AttributeType::integerList:
        if (const auto* l = std::get_if<std::vector<std::int64_t>>(&value))
            return jsonArray(*l);
        break;
    case AttributeType::realList:
        if (const auto* l = std::get_if<std::vector<double>>(&value))
            return nonNull(doublesBlob(*l));
        break;
    case AttributeType::uuidList:
        if (const auto* l = std::get_if<std::vector<QUuid>>(&value))
            return jsonArray(*l);
        break;
    }
    return QVariant();
}

AttributeValue fromColumn(const QVariant& column, bool isNull, AttributeType type)
{
    if (isNull)
        return std::monostate{};
    switch (type) {
    case AttributeType::uuid: {
        const auto id = json::parseUuid(column.toString().toStdString());
        if (id)
            return *id;
        return std::monostate{};
    }
    case AttributeType::text:
        return column.toString().toStdString();
    case AttributeType::integer:
        return std::int64_t(column.toLongLong());
    case AttributeType::real:
        if (column.typeId() == QMetaType::QByteArray) {
            const auto bits = blobDoubles(column.toByteArray());
            return bits.empty() ? 0.0 : bits.front();
        }
        return column.toDouble();
    case AttributeType::boolean:
        return column.toLongLong() != 0;
    case AttributeType::date:
        return TimePoint(
            std::chrono::duration_cast<TimePoint::duration>(std::chrono::nanoseconds(column.toLongLong())));
    case AttributeType::data: {
        QByteArray bytes = column.toByteArray();
        return nonNull(bytes);
    }
    case AttributeType::realList:
        return blobDoubles(column.toByteArray());
    case AttributeType::integerList:
    case AttributeType::uuidList: {
        const auto parsed = json::parse(column.toString().toStdString());
        if (type == AttributeType::integerList) {
            std::vector<std::int64_t> out;
            if (parsed && parsed->is_array())
                for (const auto& v : *parsed)
                    if (auto i = json::asInt(v, "element"))
                        out.push_back(*i);
            return out;
        }
        std::vector<QUuid> out;
        if (parsed && parsed->is_array())
            for (const auto& v : *parsed)
                if (v.is_string())
                    if (auto id = json::parseUuid(v.get<std::string>()))
                        out.push_back(*id);
        return out;
    }
    }
    return std::monostate{};
}

QString columnDefinition(const AttributeDescription& attribute)
{
    QString def = sql::quoted(attribute.name) + QLatin1Char(' ') + sqlType(attribute.type);
    if (!attribute.optional)
        def += QStringLiteral(" NOT NULL");
    if (attribute.unique)
        def += QStringLiteral(" UNIQUE");
    if (attribute.initialValue && !isAbsent(*attribute.initialValue))
        def += QStringLiteral(" DEFAULT ") + literal(*attribute.initialValue, attribute.type);
    return def;
}

QString createTable(const EntityShape& shape)
{
    QStringList columns;
    for (const auto& a : shape.attributes)
        columns << columnDefinition(a);
    return QStringLiteral("CREATE TABLE ") + sql::quoted(shape.name) + QStringLiteral(" (") +
        columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString addColumn(const std::string& entity, const AttributeDescription& attribute)
{
    return QStringLiteral("ALTER TABLE ") + sql::quoted(entity) + QStringLiteral(" ADD COLUMN ") +
        columnDefinition(attribute);
}

StoreError errorOf(const QSqlQuery& query, std::string_view context)
{
    return StoreError{std::string(context) + ": " + query.lastError().text().toStdString()};
}

std::expected<void, StoreError> exec(QSqlDatabase& db, const QString& statement, std::string_view context)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        return std::unexpected(errorOf(q, context));
    return {};
}

} // namespace orvane::sql
