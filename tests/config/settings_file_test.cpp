/*
 * Tests TSettingsFile and TSharedSettings. TSettingsFile loads and saves TSettings in
 * settings/settings_tb.ini under a home folder; it also keeps secret options in a separate store
 * and handles word-list files, a backup file and named templates in subfolders. TSharedSettings
 * hands out snapshots across threads. Each test gets a fresh temporary home from the fixture,
 * writes raw bytes or calls Save, then reads back through Load or through the plain INI reader to
 * see exactly what reached disk. Failures come back as TConfigError kinds and lesser trouble as
 * warnings. Several tests check that a failed step leaves both the settings object and the files
 * as they were.
 */
#include "config/settings_file.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "config/ini_file.h"
#include "config/settings_messages.h"
#include "common/files.h"
#include "test_support.h"

using namespace shopharvest;
using shopharvest::test::ReadBytes;
using shopharvest::test::WriteBytes;

namespace {

// The test data folder comes from the SHOPHARVEST_TEST_DATA definition; ReadBytes returns the
// sample file's raw bytes.
QByteArray Fixture(const char* name)
{
    return ReadBytes(QStringLiteral(SHOPHARVEST_TEST_DATA "/config/") + QString::fromUtf8(name));
}

class SettingsFileTest : public ::testing::Test
{
protected:
    // Every path below lives in the temporary folder, so the test body is skipped if the folder
    // could not be made.
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    // Each call builds a new object over the same home and the same secret file. An instance made
    // later therefore sees what an earlier one saved, as the reload in the no-store test relies
    // on.
    TSettingsFile File() const
    {
        return TSettingsFile(m_home.path(), MakeFileSecretStore(SecretFilePath(m_home.path())));
    }
    // Reads the saved file through ReadIniFile rather than TSettingsFile, so tests see the exact
    // keys on disk. A missing or unreadable file records a failure and yields an empty document,
    // so the calling test can go on.
    TIniDocument StoredDocument() const
    {
        const TResult<std::optional<TIniDocument>, TConfigError> read =
            ReadIniFile(File().FilePath());
        EXPECT_TRUE(read);
        EXPECT_TRUE(read && read.Value());
        return read && read.Value() ? *read.Value() : TIniDocument();
    }

