#include "store/sql_statement.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shopharvest {

QString SqlErrorText(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (text.isEmpty())
        text = u"unknown database error"_s;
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
