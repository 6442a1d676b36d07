/*
 * Tests the INI layer under the settings. It covers how TIniDocument parses, looks up and rewrites
 * text, how the file reader and writer handle encodings, and how ParseStoredValue and
 * FormatStoredValue read stored option text leniently and write it back in one form. Most cases
 * run a round trip through ToText and Parse, so the text the program writes must also be text it
 * can read.
 */
#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "config/legacy_text.h"
#include "config/settings.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// Section and key names match ignoring case and surrounding spaces, so "[a ]" repeats "[A]". For a
// repeated key the first value counts, so x stays 1, while y, found only in the later copy, is
// still found. Text before the first section and a line without an equals sign do not stop the
// parse. Values lose their surrounding spaces, so " me " reads as "me".
TEST(IniFileTest, FirstOfEqualNamesWinsAndUnknownEntriesSurvive)
{
    TIniDocument document = TIniDocument::Parse(
        u"junk before any section\n[A]\nx=1\n[a ]\nX = 2\ny=3\n[Other]\nkeep= me \nbroken line\n"_s);
    EXPECT_EQ(document.Value(u"A", u"x"), u"1"_s);
    EXPECT_EQ(document.Value(u"A", u"y"), u"3"_s);
    EXPECT_EQ(document.Value(u"other", u"KEEP"), u"me"_s);
    EXPECT_FALSE(document.Value(u"A", u"missing"));

    // SetValue finds the existing section by the same loose match. On write, the CR LF pair in the
    // value becomes one space, so the value cannot spill onto a line of its own.
    document.SetValue(u" a", u"x", u"multi\r\nline");
    document.SetValue(u"New", u"k", u"v");
    const TIniDocument again = TIniDocument::Parse(document.ToText());
    EXPECT_EQ(again.Value(u"A", u"x"), u"multi line"_s);
    EXPECT_EQ(again.Value(u"new", u"k"), u"v"_s);
    EXPECT_EQ(again.Value(u"Other", u"keep"), u"me"_s);
    // Section names keep the spelling and order of their first appearance, and a new section goes
    // at the end. The repeated "[a ]" is not listed as a section of its own.
    EXPECT_EQ(again.SectionNames(), (QStringList{u"A"_s, u"Other"_s, u"New"_s}));
}

// The "deep" folder does not exist yet, so a successful write shows that WriteIniFile creates
// missing folders. The expected bytes show UTF-8 with no byte-order mark, CR LF after every line
// and a blank line closing each section.
TEST(IniFileTest, WritesUtf8AndReadsGbkOfOlderInstalls)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"deep/settings_tb.ini"_s);
    TIniDocument document;
    document.SetValue(u"SAVEFILE", u"UDKeyWord", u"连衣裙");
    const TConfigStatus written = WriteIniFile(path, document);
    ASSERT_TRUE(written) << written.ErrorText().toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), u"[SAVEFILE]\r\nUDKeyWord=连衣裙\r\n\r\n"_s.toUtf8());

    // DecodeSettingsText is given only bytes with no hint of their encoding, so it has to tell
    // GB18030 text from UTF-8 by content. A leading UTF-8 byte-order mark is dropped.
    QStringEncoder gbk("GB18030");
    ASSERT_TRUE(gbk.isValid());
    const QByteArray gbkBytes = gbk.encode(u"[SAVEFILE]\r\nUDKeyWord=夏季女装\r\n"_s);
    EXPECT_EQ(DecodeSettingsText(gbkBytes), u"[SAVEFILE]\r\nUDKeyWord=夏季女装\r\n"_s);
    EXPECT_EQ(DecodeSettingsText("\xEF\xBB\xBFok"), u"ok"_s);
}

// A missing file counts as success holding an empty optional, so a first run can use defaults
// without reporting an error.
TEST(IniFileTest, MissingFileIsEmptyAndNoFailure)
{
    QTemporaryDir folder;
    const TResult<std::optional<TIniDocument>, TConfigError> read =
        ReadIniFile(folder.filePath(u"none.ini"_s));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read.Value());
}