    QTemporaryDir m_home;
};

// With no file, Load still succeeds and resets every option: the 9 set before becomes the default
// 5. It creates no folder; only Save does. The first Save writes every option of a Main-scope
// section that is neither secret nor read-only, and no other option.
TEST_F(SettingsFileTest, NoFileGivesDefaultsAndTheFirstSaveWritesEveryKey)
{
    const TSettingsFile file = File();
    TSettings settings;
    settings.SetInt(TOption::DBListThreadNum, 9);
    const TConfigResult<> loaded = file.Load(settings);
    ASSERT_TRUE(loaded) << loaded.ErrorText().toStdString();
    EXPECT_EQ(settings.Int(TOption::DBListThreadNum), 5);
    EXPECT_EQ(settings.Int(TOption::PageTimeout), 60);
    EXPECT_FALSE(QFileInfo::exists(file.Folder()));

    ASSERT_TRUE(file.Save(settings));
    EXPECT_EQ(file.FilePath(), QDir(m_home.path()).filePath(u"settings/settings_tb.ini"_s));
    const TIniDocument document = StoredDocument();
    for (const TOptionDef& def : AllOptions()) {
        const QStringView section = SectionDef(def.section).Name();
        const auto value = document.Value(section, def.Key());
        const bool written = SectionDef(def.section).scope == TSectionScope::Main &&
                             !def.IsSecret() && !def.IsReadOnly();
        ASSERT_EQ(value.has_value(), written) << def.Key().toString().toStdString();
        if (written) {
            EXPECT_EQ(*value, settings.FormatValue(def.id)) << def.Key().toString().toStdString();
        }
    }
    // Empty lists create no files.
    EXPECT_EQ(QDir(file.Folder()).entryList(QDir::Files), QStringList{u"settings_tb.ini"_s});
}

// In the fixture, ExpressCost holds text ParseStoredValue cannot read, so it keeps its default of
// 10 while its neighbours are read leniently.
TEST_F(SettingsFileTest, NamesInOtherCaseAndSpacingAndOddValues)
{
    const TSettingsFile file = File();
    ASSERT_TRUE(WriteBytes(file.FilePath(), Fixture("odd_names.ini")));
    TSettings settings;
    ASSERT_TRUE(file.Load(settings));
    EXPECT_FALSE(settings.Bool(TOption::ImageFirstOrgin));
    EXPECT_EQ(settings.Int(TOption::ImageMulCount), 4);
    EXPECT_EQ(settings.Int(TOption::SaleNumber), 12);
    EXPECT_TRUE(settings.Bool(TOption::BabyTITLEcharReplace));
    EXPECT_EQ(settings.Money(TOption::PostalCost), *ParseMoney(u"12.5"));
    EXPECT_EQ(settings.Money(TOption::ExpressCost), *ParseMoney(u"10")); // unreadable: default
    EXPECT_EQ(settings.Money(TOption::EMSCost), *ParseMoney(u"1234.75"));
    EXPECT_EQ(settings.Money(TOption::Baby_num1), *ParseMoney(u"3.25"));
    EXPECT_EQ(settings.Date(TOption::UDapproveDate), QDate(2014, 5, 6));
    EXPECT_EQ(settings.Time(TOption::UDapproveTime), QTime(8, 30, 15));
    EXPECT_EQ(settings.Int(TOption::UDBabyNumber), 99);
    EXPECT_EQ(settings.Int(TOption::DBListThreadNum), 20);
    EXPECT_EQ(settings.Int(TOption::PageTimeout), 30);
    EXPECT_FALSE(settings.Bool(TOption::MessAll));

    // Saving keeps the unknown section SomeOtherEdition and writes values in canonical form
    // (12.5). It updates RENAMEimage under the spelling found in the file instead of adding a
    // second RENAMEIMAGE, which is why the filter finds only it and RENAMEIMAGE_Wap.
    ASSERT_TRUE(file.Save(settings));
    const TIniDocument document = StoredDocument();
    EXPECT_EQ(document.Value(u"SomeOtherEdition", u"KeepMe"), u"yes"_s);
    EXPECT_EQ(document.Value(u"USERDEFINE", u"PostalCost"), u"12.5"_s);
    EXPECT_EQ(document.Value(u"RENAMEIMAGE", u"ImageFirstOrgin"), u"0"_s);
    EXPECT_EQ(document.SectionNames().filter(u"RENAMEimage"_s, Qt::CaseInsensitive),
              (QStringList{u"RENAMEimage"_s, u"RENAMEIMAGE_Wap"_s}));
    TSettings reloaded;
    ASSERT_TRUE(file.Load(reloaded));
    EXPECT_EQ(reloaded.Money(TOption::PostalCost), settings.Money(TOption::PostalCost));
    EXPECT_EQ(reloaded.Date(TOption::UDapproveDate), QDate(2014, 5, 6));
    EXPECT_FALSE(reloaded.Bool(TOption::MessAll));
}

TEST_F(SettingsFileTest, GbkFileOfAnOlderInstallLoadsAndIsSavedAsUtf8)
{
    const TSettingsFile file = File();
    ASSERT_TRUE(WriteBytes(file.FilePath(), Fixture("gbk_settings.ini")));
    TSettings settings;
    ASSERT_TRUE(file.Load(settings));
    EXPECT_EQ(settings.Text(TOption::UDKeyWord), u"连衣裙 夏季"_s);
    EXPECT_EQ(settings.Text(TOption::SaveFilePath), u"D:\\淘宝数据"_s);
    EXPECT_EQ(settings.Text(TOption::UDCity), u"杭州"_s);
    EXPECT_EQ(settings.Int(TOption::DBThreadNum), 7);

    ASSERT_TRUE(file.Save(settings));
    // A strict UTF-8 decoder flags any invalid sequence, so hasError shows that no GB18030 bytes
    // survived the save.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(ReadBytes(file.FilePath()));
    EXPECT_FALSE(utf8.hasError());
    EXPECT_TRUE(text.contains(u"UDKeyWord=连衣裙 夏季"_s));
}

// A folder at the file's path makes the file unreadable rather than missing. Load fails with
// Unreadable and leaves the 8 in place. Save fails with the same kind instead of replacing a file
// it could not read.
TEST_F(SettingsFileTest, UnreadableFileFailsTheLoadAndIsNotOverwritten)
{
    const TSettingsFile file = File();
    ASSERT_TRUE(QDir().mkpath(file.FilePath())); // a folder where the file should be
    TSettings settings;
    settings.SetInt(TOption::DBThreadNum, 8);
    const TConfigResult<> loaded = file.Load(settings);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.ErrorKind(), TConfigError::Unreadable);
    EXPECT_FALSE(loaded.ErrorText().isEmpty());
    EXPECT_EQ(settings.Int(TOption::DBThreadNum), 8);
    const TConfigResult<> saved = file.Save(settings);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.ErrorKind(), TConfigError::Unreadable);
    EXPECT_TRUE(QFileInfo(file.FilePath()).isDir());
}

