/*
 * Turns attribute values into SQLite column values and back, builds table and column statements
 * from schema descriptions, and reads rows straight through the SQLite C library. Values go out
 * through toColumn(), and for a native selection bindAll() then binds them. Rows come back either
 * through fromColumn() on a QVariant or through NativeSelection, whose value() hands the forms it
 * does not decode itself to fromColumn(). The blob and JSON list helpers serve both readers, so a
 * change to a stored form touches toColumn() and both ways of reading. A selection is prepared
 * first, and its columns may be read only after next() has returned true.
 */
#include "Orvane/model/store/StoreSql.h"

#include "Orvane/base/Json.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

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

// UUIDs go in as text and integers as JSON numbers, so {1, 2} is stored as [1,2]. An empty list is
// stored as [], which keeps it apart from NULL.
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

// Writes 8 bytes per value, lowest byte first. The bytes are taken by shifting, so the result does
// not depend on the machine's byte order: 1.0 has the bits 0x3FF0000000000000 and becomes 00 00 00
// 00 00 00 F0 3F.
QByteArray doublesBlob(const std::vector<double>& values)
{
    QByteArray out;
    out.resize(qsizetype(values.size() * 8));
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits;
        // Copying the bit pattern, not converting the number, keeps NaN, infinities and the sign
        // of zero exact.
        std::memcpy(&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b)
            out[qsizetype(i * 8 + std::size_t(b))] = char((bits >> (8 * b)) & 0xff);
    }
    return out;
}

// The reverse of doublesBlob(). Only whole groups of 8 bytes count: a blob of 20 bytes gives two
// values and its last 4 bytes are ignored.
std::vector<double> blobDoubles(std::string_view blob)
{
    std::vector<double> out;
    out.reserve(blob.size() / 8);
    for (std::size_t i = 0; i + 8 <= blob.size(); i += 8) {
        std::uint64_t bits = 0;
        // Where char is signed, a byte of 0x80 or more would widen to a negative number and set
        // all the higher bits; the cast to unsigned char prevents that.
        for (std::size_t b = 0; b < 8; ++b)
            bits |= std::uint64_t(static_cast<unsigned char>(blob[i + b])) << (8 * b);
        double d;
        std::memcpy(&d, &bits, 8);
        out.push_back(d);
    }
    return out;
}

std::vector<double> blobDoubles(const QByteArray& blob)
{
    return blobDoubles(std::string_view(blob.constData(), std::size_t(blob.size())));
}

