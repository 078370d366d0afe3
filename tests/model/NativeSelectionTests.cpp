// The store's own SQLite reader gives every attribute type the value the Qt driver's reading
// gives, for the forms the store writes and for values stored in any other form, both as values
// and read straight into struct members.

#include "StoreTestSupport.h"

#include "Orvane/model/store/StoreSql.h"

#include <cmath>

namespace orvane {
namespace {

using testing::RawDatabase;
using testing::TempFolder;

// NaN never equals itself; the bits of two doubles do.
bool sameValue(const AttributeValue& a, const AttributeValue& b)
{
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    if (x && y)
        return std::memcmp(x, y, sizeof(double)) == 0;
    return a == b;
}

// Reads column 1 of the current row into a member holding `initial`, plain and optional, and
// compares with the member given the Qt driver's value for it.
template <typename T>
void expectReadLikeAssigning(const sql::NativeSelection& native, const QSqlQuery& q, int row, const T& initial)
{
    const AttributeValue value = sql::fromColumn(q.value(1), q.isNull(1), AttributeTypeOf<T>::value);
    T plain = initial, plainExpected = initial;
    sql::readColumn(plain, native, 1);
    assignAttributeValue(plainExpected, value);
    std::optional<T> optional = initial, optionalExpected = initial;
    sql::readColumn(optional, native, 1);
    assignAttributeValue(optionalExpected, value);
    EXPECT_TRUE(sameValue(toAttributeValue(plain), toAttributeValue(plainExpected)))
        << "row " << row << " into " << attributeTypeName(AttributeTypeOf<T>::value);
    EXPECT_TRUE(sameValue(toAttributeValue(optional), toAttributeValue(optionalExpected)))
        << "row " << row << " into an optional " << attributeTypeName(AttributeTypeOf<T>::value);
    if constexpr (std::is_same_v<T, QByteArray>) {
        EXPECT_EQ(plain.isNull(), plainExpected.isNull()) << "row " << row;
    }
}

TEST(NativeSelection, ReadsEveryColumnAsTheQtDriverDoes)
{
    TempFolder folder;
    RawDatabase raw(folder.path() / "cells.sqlite");
    // One row per stored form: NULL, integers, reals, texts (UUIDs good and bad, JSON lists, a
    // number, words, an empty one) and blobs (doubles, bytes, an empty one).
    raw.script(
        {QStringLiteral("CREATE TABLE cells (v)"),
         QStringLiteral("INSERT INTO cells VALUES (NULL), (0), (-7), (1734300000123456789), (2.5), (-0.0),"
                        "('9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D'), ('[1,-2,3]'),"
                        "('[\"9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D\"]'), ('12'), ('12.75'), ('words'),"
                        "(''), (X'000000000000F83F'), (X'00000000000000800000000000001040'), (X'01FF'),"
                        "(X''), ('caf\u00e9'),"
                        // Ids in lower case, with a letter past F, with braces and with
                        // a dash moved.
                        "('9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d'), ('9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6G'),"
                        "('{9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D}'), ('9B1DEB4D3-B7D-4BAD-9BDD-2B0D7B3DCB6D')")});
    const std::vector<AttributeType> types{AttributeType::uuid,    AttributeType::text,        AttributeType::integer,
                                           AttributeType::real,    AttributeType::boolean,     AttributeType::date,
                                           AttributeType::data,    AttributeType::integerList, AttributeType::realList,
                                           AttributeType::uuidList};
    QSqlDatabase db = raw.db();
    const QString statement = QStringLiteral("SELECT rowid, v FROM cells ORDER BY rowid");
    auto native = sql::NativeSelection::prepare(db, statement, {}, "reading cells");
    ASSERT_TRUE(native) << native.error().message;
    ASSERT_TRUE(native->has_value()) << "a SQLite connection is read natively";
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(statement));
    int rows = 0;
    while (q.next()) {
        ASSERT_TRUE((*native)->next());
        ASSERT_EQ((*native)->integer(0), q.value(0).toLongLong());
        for (AttributeType type : types) {
            const AttributeValue expected = sql::fromColumn(q.value(1), q.isNull(1), type);
            EXPECT_TRUE(sameValue((*native)->value(1, type), expected))
                << "row " << rows << " as " << attributeTypeName(type);
        }
        // A row read straight into members leaves each member as assigning the value would.
        expectReadLikeAssigning(**native, q, rows, QUuid::createUuid());
        expectReadLikeAssigning(**native, q, rows, std::string("before"));
        expectReadLikeAssigning(**native, q, rows, std::int64_t(41));
        expectReadLikeAssigning(**native, q, rows, 4.5);
        expectReadLikeAssigning(**native, q, rows, true);
        expectReadLikeAssigning(**native, q, rows, TimePoint(std::chrono::seconds(9)));
        expectReadLikeAssigning(**native, q, rows, QByteArray("before"));
        expectReadLikeAssigning(**native, q, rows, std::vector<std::int64_t>{5});
        expectReadLikeAssigning(**native, q, rows, std::vector<double>{5.5});
        expectReadLikeAssigning(**native, q, rows, std::vector<QUuid>{QUuid::createUuid()});
        ++rows;
    }
    EXPECT_EQ(rows, 22);
    EXPECT_FALSE((*native)->next());
    EXPECT_FALSE((*native)->error());
}

TEST(NativeSelection, BindsValuesAndReportsBadStatements)
{
    TempFolder folder;
    RawDatabase raw(folder.path() / "binds.sqlite");
    raw.script({QStringLiteral("CREATE TABLE t (a, b, c)"),
                QStringLiteral("INSERT INTO t VALUES ('x'' OR ''1''=''1', 3, X''), ('plain', 4, X'01')")});
    QSqlDatabase db = raw.db();
    const QVariantList binds{sql::toColumn(std::string("x' OR '1'='1"), AttributeType::text),
                             sql::toColumn(std::int64_t(3), AttributeType::integer),
                             sql::toColumn(QByteArray(), AttributeType::data)};
    auto native = sql::NativeSelection::prepare(db, QStringLiteral("SELECT a FROM t WHERE a = ? AND b = ? AND c = ?"),
                                                binds, "reading t");
    ASSERT_TRUE(native && native->has_value());
    ASSERT_TRUE((*native)->next());
    EXPECT_EQ((*native)->value(0, AttributeType::text), AttributeValue(std::string("x' OR '1'='1")));
    EXPECT_FALSE((*native)->next());

    auto bad = sql::NativeSelection::prepare(db, QStringLiteral("SELECT nothing FROM t"), {}, "reading t");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message.find("reading t: "), std::string::npos) << bad.error().message;
}

} // namespace
} // namespace orvane