// A settings file that holds no settings is kept: moved aside under a dated name, with a word
// naming both files, before the defaults are used; a UTF-16 file is read as what it is.
TEST_F(SettingsFileTest, FileWithoutSettingsIsMovedAsideAndSaid)
{
    struct TCase
    {
        const char* name;
        QByteArray bytes;
    };
    // Each byte is (i × 131 + 7) mod 256. Since 131 is odd, i × 131 covers all 256 values once per
    // 256 steps, so the 512 bytes hold every byte value exactly twice, zero included, and every
    // run sees the same input.
    QByteArray random(512, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 131 + 7) % 256);
    const TCase cases[] = {
        {"random bytes", random},
        {"empty", QByteArray()},
        {"no section", "DBThreadNum=3\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TSettingsFile file = File();
        // Each case starts from an empty folder, so the single moved-aside file counted below
        // belongs to that case.
        QDir(file.Folder()).removeRecursively();
        ASSERT_TRUE(WriteBytes(file.FilePath(), c.bytes));
        TSettings settings;
        settings.SetInt(TOption::DBThreadNum, 8);
        const TConfigResult<> loaded = file.Load(settings);
        ASSERT_TRUE(loaded) << loaded.ErrorText().toStdString();
        // Comparing with a fresh TSettings instead of a literal keeps the check valid whatever the
        // default is; the 8 set before Load must be gone.
        EXPECT_EQ(settings.Int(TOption::DBThreadNum), TSettings().Int(TOption::DBThreadNum));
        EXPECT_FALSE(QFile::exists(file.FilePath()));
        // The glob pins only "settings_tb.unreadable-" and ".ini", not the dated part between.
        // Exactly one such file must exist, byte for byte the original, and the single warning
        // names both it and the original path in native separators.
        const QStringList aside =
            QDir(file.Folder()).entryList({u"settings_tb.unreadable-*.ini"_s}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadBytes(QDir(file.Folder()).filePath(aside.first())), c.bytes);
        ASSERT_EQ(loaded.Warnings().size(), 1);
        EXPECT_TRUE(loaded.Warnings().first().contains(QDir::toNativeSeparators(file.FilePath())));
        EXPECT_TRUE(loaded.Warnings().first().contains(aside.first()));
    }

    const TSettingsFile file = File();
    QDir(file.Folder()).removeRecursively();
    const QString text = u"[UPDATEINFO]\r\nDBThreadNum=3\r\n"_s;
    // FF FE is the UTF-16 little-endian byte-order mark, followed by the text's 16-bit units at
    // two bytes each. Such a file must load with no warning and no move.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(WriteBytes(file.FilePath(), utf16));
    TSettings settings;
    const TConfigResult<> loaded = file.Load(settings);
    ASSERT_TRUE(loaded) << loaded.ErrorText().toStdString();
    EXPECT_TRUE(loaded.Warnings().isEmpty());
    EXPECT_EQ(settings.Int(TOption::DBThreadNum), 3);
}

