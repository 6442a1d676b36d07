#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace shopharvest {

// A condition for a WHERE clause with "?" placeholders, and the values to bind to them in
// order. The values never enter the SQL text.
struct TSqlCondition
{
    QString sql;
    QStringList values;
    bool IsEmpty() const { return sql.isEmpty(); }
};

// Wraps each of "^", "%", "_", "[", "]" in square brackets (LIKE of the bracket dialect).
QString EscapeLikeText(QStringView text);

// The item-list keyword filter: a comma (ASCII or full-width) means OR, white space means
// AND, each word matches anywhere in the field ("red dress,blue" finds rows holding both red
// and dress, or blue). Words are matched literally: "%" and "_" in a word are no wildcards.
// Empty words and groups are dropped; no words at all give an empty condition. field is
// an SQL expression of the caller's, never user text.
TSqlCondition KeywordsToSql(QStringView keywords, QStringView field);

} // namespace shopharvest