// Lenient by element: one that is no integer or no UUID is dropped and the rest are kept in order.
// Text that does not parse, or is not an array, gives an empty list and not an absent value. Every
// type other than integerList is read as a list of UUIDs.
AttributeValue listFromJson(std::string_view text, AttributeType type)
{
    const auto parsed = json::parse(text);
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

// The value of each hex digit, -1 for any other byte.
constexpr std::array<std::int8_t, 256> kHexDigit = [] {
    std::array<std::int8_t, 256> digits{};
    // The array starts as zeros, and 0 is a real digit value, so the -1 has to be written before
    // the digits are filled in.
    digits.fill(-1);
    for (int c = 0; c < 10; ++c)
        digits[std::size_t('0' + c)] = std::int8_t(c);
    for (int c = 0; c < 6; ++c) {
        digits[std::size_t('a' + c)] = std::int8_t(10 + c);
        digits[std::size_t('A' + c)] = std::int8_t(10 + c);
    }
    return digits;
}();

// The stored form of an id, 36 characters of hex digits and dashes, read without the general
// parser: every row holds one or more. Nothing for any other text, as json::parseUuid.
std::optional<QUuid> storedUuid(std::string_view text)
{
    // The length is tested first because everything below indexes fixed positions, up to text[35].
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    // Where each byte's two digits start.
    constexpr std::array<std::uint8_t, 16> kPairAt{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    std::uint8_t bytes[16];
    int any = 0; // negative once a character is no hex digit
    for (std::size_t b = 0; b < 16; ++b) {
        const int high = kHexDigit[static_cast<unsigned char>(text[kPairAt[b]])];
        const int low = kHexDigit[static_cast<unsigned char>(text[kPairAt[b] + 1])];
        // A -1 from either digit makes `any` negative, and OR never clears the sign bit again, so
        // one test after the loop covers all 32 digits.
        any |= high | low;
        // The digits '4' and 'F' give 4 << 4 | 15 = 0x4F. A byte made from a -1 is meaningless,
        // but the test after the loop keeps it from being used.
        bytes[b] = std::uint8_t(high << 4 | low);
    }
    if (any < 0)
        return std::nullopt;
    // The bytes stand in the order of the text, which is the order fromRfc4122() expects.
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

// The view borrows SQLite's own memory. It ends when the statement steps, is reset or is
// finalized, so callers must copy or decode it before the next row. A zero-length blob has a null
// pointer and comes out as an empty view.
std::string_view bytesOf(sqlite3_stmt* statement, int column)
{
    // The pointer is fetched before the size, so that the size belongs to the form just fetched.
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return data ? std::string_view(static_cast<const char*>(data), std::size_t(size)) : std::string_view();
}

// The column as the Qt SQLite driver would hand it over.
QVariant variantOf(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        // Fetched as UTF-8 first; sqlite3_column_bytes() then counts the bytes of that same form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_BLOB: {
        const std::string_view bytes = bytesOf(statement, column);
        // This copies the bytes, so the variant stays usable after the statement has moved on.
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    default:
        return QVariant();
    }
}

// Binds the values in order and stops at the first failure, returning SQLite's text for its code;
// nothing returned means that all were bound.
std::optional<std::string> bindAll(sqlite3_stmt* statement, const QVariantList& binds)
{
    for (int i = 0; i < int(binds.size()); ++i) {
        const QVariant& v = binds[i];
        // SQLite numbers parameters from 1, the list from 0.
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(statement, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(statement, at, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(statement, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                // Binding a null pointer would store NULL, so an empty array is bound as a blob of
                // length zero. SQLITE_TRANSIENT makes SQLite take its own copy, which is needed
                // because `bytes` is gone before the statement runs.
                rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(statement, at, 0)
                                     : sqlite3_bind_blob64(statement, at, bytes.constData(),
                                                           sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            // Strings come here, as does any type not named above, in its text form.
            default: {
                const QByteArray text = v.toString().toUtf8();
                // A null pointer would bind NULL here too, so "" stands in for it. The copy is
                // needed for the same reason as with blobs.
                rc = sqlite3_bind_text64(statement, at, text.isNull() ? "" : text.constData(),
                                         sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            return std::string(sqlite3_errstr(rc));
    }
    return std::nullopt;
}

// In these tables the declared type is a preference and not a strict limit. A REAL column
// therefore still holds the 8-byte blobs that toColumn() makes for NaN and -0.0.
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
    // Going through toColumn() gives a default the same stored form as a bound value, so the
    // readers need no special case for rows filled by DEFAULT.
    const QVariant v = toColumn(value, type);
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits bring back the same finite double: 0.1 is written as
        // 0.10000000000000001. A whole number such as 1.0 is written as 1, which the REAL column
        // turns back into a float.
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        // A blob literal is pairs of hex digits, so the 8 bytes of -0.0 become
        // X'0000000000000080'.
        return QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QStringLiteral("'");
    default: {
        QString text = v.toString();
        // A quote inside a text literal is doubled, so it's becomes 'it''s'.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    }
}

} // namespace

QString quoted(std::string_view identifier)
{
    QString id = QString::fromUtf8(identifier.data(), qsizetype(identifier.size()));
    // A double quote inside the name is doubled, or it would end the identifier early: a"b becomes
    // "a""b".
    id.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + id + QLatin1Char('"');
}

// The value has to hold the alternative that belongs to `type`; nothing is converted between
// kinds. On a mismatch the switch falls through to the invalid QVariant at the end, which is bound
// as NULL just like an absent value.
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
        // A signed 64-bit count of nanoseconds reaches about 292 years either side of 1970, so
        // dates must lie in that range. One second after the epoch is stored as 1000000000.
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
        // An empty list has no bytes; nonNull() keeps it an empty blob, since NULL would read back
        // as absent.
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

// NULL is settled before the type is looked at. After that the kinds differ on bad content: text
// that is no UUID comes out absent, while an unreadable list comes out empty.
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
        // A blob in a real column is the form toColumn() gives NaN and -0.0. One shorter than 8
        // bytes holds no value and reads as 0.0.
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
        // The column was not NULL, so an empty blob must come out as present and empty.
        return nonNull(bytes);
    }
    case AttributeType::realList:
        return blobDoubles(column.toByteArray());
    case AttributeType::integerList:
    case AttributeType::uuidList:
        return listFromJson(column.toString().toStdString(), type);
    }
    return std::monostate{};
}

// ---- native selection ----------------------------------------------------------------------------

std::expected<std::optional<NativeSelection>, StoreError> NativeSelection::prepare(QSqlDatabase& db,
                                                                                   const QString& statement,
                                                                                   const QVariantList& binds,
                                                                                   std::string_view context)
{
    // The driver hands out its connection inside a QVariant. The type name is checked because the
    // cast below is valid only for a sqlite3*; with any other driver the result is an empty
    // optional and not an error.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return std::optional<NativeSelection>();
    // The variant holds the pointer itself, so constData() is the address of that pointer. The
    // connection still belongs to the Qt driver and is not closed here.
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection)
        return std::optional<NativeSelection>();
    const QByteArray text = statement.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &prepared, nullptr) != SQLITE_OK) {
        // After a failed prepare the statement is null, and finalizing null does nothing, so the
        // connection still holds the message read on the next line.
        sqlite3_finalize(prepared);
        return std::unexpected(StoreError{std::string(context) + ": " + sqlite3_errmsg(connection)});
    }
    // The selection owns the statement from here on, before any value is bound, so a failed bind
    // finalizes it on the way out.
    NativeSelection selection(prepared, std::string(context));
    if (auto failure = bindAll(prepared, binds))
        return std::unexpected(StoreError{std::string(context) + ": " + *failure});
    return std::optional<NativeSelection>(std::move(selection));
}

NativeSelection::NativeSelection(sqlite3_stmt* statement, std::string context)
    : statement_(statement), context_(std::move(context))
{
}

// The source is left with a null statement. That way only one object finalizes it, and next() on
// the source returns false.
NativeSelection::NativeSelection(NativeSelection&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      context_(std::move(other.context_)),
      error_(std::move(other.error_))
{
}

NativeSelection& NativeSelection::operator=(NativeSelection&& other) noexcept
{
    // On self-assignment the finalize below would destroy the very statement that is then kept.
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
        context_ = std::move(other.context_);
        error_ = std::move(other.error_);
    }
    return *this;
}

NativeSelection::~NativeSelection()
{
    sqlite3_finalize(statement_);
}

bool NativeSelection::next()
{
    // An error sticks: no further step is tried after one. The end of the rows is not remembered,
    // and stepping a finished statement starts it over, so callers must stop at the first false.
    if (!statement_ || error_)
        return false;
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    // The message belongs to the connection and a later call on it may replace it, so it is copied
    // at once.
    if (rc != SQLITE_DONE)
        error_ = StoreError{context_ + ": " + sqlite3_errmsg(sqlite3_db_handle(statement_))};
    return false;
}

// Reads without looking at the column's type: SQLite gives 0 for NULL and converts text or floats.
// Use value() or read() where NULL has to be told apart from 0.
std::int64_t NativeSelection::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

// Decodes the usual form of each type directly from SQLite's memory. Columns count from 0, unlike
// bound parameters.
AttributeValue NativeSelection::value(int column, AttributeType type) const
{
    // The type is asked before any fetch, because SQLite leaves it undefined once a fetch has
    // converted the value.
    const int kind = sqlite3_column_type(statement_, column);
    if (kind == SQLITE_NULL)
        return std::monostate{};
    // The columns in the forms this store writes them; any other form goes the way a QVariant
    // from the Qt driver goes, so both readers agree.
    switch (type) {
    case AttributeType::uuid:
        if (kind == SQLITE_TEXT) {
            const auto id = storedUuid(bytesOf(statement_, column));
            if (id)
                return *id;
            return std::monostate{};
        }
        break;
    case AttributeType::text:
        if (kind == SQLITE_TEXT)
            return std::string(bytesOf(statement_, column));
        break;
    case AttributeType::integer:
        if (kind == SQLITE_INTEGER)
            return std::int64_t(sqlite3_column_int64(statement_, column));
        break;
    case AttributeType::real:
        if (kind == SQLITE_FLOAT)
            return sqlite3_column_double(statement_, column);
        // NaN and -0.0 arrive here, decoded as in fromColumn().
        if (kind == SQLITE_BLOB) {
            const auto bits = blobDoubles(bytesOf(statement_, column));
            return bits.empty() ? 0.0 : bits.front();
        }
        break;
    case AttributeType::boolean:
        if (kind == SQLITE_INTEGER)
            return sqlite3_column_int64(statement_, column) != 0;
        break;
    case AttributeType::date:
        if (kind == SQLITE_INTEGER)
            return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
                std::chrono::nanoseconds(sqlite3_column_int64(statement_, column))));
        break;
    case AttributeType::data:
        if (kind == SQLITE_BLOB) {
            const std::string_view bytes = bytesOf(statement_, column);
            // The view of an empty blob has a null pointer; "" makes the result empty and not
            // null.
            return QByteArray(bytes.empty() ? "" : bytes.data(), qsizetype(bytes.size()));
        }
        break;
    case AttributeType::realList:
        if (kind == SQLITE_BLOB)
            return blobDoubles(bytesOf(statement_, column));
        break;
    case AttributeType::integerList:
    case AttributeType::uuidList:
        if (kind == SQLITE_TEXT)
            return listFromJson(bytesOf(statement_, column), type);
        break;
    }
    // NULL has already returned above, hence the false. An integer 5 in a real attribute, for
    // example, passes through here and comes out as 5.0.
    return fromColumn(variantOf(statement_, column), false, type);
}

