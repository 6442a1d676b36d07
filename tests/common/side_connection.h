/*
 * Gives a test its own SQLite connection, opened under a fixed name. A test uses it to prepare a
 * database file with statements or a script, and to read back single columns or a table's column
 * names. Statements are prepared and bound by position, and failures are reported through gtest
 * with the database's error text.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "test_support.h"

namespace shopharvest::test {

// Qt SQL loads its drivers through the application object.

// A connection of the test's own, beside the store's, to set up and inspect a database file.
class TSideConnection final
{
public:
    // Every instance uses the one name kName, so only one side connection may be open at a time.
    explicit TSideConnection(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, kName);
        db.setDatabaseName(path);
        // Waits up to 10 seconds on a locked file, since the store's connection may hold it.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    // The connection is removed by name when the object goes.
    ~TSideConnection() { QSqlDatabase::removeDatabase(kName); }
    TSideConnection(const TSideConnection&) = delete;
    TSideConnection& operator=(const TSideConnection&) = delete;

    void Exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(kName));
        // A failed prepare or exec ends only this call, with a fatal failure; the code that called
        // Exec goes on.
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << sql.toStdString() << ": "
                                  << query.lastError().text().toStdString();
    }

    // Runs a script of one statement per line; lines starting with "--" are comments.
    void ExecScript(const QString& fileName)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
        const QString script = QString::fromUtf8(file.readAll());
        // Each line is run on its own, so a statement must fit on one line. Trimming comes before
        // the "--" check, so indented comments are skipped too.
        for (const QString& line : script.split(u'\n')) {
            const QString statement = line.trimmed();
            if (!statement.isEmpty() && !statement.startsWith(u"--"))
                Exec(statement);
        }
    }

    // The first column of every row of a query.
    QVariantList Column(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(kName));
        // Failures here are only expected, so the rows read so far, or none, are still returned.
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << sql.toStdString() << ": "
                                  << query.lastError().text().toStdString();
        QVariantList column;
        while (query.next())
            column.append(query.value(0));
        return column;
    }

    QStringList Columns(const QString& table)
    {
        QStringList names;
        // An unknown table gives an empty list.
        for (const QVariant& value : Column(u"SELECT name FROM pragma_table_info(?)"_s, {table}))
            names.append(value.toString());
        return names;
    }

private:
    static inline const QString kName = u"store-test-side"_s;
};

} // namespace shopharvest::test
