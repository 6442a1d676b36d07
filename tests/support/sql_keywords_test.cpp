/*
 * Checks KeywordsToSql, which turns a keyword string into a parameterised LIKE condition on one
 * column, by running its SQL against an in-memory SQLite table. Also checks EscapeLikeText on its
 * own.
 */
#include "support/sql_keywords.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "test_support.h"

using namespace shopharvest;

namespace {

// Runs the keyword filter against a real SQLite table of item names.
class KeywordsToSqlTest : public testing::Test
{
protected:
    // The table is built once for the suite under the connection name "keywords", which Matching
    // looks up. Rows are inserted through bound values, so quotes and backslashes are stored as
    // written.
    static void SetUpTestSuite()
    {
        EnsureApplication();
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"keywords"_s);
        db.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"CREATE TABLE baby (名称 TEXT)"_s));
        for (const QString& name :
             {u"red dress"_s, u"blue shirt"_s, u"red shirt"_s, u"50%_off coat"_s, u"500 off"_s,
              u"it's new"_s, u"A[1] hat"_s, u"back\\slash"_s}) {
            query.prepare(u"INSERT INTO baby (名称) VALUES (?)"_s);
            query.addBindValue(name);
            ASSERT_TRUE(query.exec());
        }
    }

    // Returns the names the condition selects, in insert order. An empty condition adds no WHERE,
    // so every row comes back. Values are bound in the order of the "?" marks in condition.sql.
    static QStringList Matching(const QString& keywords)
    {
        const TSqlCondition condition = KeywordsToSql(keywords, u"名称");
        QString sql = u"SELECT 名称 FROM baby"_s;
        if (!condition.IsEmpty())
            sql += u" WHERE "_s + condition.sql;
        QSqlQuery query(QSqlDatabase::database(u"keywords"_s));
        query.prepare(sql + u" ORDER BY rowid"_s);
        for (const QString& value : condition.values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        QStringList names;
        while (query.next())
            names.append(query.value(0).toString());
        return names;
    }
};

// A comma or a full-width comma separates alternatives, and spaces separate words that must all
// appear, in any order. "RED" matching lower case shows that ASCII case is ignored.
TEST_F(KeywordsToSqlTest, CommaIsOrSpaceIsAnd)
{
    EXPECT_EQ(Matching(u"red dress,blue"_s), (QStringList{u"red dress"_s, u"blue shirt"_s}));
    // Rows come back in rowid order, not keyword order: "blue shirt" was inserted before "red
    // shirt".
    EXPECT_EQ(Matching(u"red shirt，blue"_s), (QStringList{u"blue shirt"_s, u"red shirt"_s}));
    EXPECT_EQ(Matching(u"RED"_s), (QStringList{u"red dress"_s, u"red shirt"_s}));
}

// Each word matches only as plain text: %, _, a quote, brackets and a backslash match only
// themselves. SQL written inside a keyword is just a bound value, so it matches no row.
TEST_F(KeywordsToSqlTest, WordsAreLiteral)
{
    EXPECT_EQ(Matching(u"50%_off"_s), (QStringList{u"50%_off coat"_s}));
    EXPECT_EQ(Matching(u"it's"_s), (QStringList{u"it's new"_s}));
    EXPECT_EQ(Matching(u"[1]"_s), (QStringList{u"A[1] hat"_s}));
    EXPECT_EQ(Matching(u"k\\s"_s), (QStringList{u"back\\slash"_s}));
    EXPECT_EQ(Matching(u"x') OR 1=1 --"_s), QStringList());
}

// Empty groups and extra spaces are skipped instead of becoming a pattern that matches every row.
// Input made only of separators gives an empty condition.
TEST_F(KeywordsToSqlTest, EmptyWordsAndGroupsMatchNothingExtra)
{
    EXPECT_EQ(Matching(u"red, "_s), (QStringList{u"red dress"_s, u"red shirt"_s}));
    EXPECT_EQ(Matching(u",,blue,"_s), (QStringList{u"blue shirt"_s}));
    EXPECT_EQ(Matching(u"  shirt  blue "_s), (QStringList{u"blue shirt"_s}));
    EXPECT_TRUE(KeywordsToSql(u"", u"名称").IsEmpty());
    EXPECT_TRUE(KeywordsToSql(u" ,， ", u"名称").IsEmpty());
}

// Each group becomes a parenthesised AND of its words, groups are joined by OR, and every word is
// wrapped in % on both sides with a backslash as the escape.
TEST_F(KeywordsToSqlTest, ConditionShape)
{
    const TSqlCondition condition = KeywordsToSql(u"a b，c", u"f");
    EXPECT_EQ(condition.sql,
              u"((f LIKE ? ESCAPE '\\' AND f LIKE ? ESCAPE '\\') OR (f LIKE ? ESCAPE '\\'))"_s);
    EXPECT_EQ(condition.values, (QStringList{u"%a%"_s, u"%b%"_s, u"%c%"_s}));
}

// Each of %, _, ^, [ and ] is put inside square brackets on its own, so it reads as a literal
// character.
TEST(EscapeLikeTextTest, BracketsSpecialCharacters)
{
    EXPECT_EQ(EscapeLikeText(u"50%_off"), u"50[%][_]off"_s);
    EXPECT_EQ(EscapeLikeText(u"^[a]"), u"[^][[]a[]]"_s);
}

} // namespace