namespace {

// The one look at a column's type a read needs.
NativeSelection::Read formOf(sqlite3_stmt* statement, int column, int expected)
{
    // Here `done` means only that the column has the expected type; the caller still has to fetch
    // the value.
    const int kind = sqlite3_column_type(statement, column);
    if (kind == expected)
        return NativeSelection::Read::done;
    return kind == SQLITE_NULL ? NativeSelection::Read::null : NativeSelection::Read::otherForm;
}

} // namespace

NativeSelection::Read NativeSelection::read(int column, QUuid& out) const
{
    if (const Read form = formOf(statement_, column, SQLITE_TEXT); form != Read::done)
        return form;
    const auto id = storedUuid(bytesOf(statement_, column));
    // Text that is no stored id is reported as another form, with `out` untouched. readColumn()
    // then asks value(), which gives an absent value for it.
    if (!id)
        return Read::otherForm;
    out = *id;
    return Read::done;
}

NativeSelection::Read NativeSelection::read(int column, std::string& out) const
{
    if (const Read form = formOf(statement_, column, SQLITE_TEXT); form != Read::done)
        return form;
    // Assigning copies the text out of SQLite's memory and can reuse the space `out` already has.
    out.assign(bytesOf(statement_, column));
    return Read::done;
}

NativeSelection::Read NativeSelection::read(int column, std::int64_t& out) const
{
    if (const Read form = formOf(statement_, column, SQLITE_INTEGER); form != Read::done)
        return form;
    out = sqlite3_column_int64(statement_, column);
    return Read::done;
}