// Load given a list of sections reads only those. NormalPrice keeps the 7 set before, although the
// file holds 2.
TEST_F(SettingsFileTest, LoadingOneSectionLeavesTheOthersAlone)
{
    const TSettingsFile file = File();
    ASSERT_TRUE(WriteBytes(file.FilePath(),
                           "[UPDATEINFO]\r\nDBThreadNum=3\r\n[PRICE]\r\nNormalPrice=2\r\n"));
    TSettings settings;
    settings.SetMoney(TOption::NormalPrice, *ParseMoney(u"7"));
    const TSection only[] = {TSection::UPDATEINFO};
    ASSERT_TRUE(file.Load(settings, only));
    EXPECT_EQ(settings.Int(TOption::DBThreadNum), 3);
    EXPECT_EQ(settings.Money(TOption::NormalPrice), *ParseMoney(u"7"));
}

// With no stored UDValiDate, the value follows SaveDataType, and 3 gives 5. Once the file holds
// UDValiDate=2, the stored value wins on the next load into the same object.
TEST_F(SettingsFileTest, ValidityFollowsTheDataFormatWhenNotStored)
{
    const TSettingsFile file = File();
    ASSERT_TRUE(WriteBytes(file.FilePath(), "[OtherINFO]\r\nSaveDataType=3\r\n"));
    TSettings settings;
    ASSERT_TRUE(file.Load(settings));
    EXPECT_EQ(settings.Int(TOption::UDValiDate), 5);
    ASSERT_TRUE(WriteBytes(file.FilePath(),
                           "[OtherINFO]\r\nSaveDataType=3\r\n[USERDEFINE]\r\nUDValiDate=2\r\n"));
    ASSERT_TRUE(file.Load(settings));
    EXPECT_EQ(settings.Int(TOption::UDValiDate), 2);
}

// The checks search the raw bytes for both the values and the key names, so neither can reach the
// file. The permission mask must come out empty: no read or write access for group or others.
TEST_F(SettingsFileTest, SecretsNeverReachTheSettingsFile)
{
    const TSettingsFile file = File();
    TSettings settings;
    settings.SetText(TOption::PPassW, u"proxy-pass-7"_s);
    settings.SetText(TOption::LoginCookie, u"cookie2=abcdef"_s);
    settings.SetText(TOption::App_Secret, u"app-secret-9"_s);
    ASSERT_TRUE(file.Save(settings));

    const QByteArray stored = ReadBytes(file.FilePath());
    for (const char* text :
         {"proxy-pass-7", "abcdef", "app-secret-9", "PPassW", "LoginCookie", "App_Secret"})
        EXPECT_FALSE(stored.contains(text)) << text;
    EXPECT_EQ(QFileInfo(SecretFilePath(m_home.path())).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());

    TSettings reloaded;
    ASSERT_TRUE(file.Load(reloaded));
    EXPECT_EQ(reloaded.Text(TOption::PPassW), u"proxy-pass-7"_s);
    EXPECT_EQ(reloaded.Text(TOption::LoginCookie), u"cookie2=abcdef"_s);
    EXPECT_EQ(reloaded.Text(TOption::App_Secret), u"app-secret-9"_s);
}

