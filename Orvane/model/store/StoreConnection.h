#pragma once
// One open SQLite store at the current schema version: a file (in WAL mode, so "-wal" and
// "-shm" sit beside it) or memory. Opening an older store migrates it inside one transaction,
// so a migration that fails leaves the file as it was.

#include "Orvane/model/store/StoreError.h"

#include <QSqlDatabase>
#include <QString>

#include <expected>
#include <memory>

namespace orvane {

class StoreConnection {
public:
    static constexpr const char* kInMemory = ":memory:";

    // `file` is a path or kInMemory. A new file is created at the current version.
    static std::expected<std::unique_ptr<StoreConnection>, StoreError> open(const QString& file);
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    QSqlDatabase database() const;
    const QString& connectionName() const { return name_; }
    // The version the file held before this opening (0 for a new store).
    int openedFromVersion() const { return openedFrom_; }

private:
    explicit StoreConnection(QString name) : name_(std::move(name)) { }
    QString name_;
    int openedFrom_ = 0;
};

// The version recorded in an open store (PRAGMA user_version); exposed for tests and tools.
std::expected<int, StoreError> storedSchemaVersion(QSqlDatabase& db);
// Brings an open store to the current version in one transaction (new stores are created).
// Returns the version it started from.
std::expected<int, StoreError> migrateToCurrentVersion(QSqlDatabase& db);

} // namespace orvane