NativeSelection::Read NativeSelection::read(int column, double& out) const
{
    // NaN and -0.0 are stored as blobs, so they come back as otherForm and are left to value().
    if (const Read form = formOf(statement_, column, SQLITE_FLOAT); form != Read::done)
        return form;
    out = sqlite3_column_double(statement_, column);
    return Read::done;
}

NativeSelection::Read NativeSelection::read(int column, bool& out) const
{
    if (const Read form = formOf(statement_, column, SQLITE_INTEGER); form != Read::done)
        return form;
    out = sqlite3_column_int64(statement_, column) != 0;
    return Read::done;
}

NativeSelection::Read NativeSelection::read(int column, TimePoint& out) const
{
    if (const Read form = formOf(statement_, column, SQLITE_INTEGER); form != Read::done)
        return form;
    // The stored count is in nanoseconds whatever unit TimePoint uses, so it is converted and not
    // taken as ticks.
    out = TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::nanoseconds(sqlite3_column_int64(statement_, column))));
    return Read::done;
}

NativeSelection::Read NativeSelection::read(int column, QByteArray& out) const
{
    if (const Read form = formOf(statement_, column, SQLITE_BLOB); form != Read::done)
        return form;
    const std::string_view bytes = bytesOf(statement_, column);
    out = QByteArray(bytes.empty() ? "" : bytes.data(), qsizetype(bytes.size()));
    return Read::done;
}