// An older file may hold secrets in clear text; Load reads them. Any Save, even one limited to
// UPDATEINFO, moves them out of the INI and into the store, leaving neighbours such as PServer
// untouched. The reload then finds them in the store.
TEST_F(SettingsFileTest, ClearSecretOfAnOlderFileMovesToTheStoreOnTheNextSave)
{
    const TSettingsFile file = File();
    ASSERT_TRUE(WriteBytes(
        file.FilePath(),
        "[ProxyOption]\r\nPServer=10.0.0.1\r\nPPassW=old-pass\r\n[TOPAPP]\r\nApp_Secret=s3\r\n"));
    TSettings settings;
    ASSERT_TRUE(file.Load(settings));
    EXPECT_EQ(settings.Text(TOption::PPassW), u"old-pass"_s);

    const TSection only[] = {TSection::UPDATEINFO}; // even a save of another section moves them
    ASSERT_TRUE(file.Save(settings, only));
    const QByteArray stored = ReadBytes(file.FilePath());
    EXPECT_FALSE(stored.contains("old-pass"));
    EXPECT_FALSE(stored.contains("s3"));
    EXPECT_TRUE(stored.contains("PServer=10.0.0.1"));

    TSettings reloaded;
    ASSERT_TRUE(file.Load(reloaded));
    EXPECT_EQ(reloaded.Text(TOption::PPassW), u"old-pass"_s);
    EXPECT_EQ(reloaded.Text(TOption::App_Secret), u"s3"_s);
}

// RestoreDefaults renames the current file to the backup path, replacing the old backup, whose 2
// gives way to 9, and then loads defaults, which also clears secrets. Its value is a message that
// starts with fixed text, names the backup path and says which file name to change back.
TEST_F(SettingsFileTest, RestoreMovesTheFileToTheBackupAndLoadsDefaults)
{
    const TSettingsFile file = File();
    ASSERT_TRUE(WriteBytes(file.BackupPath(), "[UPDATEINFO]\r\nDBThreadNum=2\r\n"));
    TSettings settings;
    settings.SetInt(TOption::DBThreadNum, 9);
    settings.SetText(TOption::PPassW, u"pw"_s);
    ASSERT_TRUE(file.Save(settings));

    const TConfigResult<QString> restored = file.RestoreDefaults(settings);
    ASSERT_TRUE(restored) << restored.ErrorText().toStdString();
    EXPECT_TRUE(restored.Value().startsWith(u"还原成功，所有选项已经恢复到默认设置！"_s));
    EXPECT_TRUE(restored.Value().contains(QDir::toNativeSeparators(file.BackupPath())));
    EXPECT_TRUE(restored.Value().contains(u"把settings_bak_tb.ini改成settings_tb.ini"_s));
    EXPECT_TRUE(restored.Warnings().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file.FilePath()));
    EXPECT_TRUE(ReadBytes(file.BackupPath()).contains("DBThreadNum=9"));
    EXPECT_EQ(settings.Int(TOption::DBThreadNum), 5);
    EXPECT_TRUE(settings.Text(TOption::PPassW).isEmpty());
}

TEST_F(SettingsFileTest, RestoreThatCannotMoveTheFileFailsAndChangesNothing)
{
    const TSettingsFile file = File();
    TSettings settings;
    settings.SetInt(TOption::DBThreadNum, 9);
    ASSERT_TRUE(file.Save(settings));
    // A non-empty folder where the backup goes: the move fails even for the superuser.
    ASSERT_TRUE(WriteBytes(file.BackupPath() + u"/in-the-way.txt"_s, "x"));

    // The failure kind is BackupFailed and its message ends with kRetryAdvice. The settings, the
    // main file and the blocking folder all stay as they were.
    const TConfigResult<QString> restored = file.RestoreDefaults(settings);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.ErrorKind(), TConfigError::BackupFailed);
    EXPECT_TRUE(restored.ErrorText().startsWith(u"修改选项备份文件名失败，错误代码："_s))
        << restored.ErrorText().toStdString();
    EXPECT_TRUE(restored.ErrorText().endsWith(kRetryAdvice));
    EXPECT_EQ(settings.Int(TOption::DBThreadNum), 9);
    EXPECT_TRUE(ReadBytes(file.FilePath()).contains("DBThreadNum=9"));
    EXPECT_TRUE(QFileInfo::exists(file.BackupPath() + u"/in-the-way.txt"_s));
}

