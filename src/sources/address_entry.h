#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "sources/address_kind.h"

namespace shopharvest {

// What the address box decides before a list job starts; the front end shows the message
// and the run controller acts on the kind.
struct TAddressEntry
{
    QString address; // normalised
    TAddressKind kind = AddressKind::kUnrecognised;
    QString refusal; // for kinds that start nothing: the Yes/No question to ask
    bool StartsListJob() const { return shopharvest::StartsListJob(kind); }
};

// Trims, normalises and classifies the address box text; empty text is unrecognised.
TAddressEntry ReadAddressEntry(QStringView boxText);

// The help page the refusal questions offer.
QString AddressFormatHelpAddress();

// Puts each address at the top of the history in turn, newest first (the last address ends on
// top), matching regardless of letter case: an address already in the list moves with its own
// spelling. True when the list changed (and must be saved). Linear in the sizes, as a batch of
// item addresses may hold thousands.
bool PutAddressesFirst(QStringList& history, const QStringList& addresses);
// Shown when the history could not be saved; the job still starts.
QString HistorySaveFailedMessage();

// The log text that opens a list job ("正在读取“...”页面，...").
QString ListStartLogText(TAddressKind kind);

// Item addresses typed into the add-items box, one per line.
struct TItemBatch
{
    QStringList addresses; // normalised, in the order typed, blank lines dropped
    QString error;         // set when a line is no item address (nothing is to be added)
    bool IsValid() const { return error.isEmpty(); }
};
TItemBatch ReadItemBatch(QStringView memoText);
// Shown when inserting the batch failed.
QString ItemBatchInsertFailedMessage(const QString& error);
inline constexpr char16_t kItemBatchAdded[] = u"添加成功！";

} // namespace shopharvest