// Shared by createTable() and addColumn(), so a column has the same definition either way. A
// required integer named count with initial value 0 gives "count" INTEGER NOT NULL DEFAULT 0.
QString columnDefinition(const AttributeDescription& attribute)
{
    QString def = sql::quoted(attribute.name) + QLatin1Char(' ') + sqlType(attribute.type);
    if (!attribute.optional)
        def += QStringLiteral(" NOT NULL");
    if (attribute.unique)
        def += QStringLiteral(" UNIQUE");
    // Without a DEFAULT clause SQLite uses NULL, so an absent initial value needs no clause.
    if (attribute.initialValue && !isAbsent(*attribute.initialValue))
        def += QStringLiteral(" DEFAULT ") + literal(*attribute.initialValue, attribute.type);
    return def;
}

// Columns follow the order of shape.attributes, and there must be at least one, since SQLite
// rejects an empty column list. No primary key is declared, so rows are identified by SQLite's
// implicit rowid.
QString createTable(const EntityShape& shape)
{
    QStringList columns;
    for (const auto& a : shape.attributes)
        columns << columnDefinition(a);
    return QStringLiteral("CREATE TABLE ") + sql::quoted(shape.name) + QStringLiteral(" (") +
        columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Existing rows take the column's default. SQLite therefore refuses a NOT NULL column without a
// non-NULL default on a table that has rows, and it refuses to add a UNIQUE column at all.
QString addColumn(const std::string& entity, const AttributeDescription& attribute)
{
    return QStringLiteral("ALTER TABLE ") + sql::quoted(entity) + QStringLiteral(" ADD COLUMN ") +
        columnDefinition(attribute);
}

// Call it before the query is used again, because lastError() tells only of the latest action.
StoreError errorOf(const QSqlQuery& query, std::string_view context)
{
    return StoreError{std::string(context) + ": " + query.lastError().text().toStdString()};
}

std::expected<void, StoreError> exec(QSqlDatabase& db, const QString& statement, std::string_view context)
{
    QSqlQuery q(db);
    // Compiles and runs the text in one call, so a syntax error and a failure while running are
    // both reported here. Any rows are dropped with the query.
    if (!q.exec(statement))
        return std::unexpected(errorOf(q, context));
    return {};
}

} // namespace orvane::sql
