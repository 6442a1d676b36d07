// The save file: the start's path rules, whether an existing file may take more rows, the new
// file, and the writer that never leaves half a row behind.
#include "output/save_file.h"

#include <csignal>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/files.h"
#include "common/short_file.h"
#include "test_support.h"

using namespace shopharvest;
using namespace shopharvest::test;

namespace {

const QString kCleanedNotice =
    u"保存文件名包含了下面字符之一:\\ / * ? \" : < > | 或者 前后带空格、句点(.)，程序将自动将这些字符去掉！"_s;
const QString kSuffixNotice = u"保存文件没有后缀名，程序将自动添加！"_s;

// A header like the seller tool's current layout: a version line and two lines of columns.
const QString kHeader =
    u"version 1.00\r\ntitle\tcid\tprice\tsku_barcode\r\n宝贝名称\t宝贝类目\t宝贝价格\t"
    u"条形码\r\n"_s;

QByteArray Utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray SaveFileBytes(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + Utf16(text);
}

TEST(SaveFileTest, CheckSaveFilePaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct TCase
    {
        const char* name;
        QString entered; // below the temporary folder; empty means nothing entered
        QString expected;
        QStringList notices;
    };
    const TCase cases[] = {
        {"Kept", u"shop/items.csv"_s, u"shop/items.csv"_s, {}},
        {"UpperCaseSuffixKept", u"shop/items.CSV"_s, u"shop/items.CSV"_s, {}},
        {"SuffixAdded", u"shop/items"_s, u"shop/items.csv"_s, {kSuffixNotice}},
        {"OtherSuffixKeptInName", u"shop/list.txt"_s, u"shop/list.txt.csv"_s, {kSuffixNotice}},
        {"ForbiddenCharacterRemoved",
         u"shop/bad?name.csv"_s,
         u"shop/badname.csv"_s,
         {kCleanedNotice}},
        {"EntityAndPercentRemoved",
         u"shop/50%&amp;off.csv"_s,
         u"shop/50off.csv"_s,
         {kCleanedNotice}},
        {"SpacesAndDotsTrimmed",
         u"shop/ .items. "_s,
         u"shop/items.csv"_s,
         {kCleanedNotice, kSuffixNotice}},
        // The old name " shop" also stands in the folder "a shop", which must keep its name.
        {"OnlyTheFileNameChanges", u"a shop/ shop.csv"_s, u"a shop/shop.csv"_s, {kCleanedNotice}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = CheckSaveFile(dir.filePath(c.entered));
        ASSERT_TRUE(checked) << checked.ErrorText().toStdString();
        EXPECT_EQ(checked.Value().path, dir.filePath(c.expected));
        QStringList notices = checked.Value().notices;
        notices.removeIf([](const QString& n) { return n.startsWith(u"CSV文件所在的"); });
        EXPECT_EQ(notices, c.notices);
    }
}

TEST(SaveFileTest, CheckSaveFileRefusals)
{
    const QString badPath = u"保存文件路径不合法，请重新输入！"_s;
    struct TCase
    {
        const char* name;
        QString entered;
        QString message;
    };
    const TCase cases[] = {
        {"Nothing", u"  "_s, u"请输入保存文件！"_s},
        {"Relative", u"shop/items.csv"_s, badPath},
        {"ForbiddenInFolder", u"/tmp/bad?dir/items.csv"_s, badPath},
        {"FolderEndsWithDot", u"/tmp/dir./items.csv"_s, badPath},
        {"FolderStartsWithSpace", u"/tmp/ dir/items.csv"_s, badPath},
        {"EntityInFolder", u"/tmp/a&amp;b/items.csv"_s, badPath},
        {"NothingLeftOfTheName", u"/tmp/???.csv"_s, badPath},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = CheckSaveFile(c.entered);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.ErrorKind(), TSaveFileError::Refused);
        EXPECT_TRUE(checked.ErrorText().startsWith(c.message)) << checked.ErrorText().toStdString();
    }
}

// Rows appended to a file are only of use when the seller tool reads them as rows of the
// chosen layout: the file must hold that layout's header in UTF-16LE and end on a whole line.
TEST(SaveFileTest, MergeTargets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString row = u"宝贝\t50011999\t9.90\t\r\n"_s;
    struct TCase
    {
        const char* name;
        QByteArray bytes;
        bool mergeable;
        TMergePlan plan;
        QString found; // part of the refusal, naming what the file holds
    };
    const TCase cases[] = {
        {"SameHeaderAndRows", SaveFileBytes(kHeader + row + row), true, TMergePlan::AppendRows, {}},
        {"HeaderOnly", SaveFileBytes(kHeader), true, TMergePlan::AppendRows, {}},
        {"Empty", {}, true, TMergePlan::WriteHeader, {}},
        {"HeaderWithoutTheExtraColumns",
         SaveFileBytes(u"version 1.00\r\ntitle\tcid\tprice\r\n宝贝名称\t宝贝类目\t宝贝价格\r\n"_s +
                       row),
         false,
         {},
         u"第 2 行为“title\tcid\tprice”"_s},
        {"OtherLayout",
         SaveFileBytes(u"title\tcid\r\n"_s + row),
         false,
         {},
         u"第 1 行为“title\tcid”，当前数据格式为“version 1.00”"_s},
        {"Utf8WithMark", "\xEF\xBB\xBF" + kHeader.toUtf8(), false, {}, u"UTF-8 文件"_s},
        {"Utf8WithoutMark",
         kHeader.toUtf8(),
         false,
         {},
         u"没有 UTF-16LE 字节顺序标记的文本文件（UTF-8 或 ANSI 编码），第一行为“version 1.00”"_s},
        {"Utf16WithoutMark", Utf16(kHeader), false, {}, u"（FF FE）"_s},
        {"HalfRowAtTheEnd",
         SaveFileBytes(kHeader + u"宝贝\t500"_s),
         false,
         {},
         u"最后一行不完整"_s},
        {"HalfCharacterAtTheEnd",
         SaveFileBytes(kHeader + row) + "\x41",
         false,
         {},
         u"奇数个字节"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + u".csv"_s);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        const auto target = CheckMergeTarget(path, kHeader);
        EXPECT_EQ(target.Ok(), c.mergeable) << target.ErrorText().toStdString();
        if (c.mergeable) {
            EXPECT_EQ(target.Value(), c.plan);
        } else {
            EXPECT_EQ(target.ErrorKind(), TSaveFileError::NotMergeable);
            EXPECT_TRUE(target.ErrorText().contains(c.found)) << target.ErrorText().toStdString();
        }
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

// A device or a folder is never taken for a save file, neither to merge into nor to replace.
TEST(SaveFileTest, NoSaveFileOverSomethingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(u"device.csv"_s);
    ASSERT_TRUE(QFile::link(u"/dev/full"_s, device));
    const QString folder = dir.filePath(u"folder.csv"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {device, folder}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(CheckMergeTarget(path, kHeader).ErrorKind(), TSaveFileError::NotMergeable);
        EXPECT_EQ(CreateSaveFile(path, kHeader).ErrorKind(), TSaveFileError::Refused);
    }
    EXPECT_TRUE(QFileInfo(device).isSymLink());
    EXPECT_FALSE(QFileInfo(u"/dev/full"_s).isFile());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(SaveFileTest, NewSaveFileHoldsMarkAndHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"new/folder/shop.csv"_s);
    ASSERT_TRUE(CreateSaveFile(path, kHeader));
    EXPECT_EQ(ReadBytes(path), SaveFileBytes(kHeader));
    EXPECT_TRUE(CheckMergeTarget(path, kHeader));
}

// A batch that cannot be written whole leaves the file as it was before the batch: no half
// row, and no whole row the item list still counts as not written.
TEST(SaveFileTest, FailedWriteLeavesOnlyWholeRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList first = {u"row one\r\n"_s, u"row two\r\n"_s};
    const QStringList second = {u"row three\r\n"_s, u"row four\r\n"_s};
    const QByteArray before = SaveFileBytes(kHeader + u"old row\r\n"_s);
    const qint64 firstBytes = Utf16(first.join(QString())).size();
    struct TCase
    {
        const char* name;
        qint64 budget; // bytes the file takes during the run
        QByteArray expected;
        QString error;
    };
    const TCase cases[] = {
        {"NothingTaken", 0, before, u"写入“保存文件”失败！"_s},
        {"HalfOfTheFirstRow", 7, before, u"写入“保存文件”大小不符！"_s},
        {"FirstRowWholeSecondHalf", Utf16(first[0]).size() + 3, before,
         u"写入“保存文件”大小不符！"_s},
        {"SecondBatchCut", firstBytes + 5, before + Utf16(first.join(QString())),
         u"写入“保存文件”大小不符！"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + u".csv"_s);
        ASSERT_TRUE(WriteBytes(path, before));
        TSaveFileWriter writer;
        ASSERT_TRUE(writer.Open(
            path, [&c](const QString& p) { return std::make_unique<TShortFile>(p, c.budget); }));
        auto appended = writer.Append(first);
        if (appended)
            appended = writer.Append(second);
        ASSERT_FALSE(appended);
        EXPECT_TRUE(appended.ErrorText().startsWith(c.error)) << appended.ErrorText().toStdString();
        writer.Close();
        EXPECT_EQ(ReadBytes(path), c.expected);
        EXPECT_TRUE(CheckMergeTarget(path, kHeader));
    }
}

// The same through the kernel: a file size limit makes write() stop part-way, as a full disk
// does.
TEST(SaveFileTest, KernelShortWriteIsCutBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"shop.csv"_s);
    const QByteArray before = SaveFileBytes(kHeader);
    ASSERT_TRUE(WriteBytes(path, before));
    TSaveFileWriter writer;
    ASSERT_TRUE(writer.Open(path));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = rlim_t(before.size() + 9);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto appended = writer.Append({u"row one\r\n"_s, u"row two\r\n"_s});
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(appended);
    EXPECT_TRUE(appended.ErrorText().startsWith(u"写入“保存文件”大小不符！"_s))
        << appended.ErrorText().toStdString();
    writer.Close();
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(SaveFileTest, RowsFollowWhatTheFileHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"shop.csv"_s);
    ASSERT_TRUE(WriteBytes(path, SaveFileBytes(kHeader + u"old row\r\n"_s)));
    {
        TSaveFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        ASSERT_TRUE(writer.Append({u"new row\r\n"_s}));
        ASSERT_TRUE(writer.Append({u"last row\r\n"_s}));
    }
    EXPECT_EQ(ReadBytes(path), SaveFileBytes(kHeader + u"old row\r\nnew row\r\nlast row\r\n"_s));
}

// A disk that is full is said to be full, naming the file (the system's always-full device).
TEST(SaveFileTest, DeviceThatRefusesWritesFailsTheAppend)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"full.csv"_s);
    ASSERT_TRUE(QFile::link(u"/dev/full"_s, path));
    TSaveFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    const auto appended = writer.Append({u"row\r\n"_s});
    ASSERT_FALSE(appended);
    EXPECT_EQ(appended.ErrorKind(), TSaveFileError::Io);
    EXPECT_TRUE(appended.ErrorText().contains(u"磁盘已满"_s)) << appended.ErrorText().toStdString();
    EXPECT_TRUE(appended.ErrorText().contains(QDir::toNativeSeparators(path)));
}

