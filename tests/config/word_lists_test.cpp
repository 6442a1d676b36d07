/*
 * Checks the word-list configuration layer. It covers the table that maps each list to a file name
 * and an option section, and how list files are read into lines, including line breaks, a byte
 * order mark and a list from an older install. It also covers how saving an empty list depends on
 * whether the file already exists, and the helpers that pair find/replace lines and test a text
 * against a block list. File tests work in temporary folders, so each starts from nothing.
 */
#include "config/word_lists.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/files.h"
#include "test_support.h"

using namespace shopharvest;
using shopharvest::test::ReadBytes;
using shopharvest::test::WriteBytes;

namespace {

// A list's file name is its name plus ".txt". A list belongs to one option section or to none, as
// AddressList shows. A section yields its lists in the order shown here, and a pair list names the
// option that decides whether spaces are ignored.
TEST(WordListsTest, FileNamesAndSections)
{
    EXPECT_EQ(WordListDef(TWordList::BabyTITLEchar2List).FileName(), u"BabyTITLEchar2List.txt"_s);
    EXPECT_EQ(WordListDef(TWordList::ImageFilterList_Wap).section,
              TSection::DownLoadImageRange_Wap);
    EXPECT_FALSE(WordListDef(TWordList::AddressList).section);
    EXPECT_EQ(SectionWordLists(TSection::RENAMETBI),
              (std::vector<TWordList>{TWordList::Tbichar1List, TWordList::Tbichar2List,
                                      TWordList::Tbichar3List, TWordList::Tbichar4List}));
    EXPECT_EQ(TemplateListFileName(TTemplateList::ZZ2ReplaceList), u"ZZ2ReplaceList.txt"_s);
    EXPECT_EQ(PairListDef(TPairList::SaleImageName).ignoreSpaces, TOption::tbichar2_KG);
}

TEST(WordListsTest, LinesReadAsWritten)
{
    struct TCase
    {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // Each case writes raw bytes and expects the lines exactly as written. CR LF, LF and a lone CR
    // each end a line, and a final break adds no empty line. Blank lines and surrounding spaces
    // stay, a leading UTF-8 byte order mark is dropped, and a lone break gives one empty line
    // while an empty file gives none.
    const TCase cases[] = {
        {"crlf with final break", "a\r\nb\r\n", {u"a"_s, u"b"_s}},
        {"no final break", "a\r\nb", {u"a"_s, u"b"_s}},
        {"blank lines and spaces kept", "a\r\n\r\n  b  \r\n", {u"a"_s, u""_s, u"  b  "_s}},
        {"lf and cr", "a\nb\rc", {u"a"_s, u"b"_s, u"c"_s}},
        {"utf8 bom", "\xEF\xBB\xBF连衣裙\r\n", {u"连衣裙"_s}},
        {"only a break", "\r\n", {u""_s}},
        {"empty file", "", {}},
    };
    QTemporaryDir folder;
    for (const TCase& c : cases) {
        // The same path is rewritten each round, so every case reads only its own bytes.
        const QString path = folder.filePath(u"list.txt"_s);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        const TResult<QStringList, TConfigError> lines = LoadWordList(path);
        ASSERT_TRUE(lines) << c.name;
        EXPECT_EQ(lines.Value(), c.lines) << c.name;
    }
}

// A list written by an older install (the data file's name says GBK) still loads as the same text,
// with its blank and padded lines kept.
TEST(WordListsTest, GbkListOfAnOlderInstall)
{
    const TResult<QStringList, TConfigError> lines =
        LoadWordList(QStringLiteral(SHOPHARVEST_TEST_DATA "/config/gbk_word_list.txt"));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines.Value(), (QStringList{u"连衣裙"_s, u""_s, u" 女装 "_s, u"夏季新款"_s}));
}

TEST(WordListsTest, MissingEmptyAndEmptiedLists)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"sub/NotDownNick.txt"_s);
    // A missing file, even in a missing subfolder, is not an error: it loads as an empty list.
    const TResult<QStringList, TConfigError> lines = LoadWordList(path);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines.Value().isEmpty());

    // Saving an empty list where no file exists succeeds and creates nothing.
    EXPECT_TRUE(SaveWordList(path, {}));
    EXPECT_FALSE(QFileInfo::exists(path));

    // A non-empty save creates the missing subfolder and writes UTF-8 without a byte order mark.
    // Every line, the last included, ends in CR LF, so the blank second line becomes a second
    // break.
    const TConfigStatus saved = SaveWordList(path, {u"卖家"_s, u""_s});
    ASSERT_TRUE(saved) << saved.ErrorText().toStdString();
    EXPECT_EQ(ReadBytes(path), u"卖家\r\n\r\n"_s.toUtf8());

    // Once the file exists, an empty save truncates it to zero bytes instead of deleting it.
    ASSERT_TRUE(SaveWordList(path, {}));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(ReadBytes(path).isEmpty());
}

TEST(WordListsTest, UnreadableListFails)
{
    QTemporaryDir folder;
    // Unlike a missing file, a path that cannot be read as a file fails with Unreadable and a
    // non-empty text.
    const TResult<QStringList, TConfigError> lines = LoadWordList(folder.path()); // a folder
    ASSERT_FALSE(lines);
    EXPECT_EQ(lines.ErrorKind(), TConfigError::Unreadable);
    EXPECT_FALSE(lines.ErrorText().isEmpty());
}

TEST(WordListsTest, PairsSkipEmptyFindLinesAndDeleteUnpairedOnes)
{
    // Lines pair by position. The empty find line at index 1 is dropped together with its
    // replacement "B", so "c" gets "C". "d" has no replacement line and pairs with an empty one,
    // which deletes it.
    const auto pairs = MakeReplacePairs({u"a"_s, u""_s, u"c"_s, u"d"_s}, {u"A"_s, u"B"_s, u"C"_s});
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].find, u"a"_s);
    EXPECT_EQ(pairs[0].replacement, u"A"_s);
    EXPECT_EQ(pairs[1].find, u"c"_s);
    EXPECT_EQ(pairs[1].replacement, u"C"_s);
    EXPECT_EQ(pairs[2].find, u"d"_s);
    EXPECT_TRUE(pairs[2].replacement.isEmpty());
}

TEST(WordListsTest, BlankLineMatchesNothing)
{
    // The empty entry matches nothing, so only the second entry decides the outcome.
    const QStringList blockList{u""_s, u"仿品"_s};
    EXPECT_FALSE(ListContainsAny(blockList, u"正品连衣裙"));
    EXPECT_TRUE(ListContainsAny(blockList, u"高仿品连衣裙"));
}

} // namespace
