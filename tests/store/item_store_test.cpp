/*
 * Tests TItemStore against a real database file in a temporary folder. Covered are creating and
 * upgrading the layout, open failures, the baby item list with keyword filters, claims, duplicates
 * and copying, the app-key pool with secrets kept in a separate secret store, and image claims per
 * table and per run. Each test opens the store through the fixture, which attaches a file secret
 * store after Open. Cases that must start from nothing call RemoveDatabase. TSideConnection opens
 * its own connection to the same file, to read the layout or to damage tables behind the store.
 */
#include "store/item_store.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QThread>
#include <QTemporaryDir>

#include "config/secret_store.h"
#include "store/run_lease.h"
#include "store/store_messages.h"
#include "common/side_connection.h"

using namespace shopharvest;
using shopharvest::test::TSideConnection;

namespace {

class ItemStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Only paths are set here; each test decides when to open the store.
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_path = TItemDatabase::DatabasePathIn(m_dir.path());
        m_secrets = MakeFileSecretStore(m_dir.filePath(u"secrets.json"_s));
    }

    // Opens the store, checking that start-up succeeds.
    TItemStore& OpenStore()
    {
        // Replaces any earlier store, so a second call reopens the same file and runs start-up
        // again.
        m_store = std::make_unique<TItemStore>(m_path);
        const TResult<qint64> opened = m_store->Open();
        EXPECT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
        // The secret store is attached after Open, on every reopen.
        EXPECT_TRUE(m_store->Keys().SetSecretStore(m_secrets));
        return *m_store;
    }

    // Adds one list row from price text and returns its id. Ids start at 1 on a new database and
    // grow with each insert, which the duplicate cases rely on.
    qint64 Insert(const QString& name, const QString& link, const QString& saveFile = u"shop.csv"_s,
                  const QString& price = u"1"_s)
    {
        const TResult<qint64> id = m_store->List().InsertListRow(name, price, saveFile, link);
        EXPECT_TRUE(id.Ok()) << id.ErrorText().toStdString();
        return id.Value();
    }

    // Removes the database file with its write-ahead log, for a case that starts afresh.
    void RemoveDatabase()
    {
        // The store goes first so its connection lets go of the file before removal.
        m_store.reset();
        // The -wal and -shm companions go too, so no log of the old file is left beside the new
        // one.
        for (const char16_t* suffix : {u"", u"-wal", u"-shm"})
            QFile::remove(m_path + QStringView(suffix));
    }

    // Ids of one save file's rows in list order, optionally filtered by keywords.
    QList<qint64> Ids(const QString& saveFile, const QString& keywords = {})
    {
        const TResult<QList<TItemRow>> rows = m_store->List().ListRows(saveFile, keywords);
        EXPECT_TRUE(rows.Ok()) << rows.ErrorText().toStdString();
        QList<qint64> ids;
        for (const TItemRow& row : rows.Value())
            ids.append(row.id);
        return ids;
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<TSecretStore> m_secrets;
    std::unique_ptr<TItemStore> m_store;
};

TEST_F(ItemStoreTest, FreshFolderGetsTheDatabaseWithEveryTable)
{
    // Open must create the missing folders; the path always ends in DB1.MDB.
    m_path = TItemDatabase::DatabasePathIn(m_dir.filePath(u"not/yet/there"_s));
    EXPECT_TRUE(m_path.endsWith(u"/DB1.MDB"_s));
    const TResult<qint64> opened = OpenStore().Open();
    // A new database has no rows from before, so Open reports 0.
    EXPECT_EQ(opened.Value(), 0);
    ASSERT_TRUE(QFile::exists(m_path));

    TSideConnection side(m_path);
    const struct
    {
        QString table;
        QStringList columns;
    } expected[] = {
        {u"baby"_s,
         {u"ID"_s, u"宝贝名称"_s, u"宝贝价格"_s, u"宝贝链接"_s, u"FileName"_s, u"IsDL"_s,
          u"TakenBy"_s}},
        {u"images"_s,
         {u"ID"_s, u"weburl"_s, u"localurl"_s, u"replaceurl"_s, u"IsSuccess"_s, u"IsReady"_s,
          u"DeleteWH"_s, u"RunId"_s, u"Worker"_s}},
        {u"wapimages"_s,
         {u"ID"_s, u"weburl"_s, u"localurl"_s, u"replaceurl"_s, u"IsSuccess"_s, u"IsReady"_s,
          u"DeleteWH"_s, u"RunId"_s, u"Worker"_s}},
        {u"SetApp"_s, {u"ID"_s, u"Appkey"_s, u"AppSecret"_s, u"IsUsed"_s}},
        {u"ppcat"_s, {u"pid"_s, u"id"_s, u"name"_s, u"flag"_s}},
        {u"ppattr"_s, {u"cid"_s, u"opid"_s, u"id"_s, u"name"_s, u"flag"_s}},
        {u"ppoption"_s, {u"cid"_s, u"aid"_s, u"id"_s, u"name"_s, u"flag"_s}},
        {u"DataID"_s, {u"ID"_s}},
    };
    for (const auto& table : expected)
        EXPECT_EQ(side.Columns(table.table), table.columns) << table.table.toStdString();
    // The store puts the file in write-ahead log mode, which the file keeps.
    EXPECT_EQ(side.Column(u"PRAGMA journal_mode"_s).value(0).toString(), u"wal"_s);
}

