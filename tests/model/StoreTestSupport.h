/*
 * Ties test resources to scope: the folder, the connection and the log sink are each released by a
 * destructor, so tests need no teardown code. Declare a RawDatabase after the TempFolder holding
 * its file, so that it closes before the folder is deleted. SQL errors are recorded as test
 * failures and do not throw.
 */
#pragma once
// Shared pieces of the store tests: a temporary library folder, a second raw SQLite
// connection (to build old stores from SQL scripts and to inject faults), and a capture of
// system log lines.

#include "Orvane/base/FileIO.h"
#include "Orvane/base/SystemLog.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvane::testing {

inline void ensureCoreApplication()
{
    // Static because QCoreApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "orvane_model_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

struct TempFolder {
    TempFolder() { ensureCoreApplication(); }
    QTemporaryDir dir;
    std::filesystem::path path() const { return std::filesystem::path(dir.path().toStdString()); }
};

// A plain connection of its own, closed and removed when it goes.
class RawDatabase {
public:
    // The random connection name lets several instances coexist; Qt would replace an existing
    // connection of the same name.
    explicit RawDatabase(const std::filesystem::path& file)
        : name_(QStringLiteral("raw-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        ensureCoreApplication();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(QString::fromStdString(file.string()));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~RawDatabase()
    {
        {
            // The inner block destroys this handle before removeDatabase runs, since Qt warns
            // about connections still in use. Copies obtained from db() must be gone by then too.
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    void exec(const QString& statement)
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    }
    void script(const std::vector<QString>& statements)
    {
        for (const auto& s : statements)
            exec(s);
    }
    // Returns the first column of the first row. A result without rows counts as a failure and
    // yields an invalid QVariant.
    QVariant scalar(const QString& statement)
    {
        QSqlQuery q(db());
        if (!q.exec(statement) || !q.next()) {
            ADD_FAILURE() << statement.toStdString() << ": " << q.lastError().text().toStdString();
            return {};
        }
        return q.value(0);
    }

private:
    QString name_;
};

class LogCapture {
public:
    LogCapture()
    {
        setSystemLogSink([this](std::string_view, std::string_view text) { lines.emplace_back(text); });
    }
    // The sink holds a pointer to this object, so it must be cleared before the object goes.
    ~LogCapture() { setSystemLogSink({}); }
    bool contains(std::string_view prefix) const
    {
        for (const auto& l : lines)
            if (l.starts_with(prefix))
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

inline std::string bytesOf(const std::filesystem::path& file)
{
    // An unreadable file gives a marker text, so a comparison with expected bytes fails visibly.
    auto b = readWholeFile(file);
    return b ? *b : std::string("<unreadable>");
}

} // namespace orvane::testing
