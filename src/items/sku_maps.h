#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace shopharvest {

// An ordered map of texts kept as two parallel lists, so that the order of the pairs is the
// order they were added in. With duplicates allowed one key may hold several values (a
// property and each of its values).
class THashMap
{
public:
    explicit THashMap(bool duplicatesAllowed = false) : m_duplicatesAllowed(duplicatesAllowed) {}

    // Appends the pair; without duplicates an existing key (compared exactly) keeps its value.
    void Add(const QString& key, const QString& value);
    // Removes the first pair with this key, or with this value.
    void RemoveKey(QStringView key);
    void RemoveValue(QStringView value);
    qsizetype Count() const { return m_keys.size(); }
    bool IsEmpty() const { return m_keys.isEmpty(); }
    const QStringList& Keys() const { return m_keys; }
    const QStringList& Values() const { return m_values; }
    void SetKey(qsizetype index, const QString& key) { m_keys[index] = key; }
    void SetValue(qsizetype index, const QString& value) { m_values[index] = value; }
    // The value of the first pair with this key; empty text for a missing key.
    QString Item(QStringView key) const;
    // Sets the value of the first pair with this key, or adds the pair.
    void SetItem(const QString& key, const QString& value);
    // Whether some pair holds exactly this key and this value.
    bool HasPair(QStringView key, QStringView value) const;
    void Clear();

private:
    QStringList m_keys;
    QStringList m_values;
    bool m_duplicatesAllowed = false;
};

// The SKU prices or stock of an item: property-pair keys ("pid:vid;pid:vid;") to a price or a
// count, without duplicate keys. A price map may hold the single key "def" instead.
class TSaleMap : public THashMap
{
public:
    TSaleMap() : THashMap(false) {}

    // Set by the reader that filled the map: its prices are the SKUs' own, not derived.
    bool directPrice = false;

    // Every key in SKU order (colour first, property 20525 last).
    void NormaliseKeys();
    // The smallest value that reads as a number, as plain decimal text; empty when there is
    // none or it is 0.
    QString LowestValue() const;
};

// One sale property of the category's sale-property file.
struct TSaleAllowInfo
{
    QString propertyId;
    bool hasColourData = false; // the file holds the property's colour data
    bool acceptsAlias = false;  // its values may carry an alias
    bool hasNoValues = false;   // the file lists no values for it
};

using TSalePropertyList = QList<TSaleAllowInfo>;

} // namespace shopharvest