// A plain file named "settings" stands where the writer would need a folder, so the write must
// fail with WriteFailed and a message.
TEST(IniFileTest, WriteIntoAFileInTheWayFails)
{
    QTemporaryDir folder;
    QFile blocker(folder.filePath(u"settings"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TConfigStatus written =
        WriteIniFile(folder.filePath(u"settings/settings_tb.ini"_s), TIniDocument());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.ErrorKind(), TConfigError::WriteFailed);
    EXPECT_FALSE(written.ErrorText().isEmpty());
}

// Values as an older file or another locale may have written them.
TEST(IniFileTest, StoredValuesReadLeniently)
{
    // An empty read field means ParseStoredValue returns nothing for that text. Otherwise the
    // field holds the canonical text FormatStoredValue gives back.
    struct TCase
    {
        const char* name;
        TOption option;
        const char16_t* stored;
        const char16_t* read; // as written back; empty: unreadable, the default applies
    };
    // In "1.234,75" the last separator is the decimal mark and the earlier one groups thousands,
    // which gives 1234.75. Numbers out of range are clamped rather than refused: 99 threads
    // becomes 20 and 0 becomes 1. Day and month follow whichever part can be a month: 25/12/2014
    // reads day first, 5/6/2014 reads month first. An afternoon marker adds twelve hours, while 12
    // with a morning marker becomes hour 00.
    const TCase cases[] = {
        {"decimal comma", TOption::PostalCost, u"12,5", u"12.5"},
        {"grouping and comma", TOption::PostalCost, u"1.234,75", u"1234.75"},
        {"grouping and point", TOption::PostalCost, u"1,234.75", u"1234.75"},
        {"plain real", TOption::ImageScale, u" 2.5 ", u"2.5"},
        {"real not a number", TOption::PostalCost, u"abc", u""},
        {"negative amount clamped", TOption::PostalCost, u"-3", u"0"},
        {"int", TOption::PageTimeout, u" 30 ", u"30"},
        {"int not a number", TOption::PageTimeout, u"30s", u""},
        {"int above range clamped", TOption::DBThreadNum, u"99", u"20"},
        {"int below range clamped", TOption::DBThreadNum, u"0", u"1"},
        {"bool any non-zero", TOption::AutoDetectMul, u"-1", u"1"},
        {"bool zero", TOption::AutoDetectMul, u"0", u"0"},
        {"bool word", TOption::AutoDetectMul, u"False", u"0"},
        {"date with dots", TOption::UDapproveDate, u"2014.5.6", u"2014-05-06"},
        {"date with slashes", TOption::UDapproveDate, u"2014/05/06", u"2014-05-06"},
        {"date with time", TOption::UDapproveDate, u"2014-5-6 10:00:00", u"2014-05-06"},
        {"date not a date", TOption::UDapproveDate, u"2014.13.40", u""},
        {"date in Chinese", TOption::Createtime_Date1, u"2014年5月6日", u"2014-05-06"},
        {"date day first with dots", TOption::Createtime_Date1, u"06.05.2014", u"2014-05-06"},
        {"date month first with slashes", TOption::Createtime_Date1, u"5/6/2014", u"2014-05-06"},
        {"date day first with slashes", TOption::Createtime_Date1, u"25/12/2014", u"2014-12-25"},
        {"date of two numbers", TOption::Createtime_Date1, u"5/6", u""},
        {"time in the afternoon", TOption::Createtime_Time1, u"下午 3:05:00", u"15:05:00"},
        {"time with PM", TOption::Createtime_Time1, u"3:05:00 PM", u"15:05:00"},
        {"time at midnight", TOption::Createtime_Time1, u"上午 12:10:00", u"00:10:00"},
        {"time not a time", TOption::Createtime_Time1, u"25:00", u""},
        {"time with dots", TOption::UDapproveTime, u"8.30.15", u"08:30:15"},
        {"time without seconds", TOption::UDapproveTime, u"8:30", u"08:30:00"},
        {"text kept", TOption::UDKeyWord, u"a=b", u"a=b"},
    };
    // The ASSERT stops the loop at the first case that should parse but does not, so
    // FormatStoredValue is never called on an empty optional.
    for (const TCase& c : cases) {
        const TOptionDef& def = OptionDef(c.option);
        const auto value = ParseStoredValue(def, QStringView(c.stored));
        const QString expected = QString::fromUtf16(c.read);
        if (expected.isEmpty()) {
            EXPECT_FALSE(value) << c.name;
        } else {
            ASSERT_TRUE(value) << c.name;
            EXPECT_EQ(FormatStoredValue(def, *value), expected) << c.name;
        }
    }
}

} // namespace
