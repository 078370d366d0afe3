// Bringing an open store to the current schema version.
//
// The version that wrote a store is its SQLite user_version. A new, empty store is created at
// the current version; an older one runs the stages from its version on, each creating new
// tables and adding new columns with their initial values, and all of it (the new version
// number included) commits as one transaction or not at all. Before committing, the tables
// are checked against the current shapes, so a file that does not hold what its version says
// is refused rather than half-read. The indexes of the current schema are created where they are
// missing, at every opening.

#include "Orvane/model/store/Schema.h"
#include "Orvane/model/store/StoreConnection.h"
#include "Orvane/model/store/StoreSql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <map>
#include <set>

namespace orvane {
namespace {

std::expected<std::set<std::string>, StoreError> userTables(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")))
        return std::unexpected(sql::errorOf(q, "reading the store's tables"));
    std::set<std::string> out;
    while (q.next())
        out.insert(q.value(0).toString().toStdString());
    return out;
}

std::expected<void, StoreError> checkShapes(QSqlDatabase& db, const SchemaVersion& version)
{
    // Every table's columns in one query (table_info as a table-valued function of each name).
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
                               "WHERE m.type = 'table'")))
        return std::unexpected(sql::errorOf(q, "checking the tables"));
    std::map<std::string, std::set<std::string>> columns;
    while (q.next())
        columns[q.value(0).toString().toStdString()].insert(q.value(1).toString().toStdString());
    for (const auto& shape : version.models) {
        const auto table = columns.find(shape.name);
        for (const auto& a : shape.attributes)
            if (table == columns.end() || !table->second.contains(a.name))
                return std::unexpected(StoreError{"the store's table " + shape.name + " lacks the column " + a.name +
                                                  " of version " + version.versionIdentifier});
    }
    return {};
}

// Creates the indexes a store lacks; a store that has them all is only asked which it has.
std::expected<void, StoreError> createIndexes(QSqlDatabase& db)
{
    std::set<std::string> present;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'")))
            return std::unexpected(sql::errorOf(q, "reading the store's indexes"));
        while (q.next())
            present.insert(q.value(0).toString().toStdString());
    }
    for (const StoreIndex& index : OrvaneMigrationPlan::indexes()) {
        if (present.contains(index.name))
            continue;
        QStringList columns;
        for (const auto& a : index.attributes)
            columns << sql::quoted(a);
        const QString statement = QStringLiteral("CREATE INDEX IF NOT EXISTS ") + sql::quoted(index.name) +
            QStringLiteral(" ON ") + sql::quoted(index.entity) + QStringLiteral(" (") +
            columns.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (auto r = sql::exec(db, statement, "creating the index " + index.name); !r)
            return r;
    }
    return {};
}

std::expected<void, StoreError> runStages(QSqlDatabase& db, int from)
{
    if (from == 0) {
        for (const auto& shape : OrvaneMigrationPlan::current().models)
            if (auto r = sql::exec(db, sql::createTable(shape), "creating table " + shape.name); !r)
                return r;
    } else {
        if (auto r = checkShapes(db, OrvaneMigrationPlan::schema(from)); !r)
            return r;
        for (const auto& stage : OrvaneMigrationPlan::stages()) {
            if (stage.from < from)
                continue;
            for (const auto& shape : stage.newEntities)
                if (auto r = sql::exec(db, sql::createTable(shape), "creating table " + shape.name); !r)
                    return r;
            for (const auto& added : stage.newAttributes)
                if (auto r = sql::exec(db, sql::addColumn(added.entity, added.attribute),
                                       "adding " + added.entity + "." + added.attribute.name);
                    !r)
                    return r;
        }
    }
    if (auto r = checkShapes(db, OrvaneMigrationPlan::current()); !r)
        return r;
    if (auto r = createIndexes(db); !r)
        return r;
    return sql::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(OrvaneMigrationPlan::kCurrentVersion),
                     "recording the schema version");
}

} // namespace

std::expected<int, StoreError> storedSchemaVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return std::unexpected(sql::errorOf(q, "reading the schema version"));
    return q.value(0).toInt();
}

std::expected<int, StoreError> migrateToCurrentVersion(QSqlDatabase& db)
{
    const auto version = storedSchemaVersion(db);
    if (!version)
        return version;
    const int from = *version;
    if (from == OrvaneMigrationPlan::kCurrentVersion) {
        if (auto r = checkShapes(db, OrvaneMigrationPlan::current()); !r)
            return std::unexpected(r.error());
        if (auto r = createIndexes(db); !r)
            return std::unexpected(r.error());
        return from;
    }
    if (from > OrvaneMigrationPlan::kCurrentVersion || from < 0)
        return std::unexpected(StoreError{"the store was written by schema version " + std::to_string(from) +
                                          ", which this program does not know"});
    if (from == 0) {
        const auto tables = userTables(db);
        if (!tables)
            return std::unexpected(tables.error());
        if (!tables->empty())
            return std::unexpected(StoreError{"the store holds tables but no schema version"});
    }
    if (!db.transaction())
        return std::unexpected(StoreError{"starting the migration: " + db.lastError().text().toStdString()});
    if (auto r = runStages(db, from); !r) {
        db.rollback();
        return std::unexpected(
            StoreError{"migrating the store from version " + std::to_string(from) + ": " + r.error().message});
    }
    if (!db.commit()) {
        const std::string why = db.lastError().text().toStdString();
        db.rollback();
        return std::unexpected(StoreError{"committing the migration: " + why});
    }
    return from;
}

} // namespace orvane