TEST_F(ItemStoreTest, SecondOpenKeepsRowsAndReportsThem)
{
    OpenStore();
    Insert(u"a"_s, u"l1"_s);
    Insert(u"b"_s, u"l2"_s);
    m_store.reset();
    TItemStore again(m_path);
    const TResult<qint64> opened = again.Open();
    ASSERT_TRUE(opened.Ok());
    // Open's value counts the rows kept from before: 2 here.
    EXPECT_EQ(opened.Value(), 2);
}

TEST_F(ItemStoreTest, FileThatIsNotSqliteFailsToOpen)
{
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A foreign header and filler stand where SQLite's header belongs, so opening fails as a
    // database error, not an I/O one.
    file.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4096, '\x5a'));
    file.close();
    TItemStore store(m_path);
    const TResult<qint64> opened = store.Open();
    ASSERT_FALSE(opened.Ok());
    EXPECT_EQ(opened.ErrorKind(), TFailure::Database);
    // The heading, a line break and the database's reason.
    EXPECT_TRUE(opened.ErrorText().startsWith(kOpenDatabaseFailed.toString() + u'\n'))
        << opened.ErrorText().toStdString();
    // The reason after the heading is not empty, and the file name tells the user which file
    // failed.
    EXPECT_GT(opened.ErrorText().size(), kOpenDatabaseFailed.size() + 1);
    EXPECT_TRUE(opened.ErrorText().contains(u"DB1.MDB"_s)) << opened.ErrorText().toStdString();
}

// A damaged table fails the operation with what the user can do about the file, not with the
// database's bare words.
TEST_F(ItemStoreTest, DamagedTableSaysWhatToDo)
{
    OpenStore();
    m_store.reset();
    qint64 page = 0;
    qint64 pageSize = 0;
    {
        test::TSideConnection side(m_path);
        // rootpage is the 1-based page holding the root of the images table. Page n starts at byte
        // (n-1)*pageSize, so page 3 of 4096-byte pages starts at 8192.
        page = side.Column(u"SELECT rootpage FROM sqlite_master WHERE name = 'images'"_s)
                   .value(0)
                   .toLongLong();
        pageSize = side.Column(u"PRAGMA page_size"_s).value(0).toLongLong();
    }
    ASSERT_GT(page, 1);
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    // Only that table is damaged, so the store still opens and the failure shows up at the image
    // claim.
    ASSERT_EQ(file.write(QByteArray(pageSize, '\x7f')), pageSize);
    file.close();

    OpenStore();
    const TImageClaim claim =
        m_store->Images().ClaimImage(u"http://img.example.com/a.jpg"_s, TImageTable::Description,
                                     true);
    ASSERT_EQ(claim.kind, TImageClaim::Failed);
    // The claim's error names the file, not only the database's message.
    EXPECT_TRUE(claim.error.contains(u"DB1.MDB"_s)) << claim.error.toStdString();
}

