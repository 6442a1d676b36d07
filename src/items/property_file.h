#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "support/result.h"

namespace shopharvest {

struct TItemRecord;

// One property of a category's property file.
struct TItemProp
{
    QString pid;
    QString name;
    QString parentPid;         // "0" for a property of its own
    QString parentVid;         // the value of the parent property it belongs to
    QStringList childTemplate; // the names of the child properties that follow it
    bool isSale = false;
    bool isEnum = false;
    bool multi = false; // the typed value may name several values, separated by spaces
};

// One value of a property.
struct TPropValue
{
    QString pid;
    QString vid;
    QString name;
    QString nameAlias;
};

// A category's property file: every property and value with its ids, in file order.
struct TPropertyFile
{
    QList<TItemProp> props;
    QList<TPropValue> values;
    // The positions in values of each property's values, in file order: a large category's
    // file has thousands of values, and every attribute line of every item looks some up.
    QHash<QString, QList<qsizetype>> valuesOfProp;
};

// The property file of a text; a text without properties gives an empty file, a property
// list that cannot be read a failure ("无法解折属性文件，将重新下载文件！"), and one nested too
// deep a failure that says so.
TResult<TPropertyFile> ParsePropertyFile(QStringView text);

// Whether a text is a whole property file (both of its script assignments).
bool IsPropertyFileText(QStringView text);

// The attribute lines of an item page ("name:value"), entities decoded.
QStringList AttributeLines(QStringView page);

// The item's properties from the page's attribute lines and the category's property file:
// gives the cateProps text and fills inputPids and inputValues (unless propUserInput is
// above 0), propAlias, PropValueText and input_custom_cpv from the page's sale values,
// PropFileText (the sale property ids) and the food parameters.
QString PropertiesFromFile(const TPropertyFile& file, TItemRecord& record, int propUserInput);

} // namespace shopharvest
