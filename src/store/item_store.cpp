#include "store/item_store.h"

namespace shopharvest {

TItemStore::TItemStore(QString databasePath)
    : m_database(std::move(databasePath)), m_list(m_database), m_keys(m_database),
      m_images(m_database), m_properties(m_database)
{}

TResult<qint64> TItemStore::Open()
{
    return m_database.Open();
}

TStatus TItemStore::CompleteStartUp(const QString& saveFile, bool keepLeftoverRows)
{
    if (TStatus listed = m_list.CompleteStartUp(saveFile, keepLeftoverRows); !listed)
        return listed;
    return m_keys.ResetKeyPool();
}

} // namespace shopharvest
