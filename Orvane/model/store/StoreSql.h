#pragma once
// How attribute values are kept in SQLite columns, and the few statement texts built from
// schema descriptions. Identifiers come only from our own schema descriptions and are always
// quoted; values are always bound, never spliced into the text.
//
// Column forms: UUID as its 36-character upper-case text; text as TEXT; Int and Bool as
// INTEGER; Double as REAL (NaN and -0.0, which SQLite
// cannot keep as REAL, as their 8 little-endian bytes); Date as INTEGER nanoseconds since 1970-01-01 UTC (exact); Data
// as BLOB; a list of Int or of UUID as a compact JSON array in TEXT; a list of Double as a BLOB of little-endian 64-bit
// floats (exact, non-finite values included). Absent is NULL.

#include "Orvane/model/store/Schema.h"
#include "Orvane/model/store/StoreError.h"

#include <QString>
#include <QVariant>

#include <expected>
#include <string_view>

class QSqlDatabase;
class QSqlQuery;

namespace orvane::sql {

QString quoted(std::string_view identifier);
QVariant toColumn(const AttributeValue& value, AttributeType type);
// `isNull` as the driver reports the column.
AttributeValue fromColumn(const QVariant& column, bool isNull, AttributeType type);

QString columnDefinition(const AttributeDescription& attribute);
QString createTable(const EntityShape& shape);
QString addColumn(const std::string& entity, const AttributeDescription& attribute);

StoreError errorOf(const QSqlQuery& query, std::string_view context);

// Runs one statement that binds nothing (schema changes, pragmas).
std::expected<void, StoreError> exec(QSqlDatabase& db, const QString& statement, std::string_view context);

} // namespace orvane::sql
