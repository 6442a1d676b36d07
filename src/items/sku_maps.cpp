/*
 * Keeps a text map as two parallel lists. Every lookup scans the keys in order and acts on the
 * first match, and every removal drops the same index from both lists so each key stays beside its
 * value. TSaleMap rewrites keys in place by index and picks its lowest price through the money
 * parser.
 */
#include "items/sku_maps.h"

#include <optional>

#include "items/sale_properties.h"
#include "support/money.h"

namespace shopharvest {

void THashMap::Add(const QString& key, const QString& value)
{
    // Without duplicates an existing key makes Add do nothing, unlike SetItem, which overwrites
    // the value; with duplicates the pair is appended whatever the key.
    if (!m_duplicatesAllowed && m_keys.contains(key))
        return;
    m_keys.append(key);
    m_values.append(value);
}

void THashMap::RemoveKey(QStringView key)
{
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            m_keys.removeAt(i);
            m_values.removeAt(i);
            return;
        }
    }
}

void THashMap::RemoveValue(QStringView value)
{
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        if (m_values[i] == value) {
            m_keys.removeAt(i);
            m_values.removeAt(i);
            return;
        }
    }
}

QString THashMap::Item(QStringView key) const
{
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key)
            return m_values[i];
    }
    return {};
}

void THashMap::SetItem(const QString& key, const QString& value)
{
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            m_values[i] = value;
            return;
        }
    }
    m_keys.append(key);
    m_values.append(value);
}

bool THashMap::HasPair(QStringView key, QStringView value) const
{
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key && m_values[i] == value)
            return true;
    }
    return false;
}

void THashMap::Clear()
{
    m_keys.clear();
    m_values.clear();
}

void TSaleMap::NormaliseKeys()
{
    // SetKey replaces the key at the same index, so each price or count stays paired with its
    // rewritten key.
    for (qsizetype i = 0; i < Count(); ++i)
        SetKey(i, NormaliseSkuOrder(Keys()[i]));
}

QString TSaleMap::LowestValue() const
{
    std::optional<TMoney> lowest;
    for (const QString& value : Values()) {
        // Values that do not parse as money are skipped; trimming lets padded text such as "
        // 12.50" still count.
        const std::optional<TMoney> amount = ParseMoney(value.trimmed());
        if (!amount)
            continue;
        if (!lowest || *amount < *lowest)
            lowest = amount;
    }
    // A lowest amount with 0 units gives empty text even when dearer values exist: values "0" and
    // "15" yield empty, not "15".
    if (!lowest || lowest->units == 0)
        return {};
    return FormatMoney(*lowest);
}

} // namespace shopharvest
