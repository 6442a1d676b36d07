#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "support/result.h"

class QSqlError;
class QSqlQuery;

namespace shopharvest {

// The database's own message for an error, never empty.
QString SqlErrorText(const QSqlError& error);

// A failure of kind TFailure::Database with the text shown as it is.
TError<TFailure> DatabaseFailure(QString text);

// Prepares sql, binds values in order and runs it; the error carries the database's message.
TStatus RunSql(QSqlQuery& query, const QString& sql, const QVariantList& values = {});

// "?,?,?" for n values.
QString Placeholders(qsizetype n);

QVariantList ToVariants(const QStringList& values);
QVariantList ToVariants(const QList<qint64>& values);

// Statements with a list of IDs are run in chunks well below SQLite's limit of bound values.
inline constexpr qsizetype kIdsPerStatement = 500;

} // namespace shopharvest
