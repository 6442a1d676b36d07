// Files of older and newer schema versions meeting this program's start-up.
#include "store/item_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/item_store.h"
#include "store/store_messages.h"
#include "common/side_connection.h"

using namespace shopharvest;
using shopharvest::test::TSideConnection;

namespace {

// Fixture that gives each test a fresh temporary folder and the database path inside it; no
// database file exists until a test creates one.
class SchemaVersionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        m_path = TItemDatabase::DatabasePathIn(m_dir.path());
    }

    // Reads the file's schema version through a separate side connection, so the code under test
    // holds no connection for the check; a file that never set a version reads as 0.
    int FileVersion()
    {
        TSideConnection side(m_path);
        return side.Column(u"PRAGMA user_version"_s).value(0).toInt();
    }

    QTemporaryDir m_dir;
    QString m_path;
};

// The file written by the store before schema versions existed: every row, key and image
// is found unchanged, and the file is at the current version afterwards.
TEST_F(SchemaVersionsTest, FileOfTheFirstReleasesOpensUnchanged)
{
    // The fixture file is copied, not opened in place, so every run starts from the same bytes;
    // setPermissions makes the copy owner-writable whatever the source allowed, since the upgrade
    // writes to it.
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(SHOPHARVEST_TEST_DATA "/store/version0_DB1.MDB"), m_path));
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    // The copy must still be at version 0, or the start-up would not take the upgrade path this
    // test is about.
    ASSERT_EQ(FileVersion(), 0);

    TItemStore store(m_path);
    const TResult<qint64> opened = store.Open();
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
    // Four: every row of the old file counts as waiting, the one an old program had taken
    // included, as the expected table below shows.
    EXPECT_EQ(opened.Value(), 4);

    const TResult<QList<TItemRow>> rows = store.List().ListAllRows({});
    ASSERT_TRUE(rows.Ok()) << rows.ErrorText().toStdString();
    const struct
    {
        QString name;
        std::optional<qint64> priceUnits;
        QString link;
        bool taken;
    } expected[] = {
        // Taken by a program of the first releases, which recorded no run: it waits again.
        {u"红色 连衣裙 新款"_s, 1285000, u"http://item.example.com/item.htm?id=101"_s, false},
        {u"纯棉 T恤 男款"_s, 390000, u"http://item.example.com/item.htm?id=102"_s, false},
        {u"羊毛 围巾"_s, 9900, u"http://item.example.com/item.htm?id=103"_s, false},
        {u"待定"_s, std::nullopt, u"http://item.example.com/item.htm?id=104"_s, false},
    };
    // IDs are checked as 1, 2, 3, 4 in list order, so the upgrade must neither renumber nor
    // reorder rows.
    ASSERT_EQ(rows.Value().size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < rows.Value().size(); ++i) {
        const TItemRow& row = rows.Value()[i];
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(row.id, i + 1);
        EXPECT_EQ(row.name, expected[i].name);
        EXPECT_EQ(row.price.has_value(), expected[i].priceUnits.has_value());
        // Units are compared only when both sides have a price; the row without one must stay
        // without, which the has_value check above already covers.
        if (row.price && expected[i].priceUnits) {
            EXPECT_EQ(row.price->units, *expected[i].priceUnits);
        }
        EXPECT_EQ(row.link, expected[i].link);
        EXPECT_EQ(row.fileName, u"宝贝"_s);
        EXPECT_EQ(row.taken, expected[i].taken);
    }

    // The key's secret lives in the secret store, never in the file.
    const TResult<QList<TAppKey>> keys = store.Keys().ListKeys();
    ASSERT_TRUE(keys.Ok()) << keys.ErrorText().toStdString();
    ASSERT_EQ(keys.Value().size(), 1);
    EXPECT_EQ(keys.Value()[0].id, 1);
    EXPECT_EQ(keys.Value()[0].appKey, u"23456789"_s);
    EXPECT_EQ(keys.Value()[0].state, TAppKey::InUse);

    // The description image recorded in the old file is claimed back with its old local name and
    // replacement text unchanged.
    const TImageClaim description = store.Images().ClaimImage(
        u"http://img.example.com/desc/一.jpg"_s, TImageTable::Description, true);
    ASSERT_EQ(description.kind, TImageClaim::Reuse) << description.error.toStdString();
    EXPECT_EQ(description.localName, u"D:\\店铺\\images\\一.jpg"_s);
    EXPECT_EQ(description.replacement, u"images/一.jpg"_s);
    EXPECT_TRUE(description.deleteWidthHeight);
    EXPECT_TRUE(description.succeeded);
    const TImageClaim wireless = store.Images().ClaimImage(u"http://img.example.com/wap/二.png"_s,
                                                           TImageTable::Wireless, true);
    ASSERT_EQ(wireless.kind, TImageClaim::Reuse) << wireless.error.toStdString();
    // The wireless image is reused too, yet it comes back with no local name and not marked as
    // succeeded.
    EXPECT_TRUE(wireless.localName.isEmpty());
    EXPECT_FALSE(wireless.succeeded);

    // After opening, the file is at the current version, the secret column holds no text, and each
    // image table still has exactly its one row.
    TSideConnection side(m_path);
    EXPECT_EQ(side.Column(u"PRAGMA user_version"_s).value(0).toInt(),
              TItemDatabase::SchemaVersion());
    EXPECT_EQ(side.Column(u"SELECT AppSecret FROM SetApp"_s), QVariantList{QString()});
    EXPECT_EQ(side.Column(u"SELECT COUNT(*) FROM images"_s).value(0).toInt(), 1);
    EXPECT_EQ(side.Column(u"SELECT COUNT(*) FROM wapimages"_s).value(0).toInt(), 1);
}