// Every secret that could not be kept is named: the last as the failure, the others as
// warnings; the options around them are saved all the same.
TEST_F(SettingsFileTest, SaveWithoutASecretStoreNamesEverySecretItCouldNotKeep)
{
    // With a null secret store, Save fails with Secrets but still writes the ordinary options.
    // Each secret yields one "no secret store for" line, so warnings plus the error text number as
    // many as there are secrets. The reload through a store-backed File() shows that the 6 was
    // written.
    const TSettingsFile file(m_home.path(), nullptr);
    TSettings settings;
    settings.SetInt(TOption::DBThreadNum, 6);
    const TConfigResult<> saved = file.Save(settings);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.ErrorKind(), TConfigError::Secrets);
    QStringList reported = saved.Warnings();
    reported << saved.ErrorText();
    int secrets = 0;
    for (const TOptionDef& def : AllOptions()) {
        if (!def.IsSecret())
            continue;
        ++secrets;
        EXPECT_TRUE(reported.contains(u"no secret store for "_s + SecretName(def)))
            << SecretName(def).toStdString();
    }
    EXPECT_EQ(reported.size(), secrets);

    TSettings reloaded;
    ASSERT_TRUE(File().Load(reloaded));
    EXPECT_EQ(reloaded.Int(TOption::DBThreadNum), 6);
}

