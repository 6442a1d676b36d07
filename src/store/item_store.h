#pragma once

#include <QString>

#include "store/image_ledger.h"
#include "store/item_database.h"
#include "store/item_list.h"
#include "store/key_pool.h"
#include "store/save_batches.h"
#include "support/result.h"

namespace shopharvest {

// The item list database with its parts, created once by a front end: the database file and
// its connections, the item list, the open-platform key pool and the description-image
// ledger. Code that needs one part takes a reference to that part only.
//
// Thread contract: that of each part; the store must outlive every thread that used it.
class TItemStore final
{
public:
    explicit TItemStore(QString databasePath);
    TItemStore(const TItemStore&) = delete;
    TItemStore& operator=(const TItemStore&) = delete;

    TItemDatabase& Database() { return m_database; }
    TItemList& List() { return m_list; }
    TKeyPool& Keys() { return m_keys; }
    TImageLedger& Images() { return m_images; }

    // Start-up, first part: see TItemDatabase::Open; then the rows a killed run had already
    // written into a save file leave the list (TSaveBatches::Recover), and the other rows of
    // runs that no longer live wait again. Gives the rows left from the last run.
    TResult<qint64> Open();
    // What the start-up settled of a killed run, one line per save file, for the user.
    const QStringList& RecoveryNotes() const { return m_recoveryNotes; }
    // Start-up, second part, once the caller has asked about the leftover rows: drops them
    // unless kept, gives every row to the current save file as waiting, frees every key.
    TStatus CompleteStartUp(const QString& saveFile, bool keepLeftoverRows);

private:
    // Declared first: the parts refer to it.
    TItemDatabase m_database;
    TItemList m_list;
    TKeyPool m_keys;
    TImageLedger m_images;
    QStringList m_recoveryNotes;
};

} // namespace shopharvest