// Of two writers on one new file, one makes it and the other finds it made and held; a start
// that is refused takes away only the file it made.
TEST(SaveFileTest, OneWriterMakesAMissingFileAndHoldsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"new/shop.csv"_s);
    TSaveFileWriter first;
    ASSERT_TRUE(first.Open(path));
    EXPECT_TRUE(first.Created());
    TSaveFileWriter second;
    const auto refused = second.Open(path);
    EXPECT_EQ(refused.ErrorKind(), TSaveFileError::InUse);
    EXPECT_TRUE(refused.ErrorText().contains(QDir::toNativeSeparators(path)));
    ASSERT_TRUE(first.WriteHeader(kHeader));
    first.Close();

    ASSERT_TRUE(second.Open(path));
    EXPECT_FALSE(second.Created());
    second.Discard();
    EXPECT_EQ(ReadBytes(path), SaveFileBytes(kHeader));

    QFile::remove(path);
    TSaveFileWriter refusedStart;
    ASSERT_TRUE(refusedStart.Open(path));
    refusedStart.Discard();
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A save file that cannot be opened is named with the system's reason.
TEST(SaveFileTest, OpenFailureNamesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(u"folder.csv"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    TSaveFileWriter writer;
    const auto opened = writer.Open(folder);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.ErrorText().startsWith(u"打开“保存文件”失败，错误号："_s));
    EXPECT_TRUE(opened.ErrorText().contains(QDir::toNativeSeparators(folder)))
        << opened.ErrorText().toStdString();
}

} // namespace
