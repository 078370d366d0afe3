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
#include <memory>
#include <optional>
#include <string_view>

class QSqlDatabase;
class QSqlQuery;
struct sqlite3_stmt;

namespace orvane::sql {

QString quoted(std::string_view identifier);
QVariant toColumn(const AttributeValue& value, AttributeType type);
// `isNull` as the driver reports the column.
AttributeValue fromColumn(const QVariant& column, bool isNull, AttributeType type);

// A selection read through the SQLite library itself, so that a row's columns become values
// without passing through QVariant and UTF-16 text. Main thread of the connection only; the
// connection must outlive the selection.
class NativeSelection {
public:
    // Absent when the connection is not a SQLite one (callers then read through QSqlQuery);
    // an error when the statement cannot be prepared or a value cannot be bound. `binds` are
    // values made by toColumn().
    static std::expected<std::optional<NativeSelection>, StoreError>
    prepare(QSqlDatabase& db, const QString& statement, const QVariantList& binds, std::string_view context);

    NativeSelection(NativeSelection&&) noexcept;
    NativeSelection& operator=(NativeSelection&&) noexcept;
    ~NativeSelection();

    // Steps to the next row: false at the end or on an error (then error() says which).
    bool next();
    const std::optional<StoreError>& error() const { return error_; }
    std::int64_t integer(int column) const;
    AttributeValue value(int column, AttributeType type) const;

    // The column in the form this store writes the type in, into `out`. `out` stays as it was
    // when the column is NULL or in any other form (which value() then reads). One look at
    // the column's type serves both questions: they are asked of every column of every row.
    enum class Read { done, null, otherForm };
    Read read(int column, QUuid& out) const;
    Read read(int column, std::string& out) const;
    Read read(int column, std::int64_t& out) const;
    Read read(int column, double& out) const;
    Read read(int column, bool& out) const;
    Read read(int column, TimePoint& out) const;
    Read read(int column, QByteArray& out) const;

private:
    NativeSelection(sqlite3_stmt* statement, std::string context);
    sqlite3_stmt* statement_ = nullptr;
    std::string context_;
    std::optional<StoreError> error_;
};

// The member gets what assigning value(column, its type) would give it, without the value in
// between for the plain kinds in their usual forms.
template <typename M> void readColumn(M& member, const NativeSelection& selection, int column)
{
    using Inner = typename IsOptional<M>::Inner;
    if constexpr (requires(Inner & inner) { selection.read(column, inner); }) {
        using Read = NativeSelection::Read;
        if constexpr (IsOptional<M>::value) {
            Inner inner{};
            switch (selection.read(column, inner)) {
            case Read::done:
                member = std::move(inner);
                return;
            case Read::null:
                member.reset();
                return;
            case Read::otherForm:
                break;
            }
        } else if (selection.read(column, member) != Read::otherForm) {
            return; // read, or NULL: a member that cannot be absent keeps its value
        }
    }
    assignAttributeValue(member, selection.value(column, AttributeTypeOf<Inner>::value));
}

QString columnDefinition(const AttributeDescription& attribute);
QString createTable(const EntityShape& shape);
QString addColumn(const std::string& entity, const AttributeDescription& attribute);

StoreError errorOf(const QSqlQuery& query, std::string_view context);

// Runs one statement that binds nothing (schema changes, pragmas).
std::expected<void, StoreError> exec(QSqlDatabase& db, const QString& statement, std::string_view context);

} // namespace orvane::sql