TEST_F(ItemStoreTest, UnwritableFolderFailsToCreate)
{
    // A plain file stands where a folder must be created, so Open fails with an Io error.
    QFile blocker(m_dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TItemStore store(TItemDatabase::DatabasePathIn(m_dir.filePath(u"blocker/sub"_s)));
    const TResult<qint64> opened = store.Open();
    ASSERT_FALSE(opened.Ok());
    EXPECT_EQ(opened.ErrorKind(), TFailure::Io);
    EXPECT_TRUE(opened.ErrorText().startsWith(kCreateDatabaseFailed.toString() + u'\n'))
        << opened.ErrorText().toStdString();
}

TEST_F(ItemStoreTest, OldLayoutGainsColumnsAndKeepsRows)
{
    {
        TSideConnection side(m_path);
        // Builds an older layout from a script before the store first sees the file.
        side.ExecScript(QStringLiteral(SHOPHARVEST_TEST_DATA "/store/old_layout.sql"));
    }
    const TResult<qint64> opened = OpenStore().Open();
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
    // Both rows of the old file survive the upgrade and are counted.
    EXPECT_EQ(opened.Value(), 2);

    {
        TSideConnection side(m_path);
        EXPECT_TRUE(side.Columns(u"baby"_s).contains(u"宝贝价格"_s));
        for (const QString& table : {u"images"_s, u"wapimages"_s}) {
            const QStringList columns = side.Columns(table);
            EXPECT_TRUE(columns.contains(u"IsReady"_s)) << table.toStdString();
            EXPECT_TRUE(columns.contains(u"DeleteWH"_s)) << table.toStdString();
        }
        // SetApp ends with exactly four columns.
        EXPECT_EQ(side.Columns(u"SetApp"_s).size(), 4);
        // The duplicate image row of the old file is dropped so that addresses are unique.
        EXPECT_EQ(side.Column(u"SELECT localurl FROM images"_s), QVariantList{u"a.jpg"_s});
    }

    // With keep true, the leftover rows move to the base name of the save file: new_run.csv from a
    // Windows path.
    ASSERT_TRUE(m_store->CompleteStartUp(u"D:\\out\\new_run.csv"_s, true));
    const TResult<QList<TItemRow>> rows = m_store->List().ListRows(u"new_run.csv"_s, {});
    ASSERT_TRUE(rows.Ok());
    ASSERT_EQ(rows.Value().size(), 2);
    EXPECT_EQ(rows.Value()[0].name, u"old dress"_s);
    // An old row has no price, and reads as nullopt rather than 0.
    EXPECT_FALSE(rows.Value()[0].price.has_value());
    EXPECT_FALSE(rows.Value()[0].taken);
    EXPECT_EQ(rows.Value()[1].link, u"http://item.example.com/item.htm?id=2"_s);
}

// Each case starts from an empty database and leaves one taken row, one waiting row in another
// file and one key in use before reopening.
TEST_F(ItemStoreTest, LeftoverRowsAtStartUp)
{
    struct TCase
    {
        const char* name;
        bool keep;
        qsizetype rowsAfter;
    };
    const TCase cases[] = {{"kept rows move to the current file and wait", true, 2},
                           {"dropped rows are deleted", false, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveDatabase();
        OpenStore();
        Insert(u"a"_s, u"l1"_s, u"old.csv"_s);
        Insert(u"b"_s, u"l2"_s, u"other.csv"_s);
        ASSERT_EQ(m_store->List().TakeNextRow(u"old.csv"_s, {}, kEndedRun).result,
                  TTakeResult::Taken);
        ASSERT_TRUE(m_store->Keys().AddKey(u"k"_s, u"s"_s));
        ASSERT_EQ(m_store->Keys().TakeKey().result, TTakeResult::Taken);
        m_store.reset();

        m_store = std::make_unique<TItemStore>(m_path);
        const TResult<qint64> opened = m_store->Open();
        ASSERT_TRUE(opened.Ok());
        ASSERT_TRUE(m_store->Keys().SetSecretStore(m_secrets));
        // Both rows count at open, taken or not.
        EXPECT_EQ(opened.Value(), 2);
        // keep true moves every row to current and makes it wait; keep false deletes the
        // leftovers.
        ASSERT_TRUE(m_store->CompleteStartUp(u"/home/me/current.csv"_s, c.keep));
        const TResult<QList<TItemRow>> rows = m_store->List().ListRows(u"current.csv"_s, {});
        ASSERT_TRUE(rows.Ok());
        EXPECT_EQ(rows.Value().size(), c.rowsAfter);
        for (const TItemRow& row : rows.Value()) {
            EXPECT_FALSE(row.taken);
            EXPECT_EQ(row.fileName, u"current"_s);
        }
        const TResult<QList<TAppKey>> keys = m_store->Keys().ListKeys();
        ASSERT_TRUE(keys.Ok());
        ASSERT_EQ(keys.Value().size(), 1);
        // The key that was in use before the reopen is free again.
        EXPECT_EQ(keys.Value()[0].state, TAppKey::Free);
        m_store.reset();
    }
}

TEST_F(ItemStoreTest, SaveFileBaseName)
{
    const struct
    {
        QString saveFile;
        QString baseName;
    } cases[] = {
        {u"C:\\shop\\out.v1.csv"_s, u"out.v1"_s},
        {u"/shop/out.csv"_s, u"out"_s},
        {u"out"_s, u"out"_s},
        {u"dir.x/out"_s, u"out"_s},
        {u""_s, u""_s},
        {u"店铺/宝贝.csv"_s, u"宝贝"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TItemList::SaveFileBaseName(c.saveFile), c.baseName) << c.saveFile.toStdString();
}

TEST_F(ItemStoreTest, NamesRoundTripThroughInsertFilterAndClaim)
{
    OpenStore();
    // Quote marks, SQL wildcards, backticks, statement text, backslashes and brackets must all be
    // stored and matched as plain text.
    const QString names[] = {
        u"it's a \"quoted\" dress"_s,  u"50%_off coat"_s,         u"back`tick`s"_s,
        u"x'); DROP TABLE baby; --"_s, u"back\\slash [1] ^hat"_s, u"红色 连衣裙 ‘新款’"_s,
    };
    for (const QString& name : names)
        Insert(name, u"link "_s + name);

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The whole name as one keyword word finds exactly its own row.
        const QString keyword = name.section(u' ', 0, 0);
        const TResult<QList<TItemRow>> rows = m_store->List().ListRows(u"shop.csv"_s, keyword);
        ASSERT_TRUE(rows.Ok()) << rows.ErrorText().toStdString();
        ASSERT_EQ(rows.Value().size(), 1);
        EXPECT_EQ(rows.Value()[0].name, name);

        const TTakenRow taken = m_store->List().TakeNextRow(u"shop.csv"_s, keyword, kEndedRun);
        ASSERT_EQ(taken.result, TTakeResult::Taken) << taken.error.toStdString();
        EXPECT_EQ(taken.name, name);
        EXPECT_EQ(taken.link, u"link "_s + name);
    }
    // The keyword loop took all six rows, so none is left.
    EXPECT_EQ(m_store->List().TakeNextRow(u"shop.csv"_s, {}, kEndedRun).result,
              TTakeResult::NoneLeft);
    // nullopt copies every row: each name followed by CRLF, in id order.
    const TResult<QString> copied = m_store->List().CopyRows(TCopyFields::Name, std::nullopt);
    ASSERT_TRUE(copied.Ok());
    QString expected;
    for (const QString& name : names)
        expected += name + u"\r\n"_s;
    EXPECT_EQ(copied.Value(), expected);
}

TEST_F(ItemStoreTest, WildcardsInKeywordsAreLiteral)
{
    OpenStore();
    const qint64 literal = Insert(u"50%_off coat"_s, u"l1"_s);
    Insert(u"50 pieces offcut"_s, u"l2"_s);
    Insert(u"5000ff"_s, u"l3"_s);
    // % and _ match only themselves, so 50%_off and a lone _ find only the row that holds them,
    // not 50 pieces offcut or 5000ff.
    EXPECT_EQ(Ids(u"shop.csv"_s, u"50%_off"_s), QList<qint64>{literal});
    EXPECT_EQ(Ids(u"shop.csv"_s, u"_"_s), QList<qint64>{literal});
}

TEST_F(ItemStoreTest, PricesAreStoredAsNumbers)
{
    OpenStore();
    // Another default locale must not change how prices are written or read.
    const QLocale previous;
    // The German locale writes decimals with a comma; prices must still be read with a point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A unit is 1/10000: 12.5 gives 125000, and 0.125 gives 1300 because it is rounded to 0.13
    // first. Surrounding spaces are trimmed. Text that is not a plain number, such as 12,50, a
    // range or empty text, gives 0, and the largest value keeps its cents.
    const struct
    {
        QString text;
        qint64 units;
    } cases[] = {
        {u"12.5"_s, 125000}, {u" 99 "_s, 990000},
        {u"0.125"_s, 1300},  {u"12,50"_s, 0},
        {u"10-20"_s, 0},     {u""_s, 0},
        {u"abc"_s, 0},       {u"1234567890.99"_s, 12345678909900},
    };
    for (const auto& c : cases)
        Insert(c.text, u"l"_s, u"shop.csv"_s, c.text);
    // Restores the locale before reading, so reading is checked under the default one.
    QLocale::setDefault(previous);

    const TResult<QList<TItemRow>> rows = m_store->List().ListRows(u"shop.csv"_s, {});
    ASSERT_TRUE(rows.Ok());
    ASSERT_EQ(rows.Value().size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < rows.Value().size(); ++i) {
        // Every row has a price, even where the text was not a number.
        ASSERT_TRUE(rows.Value()[i].price.has_value()) << cases[i].text.toStdString();
        EXPECT_EQ(rows.Value()[i].price->units, cases[i].units) << cases[i].text.toStdString();
    }
    TSideConnection side(m_path);
    // The price column holds a real, not text.
    EXPECT_EQ(side.Column(u"SELECT typeof(宝贝价格) FROM baby WHERE ID = 1"_s).value(0).toString(),
              u"real"_s);
}

TEST_F(ItemStoreTest, KeywordsChooseRowsToShowCountAndTake)
{
    OpenStore();
    const qint64 ab = Insert(u"a b"_s, u"l1"_s);
    Insert(u"a only"_s, u"l2"_s);
    const qint64 c = Insert(u"just c"_s, u"l3"_s);
    Insert(u"c in another file"_s, u"l4"_s, u"other.csv"_s);
    const qint64 ba = Insert(u"b then a"_s, u"l5"_s);

    // A comma separates alternatives, and words within one must all occur in any order. a b
    // matches a b and b then a but not a only, c matches just c, and other.csv is left out. The
    // result is in id order.
    EXPECT_EQ(Ids(u"shop.csv"_s, u"a b,c"_s), (QList<qint64>{ab, c, ba}));
    // Case is ignored, a full-width comma also separates, and only the base name of the save file
    // counts.
    EXPECT_EQ(Ids(u"x/shop.csv"_s, u"A B，C"_s), (QList<qint64>{ab, c, ba}));

    qint64 maximum = 2;
    // CountRows raises maximum only when the count is larger: 2 becomes 3.
    ASSERT_TRUE(m_store->List().CountRows(u"shop.csv"_s, u"a b,c"_s, maximum));
    EXPECT_EQ(maximum, 3);
    ASSERT_TRUE(m_store->List().CountRows(u"shop.csv"_s, u"c"_s, maximum));
    EXPECT_EQ(maximum, 3) << "a smaller count leaves the running maximum";

    QList<qint64> taken;
    // Taking with the same filter hands out the same rows in id order, then stops.
    for (TTakenRow row = m_store->List().TakeNextRow(u"shop.csv"_s, u"a b,c"_s, kEndedRun);
         row.result == TTakeResult::Taken;
         row = m_store->List().TakeNextRow(u"shop.csv"_s, u"a b,c"_s, kEndedRun))
        taken.append(row.id);
    EXPECT_EQ(taken, (QList<qint64>{ab, c, ba}));
}

TEST_F(ItemStoreTest, RowLifecycle)
{
    OpenStore();
    const qint64 first = Insert(u"a"_s, u"l1"_s);
    const qint64 second = Insert(u"b"_s, u"l2"_s);

    const TTakenRow taken = m_store->List().TakeNextRow(u"shop.csv"_s, {}, kEndedRun);
    ASSERT_EQ(taken.result, TTakeResult::Taken);
    EXPECT_EQ(taken.id, first);
    // Rows are taken in id order; once both are taken none is left.
    EXPECT_EQ(m_store->List().TakeNextRow(u"shop.csv"_s, {}, kEndedRun).id, second);
    EXPECT_EQ(m_store->List().TakeNextRow(u"shop.csv"_s, {}, kEndedRun).result,
              TTakeResult::NoneLeft);

    // The written item's row goes; the failed one waits again when the job ends.
    ASSERT_TRUE(m_store->List().DeleteRow(first));
    // Taken rows of the run wait again. The deleted first row is gone, so only one is released.
    const TResult<qint64> released = m_store->List().ReleaseRunRows(kEndedRun);
    ASSERT_TRUE(released.Ok());
    EXPECT_EQ(released.Value(), 1);
    const TResult<QList<TItemRow>> rows = m_store->List().ListRows(u"shop.csv"_s, {});
    ASSERT_TRUE(rows.Ok());
    ASSERT_EQ(rows.Value().size(), 1);
    EXPECT_EQ(rows.Value()[0].id, second);
    EXPECT_FALSE(rows.Value()[0].taken);

    // A change of save file moves every row, taken or not, without releasing it.
    ASSERT_EQ(m_store->List().TakeNextRow(u"shop.csv"_s, {}, kEndedRun).result, TTakeResult::Taken);
    // The base name new comes from a Windows path, and the moved row is still taken.
    ASSERT_TRUE(m_store->List().AssignRowsToFile(u"c:\\new.csv"_s, false));
    EXPECT_TRUE(Ids(u"shop.csv"_s).isEmpty());
    const TResult<QList<TItemRow>> moved = m_store->List().ListRows(u"new.csv"_s, {});
    ASSERT_EQ(moved.Value().size(), 1);
    EXPECT_TRUE(moved.Value()[0].taken);

    // ClearList returns how many rows it deleted.
    const TResult<qint64> cleared = m_store->List().ClearList();
    ASSERT_TRUE(cleared.Ok());
    EXPECT_EQ(cleared.Value(), 1);
    EXPECT_EQ(m_store->List().CountAllRows().Value(), 0);
}

TEST_F(ItemStoreTest, AddressRowsHavePendingNameAndNoPrice)
{
    OpenStore();
    // Returns the id of the last row inserted.
    const TResult<qint64> last = m_store->List().InsertAddressRows(
        kPendingItemName.toString(), u"shop.csv"_s, {u"http://a"_s, u"http://b"_s});
    ASSERT_TRUE(last.Ok()) << last.ErrorText().toStdString();
    const TResult<QList<TItemRow>> rows = m_store->List().ListRows(u"shop.csv"_s, {});
    ASSERT_EQ(rows.Value().size(), 2);
    EXPECT_EQ(last.Value(), rows.Value()[1].id);
    for (const TItemRow& row : rows.Value()) {
        EXPECT_EQ(row.name, u"待定"_s);
        EXPECT_FALSE(row.price.has_value());
    }
    // A single-item address is listed with the price 0.
    const TResult<qint64> single = m_store->List().InsertListRow(kPendingItemName.toString(), u"0",
                                                                 u"shop.csv"_s, u"http://c"_s);
    ASSERT_TRUE(single.Ok());
    // Price 0 gives a zero TMoney, unlike the absent price of address rows.
    EXPECT_EQ(m_store->List().ListRows(u"shop.csv"_s, {}).Value().last().price, TMoney{});
}

TEST_F(ItemStoreTest, InsertFailureNamesTheList)
{
    OpenStore();
    {
        TSideConnection side(m_path);
        // With the table dropped behind the store, every list operation fails.
        side.Exec(u"DROP TABLE baby"_s);
    }
    const TResult<qint64> id = m_store->List().InsertListRow(u"a"_s, u"1", u"s.csv"_s, u"l"_s);
    EXPECT_FALSE(id.Ok());
    EXPECT_EQ(id.ErrorKind(), TFailure::Database);
    // The error starts with the list heading and carries the database's message, which names baby.
    EXPECT_TRUE(id.ErrorText().startsWith(u"添加宝贝列表失败: "_s)) << id.ErrorText().toStdString();
    EXPECT_TRUE(id.ErrorText().contains(u"baby"_s)) << id.ErrorText().toStdString();

    const TTakenRow taken = m_store->List().TakeNextRow(u"s.csv"_s, {}, kEndedRun);
    EXPECT_EQ(taken.result, TTakeResult::Failed);
    EXPECT_FALSE(taken.error.isEmpty());
    qint64 maximum = 0;
    EXPECT_FALSE(m_store->List().CountRows(u"s.csv"_s, {}, maximum));
    // A failing duplicate query reports no duplicates.
    EXPECT_FALSE(m_store->List().HasDuplicateLinks());
}

TEST_F(ItemStoreTest, RemoveDuplicatesKeepsTheLowestIdOfEachGroup)
{
    struct TCase
    {
        const char* name;
        TDuplicateKey by;
        QList<std::pair<QString, QString>> rows; // name, link; IDs are 1, 2, ...
        QList<qint64> kept;
    };
    // In the interleaved case links L2,L1,L2,L1,L2 keep ids 1 and 2, the first of each link, and
    // remove three rows.
    const TCase cases[] = {
        {"by link: row 2 repeats row 1",
         TDuplicateKey::Link,
         {{u"a"_s, u"L1"_s}, {u"b"_s, u"L1"_s}, {u"c"_s, u"L3"_s}},
         {1, 3}},
        {"by link: groups interleaved",
         TDuplicateKey::Link,
         {{u"a"_s, u"L2"_s},
          {u"b"_s, u"L1"_s},
          {u"c"_s, u"L2"_s},
          {u"d"_s, u"L1"_s},
          {u"e"_s, u"L2"_s}},
         {1, 2}},
        {"by link: links differing in case are different",
         TDuplicateKey::Link,
         {{u"a"_s, u"http://x/A"_s}, {u"b"_s, u"http://x/a"_s}},
         {1, 2}},
        {"by name",
         TDuplicateKey::Name,
         {{u"same"_s, u"L1"_s}, {u"other"_s, u"L2"_s}, {u"same"_s, u"L3"_s}, {u"other"_s, u"L4"_s}},
         {1, 2}},
        {"by name: no duplicates",
         TDuplicateKey::Name,
         {{u"a"_s, u"L"_s}, {u"b"_s, u"L"_s}},
         {1, 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveDatabase();
        OpenStore();
        for (qsizetype i = 0; i < c.rows.size(); ++i)
            // Every other row in another save file: removal works over all files.
            Insert(c.rows[i].first, c.rows[i].second, i % 2 ? u"b.csv"_s : u"a.csv"_s);
        QStringList links;
        for (const auto& row : c.rows)
            links.append(row.second);
        // removeDuplicates on the local copy returns how many it removed, so it says whether any
        // link repeats.
        EXPECT_EQ(m_store->List().HasDuplicateLinks(), links.removeDuplicates() > 0);
        const TResult<qint64> removed = m_store->List().RemoveDuplicates(c.by);
        ASSERT_TRUE(removed.Ok()) << removed.ErrorText().toStdString();
        // Removed equals rows minus kept, e.g. 5 - 2 = 3.
        EXPECT_EQ(removed.Value(), c.rows.size() - c.kept.size());
        const TResult<QList<TItemRow>> rows = m_store->List().ListAllRows({});
        QList<qint64> ids;
        for (const TItemRow& row : rows.Value())
            ids.append(row.id);
        EXPECT_EQ(ids, c.kept);
        // After removal by name links may still repeat, as the case sharing L shows, so this is
        // checked only for links.
        if (c.by == TDuplicateKey::Link) {
            EXPECT_FALSE(m_store->List().HasDuplicateLinks());
        }
        m_store.reset();
    }
}

TEST_F(ItemStoreTest, SelectedRowsAreDeletedAndCopied)
{
    OpenStore();
    Insert(u"a"_s, u"L1"_s, u"s.csv"_s, u"12.5"_s);
    Insert(u"b"_s, u"L2"_s, u"s.csv"_s, u"3"_s);
    Insert(u"c"_s, u"L3"_s, u"s.csv"_s, u"x"_s);
    ASSERT_TRUE(m_store->List().InsertAddressRows(u"d"_s, u"s.csv"_s, {u"L4"_s}));

    // The copy follows id order, not the order asked for. A price that was not a number copies as
    // 0 and an absent price as empty.
    const TResult<QString> three =
        m_store->List().CopyRows(TCopyFields::NamePriceLink, QList<qint64>{4, 1, 3});
    ASSERT_TRUE(three.Ok());
    EXPECT_EQ(three.Value(), u"a | 12.5 | L1\r\nc | 0 | L3\r\nd |  | L4\r\n"_s);
    EXPECT_EQ(m_store->List().CopyRows(TCopyFields::Link, QList<qint64>{2}).Value(), u"L2\r\n"_s);
    // An empty id list copies nothing, unlike nullopt which copies all.
    EXPECT_EQ(m_store->List().CopyRows(TCopyFields::Link, QList<qint64>{}).Value(), QString());

    QList<qint64> many{1, 3};
    // Ids 1000 to 2199 do not exist, so only rows 1 and 3 are counted as deleted.
    for (qint64 id = 1000; id < 2200; ++id)
        many.append(id); // more IDs than one statement binds
    const TResult<qint64> deleted = m_store->List().DeleteRows(many);
    ASSERT_TRUE(deleted.Ok()) << deleted.ErrorText().toStdString();
    EXPECT_EQ(deleted.Value(), 2);
    EXPECT_EQ(Ids(u"s.csv"_s), (QList<qint64>{2, 4}));
}

TEST_F(ItemStoreTest, KeyPool)
{
    OpenStore();
    // An empty pool gives NoneLeft and a key with id 0.
    EXPECT_EQ(m_store->Keys().TakeKey().result, TTakeResult::NoneLeft);
    EXPECT_EQ(m_store->Keys().TakeKey().key.id, 0);

    const qint64 first = m_store->Keys().AddKey(u"key1"_s, u"secret1"_s).Value();
    const qint64 second = m_store->Keys().AddKey(u"key2"_s, u"secret2"_s).Value();
    TKeyClaim claim = m_store->Keys().TakeKey();
    ASSERT_EQ(claim.result, TTakeResult::Taken);
    EXPECT_EQ(claim.key.id, first);
    EXPECT_EQ(claim.key.appKey, u"key1"_s);
    EXPECT_EQ(claim.key.appSecret, u"secret1"_s);
    EXPECT_EQ(m_store->Keys().TakeKey().key.id, first) << "the key in use is handed out again";

    // Retiring moves TakeKey to the next key by id; with both retired nothing is left.
    ASSERT_TRUE(m_store->Keys().RetireKey(first));
    EXPECT_EQ(m_store->Keys().TakeKey().key.id, second);
    ASSERT_TRUE(m_store->Keys().RetireKey(second));
    EXPECT_EQ(m_store->Keys().TakeKey().result, TTakeResult::NoneLeft);

    const TResult<QList<TAppKey>> keys = m_store->Keys().ListKeys();
    ASSERT_TRUE(keys.Ok());
    ASSERT_EQ(keys.Value().size(), 2);
    EXPECT_EQ(keys.Value()[0].state, TAppKey::UsedUp);
    EXPECT_EQ(keys.Value()[1].state, TAppKey::UsedUp);

    // Resetting makes used-up keys available again from the first.
    ASSERT_TRUE(m_store->Keys().ResetKeyPool());
    EXPECT_EQ(m_store->Keys().TakeKey().key.id, first);
    // Removing the first key leaves the second as the one handed out.
    ASSERT_TRUE(m_store->Keys().RemoveKey(first));
    EXPECT_EQ(m_store->Keys().TakeKey().key.id, second);

    {
        TSideConnection side(m_path);
        side.Exec(u"DROP TABLE SetApp"_s);
    }
    claim = m_store->Keys().TakeKey();
    // With SetApp gone the claim fails with the key heading and an empty key.
    EXPECT_EQ(claim.result, TTakeResult::Failed);
    EXPECT_TRUE(claim.error.startsWith(kTakeKeyFailed)) << claim.error.toStdString();
    EXPECT_TRUE(claim.key.appKey.isEmpty());
}

TEST_F(ItemStoreTest, AppSecretsNeverStayInTheDatabase)
{
    OpenStore();
    const qint64 id = m_store->Keys().AddKey(u"key1"_s, u"secret1"_s).Value();
    {
        TSideConnection side(m_path);
        // Writes a secret straight into AppSecret, as an older file would hold it.
        side.Exec(
            u"INSERT INTO SetApp (Appkey, AppSecret, IsUsed) VALUES ('old', 'oldsecret', 0)"_s);
        // Keys added through the store leave AppSecret empty.
        EXPECT_EQ(side.Column(u"SELECT AppSecret FROM SetApp ORDER BY ID"_s),
                  (QVariantList{QString(), u"oldsecret"_s}));
    }
    // Opening the file again moves the secret an older file held in clear.
    OpenStore();
    {
        TSideConnection side(m_path);
        EXPECT_EQ(side.Column(u"SELECT AppSecret FROM SetApp ORDER BY ID"_s),
                  (QVariantList{QString(), QString()}));
    }
    const TResult<QList<TAppKey>> keys = m_store->Keys().ListKeys();
    ASSERT_EQ(keys.Value().size(), 2);
    EXPECT_EQ(keys.Value()[0].appSecret, u"secret1"_s);
    EXPECT_EQ(keys.Value()[1].appSecret, u"oldsecret"_s);
    ASSERT_TRUE(m_store->Keys().RemoveKey(id));
    // Secrets are kept under SetApp/ and the key id; after RemoveKey that entry reads back empty.
    const TResult<QString> secret = m_secrets->Read(u"SetApp/"_s + QString::number(id));
    ASSERT_TRUE(secret);
    EXPECT_TRUE(secret.Value().isEmpty());

    TItemStore withoutSecrets(m_path);
    // With no secret store attached a key cannot be added.
    EXPECT_FALSE(withoutSecrets.Keys().AddKey(u"k"_s, u"s"_s).Ok());
}

TEST_F(ItemStoreTest, ImageClaimSettleAndReuse)
{
    OpenStore();
    // An address holding a quote and a percent escape must be stored and matched as given.
    const QString address = u"http://img.example.com/it's%20a.jpg"_s;
    const TImageTable table = TImageTable::Description;

    EXPECT_EQ(m_store->Images().ClaimImage(address, table, true).kind, TImageClaim::Download);
    // Once claimed for download, the address is NotReady to every further claim until settled,
    // with or without reuse.
    EXPECT_EQ(m_store->Images().ClaimImage(address, table, true).kind, TImageClaim::NotReady);
    EXPECT_EQ(m_store->Images().ClaimImage(address, table, false).kind, TImageClaim::NotReady);
    // The wireless table is separate.
    EXPECT_EQ(m_store->Images().ClaimImage(address, TImageTable::Wireless, true).kind,
              TImageClaim::Download);

    ASSERT_TRUE(
        m_store->Images().SettleImage(address, u"D:\\img\\A.jpg"_s, table, true, u"img/A.jpg"_s));
    TImageClaim reuse = m_store->Images().ClaimImage(address, table, true);
    ASSERT_EQ(reuse.kind, TImageClaim::Reuse);
    EXPECT_EQ(reuse.localName, u"D:\\img\\A.jpg"_s);
    EXPECT_EQ(reuse.replacement, u"img/A.jpg"_s);
    EXPECT_TRUE(reuse.deleteWidthHeight);
    EXPECT_TRUE(reuse.succeeded);

    // Without reuse a settled image is claimed again, and is not ready meanwhile.
    EXPECT_EQ(m_store->Images().ClaimImage(address, table, false).kind, TImageClaim::Download);
    EXPECT_EQ(m_store->Images().ClaimImage(address, table, true).kind, TImageClaim::NotReady);

    ASSERT_TRUE(m_store->Images().FailImage(address, table));
    // A failed image is reused as a known failure without a local file, so with reuse it is not
    // fetched again.
    reuse = m_store->Images().ClaimImage(address, table, true);
    ASSERT_EQ(reuse.kind, TImageClaim::Reuse);
    EXPECT_TRUE(reuse.localName.isEmpty());
    EXPECT_FALSE(reuse.succeeded);

    // Settled as a success without a local file: it must be downloaded even with reuse.
    const QString other = u"http://img.example.com/b.jpg"_s;
    ASSERT_EQ(m_store->Images().ClaimImage(other, table, true).kind, TImageClaim::Download);
    ASSERT_TRUE(m_store->Images().SettleImage(other, {}, table, false, {}));
    // Reuse needs a local name: a success settled without one is downloaded again.
    EXPECT_EQ(m_store->Images().ClaimImage(other, table, true).kind, TImageClaim::Download);

    ASSERT_TRUE(m_store->Images().ClearEndedRuns(m_dir.path()));
    // After ClearEndedRuns both tables hand out Download again for the address.
    EXPECT_EQ(m_store->Images().ClaimImage(address, table, true).kind, TImageClaim::Download);
    EXPECT_EQ(m_store->Images().ClaimImage(address, TImageTable::Wireless, true).kind,
              TImageClaim::Download);
}

// Two runs on one data folder keep their own rows: each downloads an address for itself, and
// clearing the rows of ended runs leaves a living run's claims alone.
TEST_F(ItemStoreTest, ImageRowsBelongToTheirRun)
{
    OpenStore();
    // The lease marks this run as living in the folder; its id owns the claims made as first.
    TResult<std::unique_ptr<TRunLease>> living = TRunLease::Take(m_dir.path());
    ASSERT_TRUE(living) << living.ErrorText().toStdString();
    const TImageOwner first{living.Value()->Id(), 1};
    const TImageOwner ended{u"run-that-ended"_s, 1};
    const QString address = u"http://img.example.com/shared.jpg"_s;
    const TImageTable table = TImageTable::Description;

    EXPECT_EQ(m_store->Images().ClaimImage(address, table, true, first).kind,
              TImageClaim::Download);
    // Each run claims the address for itself, so both are told to download.
    EXPECT_EQ(m_store->Images().ClaimImage(address, table, true, ended).kind,
              TImageClaim::Download);
    ASSERT_TRUE(m_store->Images().SettleImage(address, u"/a/1.jpg"_s, table, false, u"r1"_s,
                                              ended));
    // The settled row of one run does not release the other's claim.
    EXPECT_EQ(m_store->Images().ClaimImage(address, table, true, first).kind,
              TImageClaim::NotReady);

    ASSERT_TRUE(m_store->Images().ClearEndedRuns(m_dir.path()));
    // The living run's claim survives ClearEndedRuns, while the ended run's row is cleared and it
    // downloads again.
    EXPECT_EQ(m_store->Images().ClaimImage(address, table, true, first).kind,
              TImageClaim::NotReady);
    EXPECT_EQ(m_store->Images().ClaimImage(address, table, true, ended).kind,
              TImageClaim::Download);
}

// A thread's connection is gone once the thread is: a QThread's before wait() returns, any
// other thread's with the thread, the main thread's with the store.
TEST_F(ItemStoreTest, ThreadConnectionsCloseWithTheirThread)
{
    OpenStore();
    // Taken after OpenStore, so the main thread's connection is already counted.
    const qsizetype before = QSqlDatabase::connectionNames().size();
    const auto claim = [this, before](TImageClaim::TKind expected) {
        EXPECT_EQ(m_store->Images().ClaimImage(u"w"_s, TImageTable::Description, true).kind,
                  expected);
        // Inside the thread the claim adds one connection of its own.
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), before + 1);
    };
    std::thread worker(claim, TImageClaim::Download);
    worker.join();
    // Once the std::thread is joined its connection is gone.
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), before);

    const std::unique_ptr<QThread> qtWorker(
        QThread::create([&claim] { claim(TImageClaim::NotReady); }));
    qtWorker->start();
    // A 30-second limit keeps a stuck thread from hanging the test run.
    ASSERT_TRUE(qtWorker->wait(QDeadlineTimer(30000)));
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), before);

    m_store.reset();
    // Resetting the store closes the main thread's connection too.
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), before - 1);
}

} // namespace
