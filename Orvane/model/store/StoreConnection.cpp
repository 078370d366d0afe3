/*
 * Opens a SQLite store under its own named Qt connection and ties that connection's lifetime to
 * one object. Opening configures the connection, migrates the schema, then puts a file into WAL
 * mode. A failure at any step returns an error, and destroying the half-built object unregisters
 * the connection.
 */
#include "Orvane/model/store/StoreConnection.h"

#include "Orvane/model/store/StoreSql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace orvane {
std::expected<std::unique_ptr<StoreConnection>, StoreError> StoreConnection::open(const QString& file)
{
    // Declared before db, so an early return destroys the db handle first and the connection can
    // then be removed.
    std::unique_ptr<StoreConnection> store(
        new StoreConnection(QStringLiteral("orvane-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), store->name_);
    db.setDatabaseName(file);
    auto fail = [&](StoreError e) -> std::expected<std::unique_ptr<StoreConnection>, StoreError> {
        e.message = "couldn't open the store " + file.toStdString() + ": " + e.message;
        return std::unexpected(std::move(e));
    };
    if (!db.open())
        return fail(StoreError{db.lastError().text().toStdString()});
    if (auto r = sql::exec(db, QStringLiteral("PRAGMA foreign_keys = OFF"), "configuring"); !r)
        return fail(r.error());
    const auto from = migrateToCurrentVersion(db);
    if (!from)
        return fail(from.error());
    store->openedFrom_ = *from;
    // Comes after the migration, so a file refused there is not switched to WAL.
    if (file != QLatin1String(kInMemory)) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next())
            return fail(sql::errorOf(q, "switching to WAL"));
        // SQLite answers with the mode in force, so a refused switch can show only in this row.
        if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return fail(StoreError{"the store refused WAL mode (" + q.value(0).toString().toStdString() + ")"});
        // No memory map of the file: a read error on a mapped page would end the program
        // (SIGBUS) where a read through the file reports it as a store error.
    }
    return store;
}

StoreConnection::~StoreConnection()
{
    {
        // The inner scope drops this handle before removeDatabase; false avoids reopening a closed
        // connection.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase StoreConnection::database() const
{
    return QSqlDatabase::database(name_, false);
}

} // namespace orvane