// Each case starts from a different version-0 state and must end with the same complete schema, so
// every step has to work from each of them.
TEST_F(SchemaVersionsTest, StepsBringVersionZeroFilesUpToDate)
{
    struct TCase
    {
        const char* name;
        QString script; // statements run on an empty file first; empty: no file at all
    };
    const TCase cases[] = {
        {"a new file", {}},
        {"an empty SQLite file", u"-- nothing"_s},
        {"an older layout without the price and image state columns",
         QStringLiteral(SHOPHARVEST_TEST_DATA "/store/old_layout.sql")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The -wal and -shm companions are removed as well, so nothing from the previous case is
        // replayed into this one.
        for (const char16_t* suffix : {u"", u"-wal", u"-shm"})
            QFile::remove(m_path + QStringView(suffix));
        // A path ending in .sql is run as a script that builds the old layout; any other non-empty
        // text only creates an SQLite file with no tables, still at version 0.
        if (!c.script.isEmpty() && c.script.endsWith(u".sql"_s)) {
            TSideConnection side(m_path);
            side.ExecScript(c.script);
        } else if (!c.script.isEmpty()) {
            TSideConnection side(m_path);
            side.Exec(u"PRAGMA user_version = 0"_s);
        }
        {
            TItemDatabase database(m_path);
            const TResult<qint64> opened = database.Open();
            ASSERT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
        }
        TSideConnection side(m_path);
        EXPECT_EQ(side.Column(u"PRAGMA user_version"_s).value(0).toInt(),
                  TItemDatabase::SchemaVersion());
        // Columns, tables and both run_weburl indexes are checked, so a start point that skipped
        // any step would fail here.
        EXPECT_TRUE(side.Columns(u"baby"_s).contains(u"宝贝价格"_s));
        for (const QString& table : {u"images"_s, u"wapimages"_s}) {
            EXPECT_TRUE(side.Columns(table).contains(u"IsReady"_s)) << table.toStdString();
            EXPECT_TRUE(side.Columns(table).contains(u"DeleteWH"_s)) << table.toStdString();
        }
        for (const QString& table : {u"SetApp"_s, u"ppcat"_s, u"ppattr"_s, u"ppoption"_s})
            EXPECT_FALSE(side.Columns(table).isEmpty()) << table.toStdString();
        EXPECT_EQ(side.Column(u"SELECT name FROM sqlite_master WHERE type = 'index' AND "
                              u"name IN ('images_run_weburl', 'wapimages_run_weburl') ORDER BY name"_s)
                      .size(),
                  2);
    }
}

// A view holding the name of a table the step creates makes that step fail part-way; the whole
// step must then be rolled back.
TEST_F(SchemaVersionsTest, FailedStepLeavesTheFileAsItWas)
{
    {
        // A view where the step creates a table: the step fails half-way.
        TSideConnection side(m_path);
        side.Exec(u"CREATE VIEW wapimages AS SELECT 1 AS weburl"_s);
    }
    TItemDatabase database(m_path);
    const TResult<qint64> opened = database.Open();
    ASSERT_FALSE(opened.Ok());
    EXPECT_EQ(opened.ErrorKind(), TFailure::Database);
    // The text begins with the create-tables message and a newline, followed by the database's own
    // detail.
    EXPECT_TRUE(opened.ErrorText().startsWith(kCreateTablesFailed.toString() + u'\n'))
        << opened.ErrorText().toStdString();

    TSideConnection side(m_path);
    EXPECT_EQ(side.Column(u"PRAGMA user_version"_s).value(0).toInt(), 0);
    // baby, created by the same step, must be gone too, proving the step ran as one transaction.
    EXPECT_TRUE(side.Columns(u"baby"_s).isEmpty()) << "tables of the failed step were kept";
}

// A file one version newer than this program knows is refused, and neither its version nor its
// rows are changed.
TEST_F(SchemaVersionsTest, NewerFileIsRefusedAndLeftUnchanged)
{
    const int newer = TItemDatabase::SchemaVersion() + 1;
    {
        // The first open builds the current schema, so the only difference afterwards is the row
        // and the raised version set below.
        TItemDatabase database(m_path);
        ASSERT_TRUE(database.Open().Ok());
    }
    {
        TSideConnection side(m_path);
        side.Exec(u"INSERT INTO baby (宝贝名称, FileName) VALUES ('kept', 'f')"_s);
        side.Exec(u"PRAGMA user_version = %1"_s.arg(newer));
    }
    TItemStore store(m_path);
    const TResult<qint64> opened = store.Open();
    ASSERT_FALSE(opened.Ok());
    EXPECT_EQ(opened.ErrorKind(), TFailure::Refused);
    // The text is the open-failed line, a newline, then the too-new message filled with the native
    // path, the file's version and this program's version, in that order.
    EXPECT_EQ(opened.ErrorText(), kOpenDatabaseFailed.toString() + u'\n' +
                                      kDatabaseTooNew.arg(QDir::toNativeSeparators(m_path))
                                          .arg(newer)
                                          .arg(TItemDatabase::SchemaVersion()));

    TSideConnection side(m_path);
    EXPECT_EQ(side.Column(u"PRAGMA user_version"_s).value(0).toInt(), newer);
    EXPECT_EQ(side.Column(u"SELECT 宝贝名称 FROM baby"_s), QVariantList{u"kept"_s});
}

} // namespace