// The snapshot taken before later SetList, Save, Load and Publish calls keeps its own list and
// number, while a new Snapshot returns the values published last.
TEST_F(SettingsFileTest, SnapshotIsUnaffectedByALaterLoadAndSave)
{
    const TSettingsFile file = File();
    TSharedSettings shared;
    TSettings settings;
    settings.SetList(TWordList::NotDownTitle, {u"a"_s, u"b"_s});
    settings.SetInt(TOption::DBThreadNum, 4);
    shared.Publish(settings);
    const TSettings snapshot = shared.Snapshot();

    settings.SetList(TWordList::NotDownTitle, {u"c"_s});
    settings.SetInt(TOption::DBThreadNum, 6);
    ASSERT_TRUE(file.Save(settings));
    TSettings reloaded;
    ASSERT_TRUE(file.Load(reloaded));
    shared.Publish(reloaded);

    EXPECT_EQ(snapshot.List(TWordList::NotDownTitle), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(snapshot.Int(TOption::DBThreadNum), 4);
    EXPECT_EQ(shared.Snapshot().List(TWordList::NotDownTitle), QStringList{u"c"_s});
    EXPECT_EQ(shared.Snapshot().Int(TOption::DBThreadNum), 6);
}

// A worker taking snapshots while the main thread publishes new lists sees each list whole.
TEST(SharedSettingsTest, WorkersNeverSeeAHalfFilledList)
{
    // The two lists differ in both size and content, so a list cut short or mixed from both equals
    // neither of them.
    TSharedSettings shared;
    const QStringList small(3, u"old"_s);
    const QStringList large(500, u"new"_s);
    TSettings settings;
    settings.SetList(TWordList::DownNick, small);
    shared.Publish(settings);

    std::atomic_bool done = false;
    std::atomic_int torn = 0;
    // The worker takes snapshots until done is set, and torn counts every list that is neither
    // version whole.
    std::thread worker([&] {
        while (!done) {
            const TSettings snapshot = shared.Snapshot();
            const QStringList& list = snapshot.List(TWordList::DownNick);
            if (list != small && list != large)
                ++torn;
        }
    });
    // Even i publishes the large list and odd i the small one, so each of the 2000 publishes swaps
    // the list while the worker may be reading.
    for (int i = 0; i < 2000; ++i) {
        settings.SetList(TWordList::DownNick, i % 2 ? small : large);
        shared.Publish(settings);
    }
    // done is atomic so the worker sees it and stops; join comes before torn is read, so the count
    // is final.
    done = true;
    worker.join();
    EXPECT_EQ(torn, 0);
}

// Saving only RENAMEIMAGE writes the word lists tied to that section: Imagechar1List, but not
// AddressList. SaveList then writes the single list it is given, whatever its section.
TEST_F(SettingsFileTest, WordListsGoWithTheirSection)
{
    const TSettingsFile file = File();
    TSettings settings;
    settings.SetList(TWordList::Imagechar1List, {u"旧"_s});
    settings.SetList(TWordList::AddressList, {u"http://shop.example/1"_s});
    const TSection only[] = {TSection::RENAMEIMAGE};
    ASSERT_TRUE(file.Save(settings, only));
    EXPECT_TRUE(QFileInfo::exists(file.WordListPath(TWordList::Imagechar1List)));
    EXPECT_FALSE(QFileInfo::exists(file.WordListPath(TWordList::AddressList)));

    ASSERT_TRUE(file.SaveList(TWordList::AddressList, settings));
    TSettings reloaded;
    ASSERT_TRUE(file.Load(reloaded));
    EXPECT_EQ(reloaded.List(TWordList::Imagechar1List), QStringList{u"旧"_s});
    EXPECT_EQ(reloaded.List(TWordList::AddressList), QStringList{u"http://shop.example/1"_s});
}

// A template is saved under its own name in a subfolder of the settings folder and never into the
// main file, where PTDXX stays absent. Template lists keep their empty entries.
TEST_F(SettingsFileTest, TemplatesKeepTheirOwnFileAndLists)
{
    const TSettingsFile file = File();
    TSettings settings;
    settings.SetInt(TOption::OrderID, 2);
    settings.SetBool(TOption::PTDXX, true);
    settings.SetText(TOption::Tips, u"我的模板"_s);
    settings.SetTemplateList(TTemplateList::PT1ReplaceList, {u"找"_s, u""_s});
    ASSERT_TRUE(file.SaveTemplate(u"模板A"_s, settings));
    EXPECT_EQ(file.TemplateNames(), QStringList{u"模板A"_s});
    EXPECT_FALSE(ReadBytes(file.FilePath()).contains("PTDXX"));

    TSettings loaded;
    ASSERT_TRUE(file.LoadTemplate(u"模板A"_s, loaded));
    EXPECT_EQ(loaded.Int(TOption::OrderID), 2);
    EXPECT_TRUE(loaded.Bool(TOption::PTDXX));
    EXPECT_EQ(loaded.Text(TOption::Tips), u"我的模板"_s);
    EXPECT_EQ(loaded.TemplateList(TTemplateList::PT1ReplaceList), (QStringList{u"找"_s, u""_s}));

    // A template folder written by hand with only OrderID=3 is found by name. Tips does not keep
    // template A's text but becomes the text tied to OrderID 3, so LoadTemplate resets options
    // that the template leaves out.
    ASSERT_TRUE(WriteBytes(QDir(file.Folder()).filePath(u"B/settings_tb.ini"_s),
                           "[DESCEDIT]\r\nOrderID=3\r\n"));
    ASSERT_TRUE(file.LoadTemplate(u"B"_s, loaded));
    EXPECT_EQ(loaded.Text(TOption::Tips), u"★普通替换3★"_s);

    ASSERT_TRUE(file.DeleteTemplate(u"模板A"_s));
    EXPECT_EQ(file.TemplateNames(), QStringList{u"B"_s});
    // SaveTemplate refuses these names with Refused: each is empty, contains a slash or is "..",
    // so none names a single folder inside the settings folder.
    for (const QString& bad : {u"../x"_s, u""_s, u".."_s, u"a/b"_s}) {
        const TConfigStatus saved = file.SaveTemplate(bad, settings);
        ASSERT_FALSE(saved) << bad.toStdString();
        EXPECT_EQ(saved.ErrorKind(), TConfigError::Refused) << bad.toStdString();
    }
}

} // namespace
