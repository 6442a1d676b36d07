// The rules command: the seller's rules of the data folder tried on values before a run.
#include <gtest/gtest.h>

#include "common/cli_run.h"
#include "common/files.h"
#include "test_support.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Each test gets its own data folder. Rules are set through the settings command, as a user would
// set them, before the rules command reads them.
class RulesCommandTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_home.IsValid()); }

    void Set(const QString& section, const QString& key, const QString& value)
    {
        const TCliRun run = m_home.Run({u"settings"_s, u"set"_s, section, key, value});
        ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    }

    TCliHome m_home;
};

// Price rule 3 with 0.7 gives 10.05 -> 7.03 and 10.00 -> 7, printed without trailing zeros.
// Quantity rule 4 with operands 1 and 2 maps 7 to 4 and 3 to 2. Sold range rule 3 with 5 keeps 4
// and skips 5.
TEST_F(RulesCommandTest, PriceQuantityAndRangeRulesOnValues)
{
    Set(u"PRICE"_s, u"PriceOperate"_s, u"3"_s);
    Set(u"PRICE"_s, u"NormalPrice"_s, u"0.7"_s);
    Set(u"NUMBER"_s, u"NumberOperate"_s, u"4"_s);
    Set(u"NUMBER"_s, u"NumberOperate1"_s, u"1"_s);
    Set(u"NUMBER"_s, u"NormalNumber"_s, u"2"_s);
    Set(u"USERDEFINE"_s, u"SellOut_op1"_s, u"3"_s);
    Set(u"USERDEFINE"_s, u"SellOut_num1"_s, u"5"_s);

    const struct
    {
        QStringList args;
        QString out;
    } cases[] = {
        {{u"price"_s, u"10.05"_s, u"10.00"_s}, u"10.05 -> 7.03\n10.00 -> 7\n"_s},
        {{u"quantity"_s, u"7"_s, u"3"_s}, u"7 -> 4\n3 -> 2\n"_s},
        {{u"range"_s, u"sold"_s, u"4"_s, u"5"_s}, u"4 -> kept\n5 -> skipped\n"_s},
        {{u"range"_s, u">10 并且 <=20"_s, u"10"_s, u"20"_s, u"20.5"_s},
         u"10 -> skipped\n20 -> kept\n20.5 -> skipped\n"_s},
    };
    // SCOPED_TRACE puts the case's arguments on any failure raised inside this loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const TCliRun run = m_home.Run(QStringList{u"rules"_s} + c.args);
        EXPECT_EQ(run.status, kExitDone) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
    }
}

// With PriceRange 1 the price rule applies only to links matching a line of PriceFilterList.txt.
// ?id=7 gets 88 and ?id=8 keeps 10, so the file's leading blank line matches no link.
TEST_F(RulesCommandTest, PriceRuleOfListedItemsOnly)
{
    Set(u"PRICE"_s, u"PriceOperate"_s, u"5"_s);
    Set(u"PRICE"_s, u"NormalPrice"_s, u"88"_s);
    Set(u"PRICE"_s, u"PriceRange"_s, u"1"_s);
    ASSERT_TRUE(
        test::WriteBytes(m_home.FilePath(u"settings/PriceFilterList.txt"_s), "\r\nid=7\r\n"));
    EXPECT_EQ(m_home.Run({u"rules"_s, u"price"_s, u"10"_s, u"--link"_s, u"?id=7"_s}).out,
              u"10 -> 88\n"_s);
    EXPECT_EQ(m_home.Run({u"rules"_s, u"price"_s, u"10"_s, u"--link"_s, u"?id=8"_s}).out,
              u"10 -> 10\n"_s);
}

// The add operand -3 is refused when the settings load, before any value is priced, so the run
// fails with nothing on out.
TEST_F(RulesCommandTest, NegativeOperandOfAddIsRefusedWhenLoaded)
{
    Set(u"PRICE"_s, u"PriceOperate"_s, u"1"_s);
    Set(u"PRICE"_s, u"NormalPrice"_s, u"-3"_s);
    const TCliRun run = m_home.Run({u"rules"_s, u"price"_s, u"2"_s});
    EXPECT_EQ(run.status, kExitFailed);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(u"不能小于0"_s)) << run.err.toStdString();
}

// Character replacement turns 旧 into 新 and title order shuffles. The first title must lose the
// &amp; entity, leaving &, and its ' - 淘宝网' tail; the second title holds a word of
// NotDownTitle.txt.
TEST_F(RulesCommandTest, TitleThroughTheWholeChain)
{
    Set(u"RENAMEBABYTITLE"_s, u"BabyTITLEcharReplace"_s, u"1"_s);
    Set(u"TITLEORDEROPTION"_s, u"TitleOutOrder"_s, u"1"_s);
    ASSERT_TRUE(test::WriteBytes(m_home.FilePath(u"settings/BabyTITLEchar1List.txt"_s), "旧\r\n"));
    ASSERT_TRUE(test::WriteBytes(m_home.FilePath(u"settings/BabyTITLEchar2List.txt"_s), "新\r\n"));
    ASSERT_TRUE(test::WriteBytes(m_home.FilePath(u"settings/NotDownTitle.txt"_s), "\r\n禁售\r\n"));

    const TCliRun run =
        m_home.Run({u"--json"_s, u"rules"_s, u"title"_s, u"旧款&amp;女装 - 淘宝网"_s, u"禁售品"_s});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const auto first = nlohmann::ordered_json::parse(lines[0].toStdString());
    const QString title = QString::fromStdString(first["result"].get<std::string>());
    // Cleaned, replaced, then shuffled in two pieces: never the same order, never a character
    // lost.
    EXPECT_NE(title, u"新款&女装"_s);
    // Sorting both strings compares them as multisets of characters, so any order passes while a
    // lost or extra character fails.
    QString sorted = title;
    QString wanted = u"新款&女装"_s;
    std::sort(sorted.begin(), sorted.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(sorted, wanted);
    // The same seed gives the same title.
    EXPECT_EQ(m_home.Run({u"--json"_s, u"rules"_s, u"title"_s, u"旧款&amp;女装 - 淘宝网"_s}).out,
              lines[0] + u'\n');
    // The title holding the banned word is reported as skipped rather than given a result.
    const auto second = nlohmann::ordered_json::parse(lines[1].toStdString());
    EXPECT_TRUE(second["skipped"].get<bool>());
}

TEST_F(RulesCommandTest, BadUsage)
{
    EXPECT_EQ(m_home.Run({u"rules"_s}).status, kExitUsage);
    EXPECT_EQ(m_home.Run({u"rules"_s, u"weight"_s, u"1"_s}).status, kExitUsage);
    // A range text of a bare 10 passes the usage checks but fails as a run error, a different exit
    // status.
    EXPECT_EQ(m_home.Run({u"rules"_s, u"range"_s, u"10"_s, u"1"_s}).status, kExitFailed);
}

} // namespace
