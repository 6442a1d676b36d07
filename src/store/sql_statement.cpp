/*
 * Turns Qt SQL errors into failures of kind Database, and runs statements through them. RunSql
 * prepares, binds values by position and executes; a failing step returns DatabaseFailure with the
 * text SqlErrorText builds. Placeholders and the ToVariants overloads produce the "?" list and the
 * matching values for statements that take a list.
 */
#include "store/sql_statement.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shopharvest {

namespace {

// SQLite's primary result codes (the low byte of an extended one).
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

} // namespace

QString SqlErrorText(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (text.isEmpty())
        text = u"unknown database error"_s;
    // What the user can do about the two failures no retry mends.
    bool numbered = false;
    // The native code comes as text. Masking its low byte turns an extended code into its primary
    // one, so 267 (256 + 11) gives 11. When the text is no number, numbered stays false and no
    // advice is appended.
    const int code = error.nativeErrorCode().toInt(&numbered) & 0xff;
    if (numbered && (code == kSqliteCorrupt || code == kSqliteNotADatabase)) {
        text +=
            u"\r\n宝贝列表数据库文件（数据文件夹里的 DB1.MDB）已损坏：请退出程序，把它移走或改名"
            u"后再启动（程序会新建一个空的宝贝列表），或者用它的备份替换它。"_s;
    } else if (numbered && code == kSqliteFull) {
        text += u"\r\n数据文件夹所在的磁盘已满：请腾出磁盘空间后再试。"_s;
    }
    return text;
}

TError<TFailure> DatabaseFailure(QString text)
{
    return Fail(TFailure::Database, std::move(text));
}

TStatus RunSql(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (!query.prepare(sql))
        return DatabaseFailure(SqlErrorText(query.lastError()));
    // Values bind by position in list order, so their order must follow the "?" marks in sql.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return DatabaseFailure(SqlErrorText(query.lastError()));
    return {};
}

QString Placeholders(qsizetype n)
{
    QString text;
    text.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        text += i ? u",?"_s : u"?"_s;
    return text;
}

QVariantList ToVariants(const QStringList& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const QString& value : values)
        list.append(value);
    return list;
}

QVariantList ToVariants(const QList<qint64>& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (qint64 value : values)
        list.append(value);
    return list;
}

} // namespace shopharvest
