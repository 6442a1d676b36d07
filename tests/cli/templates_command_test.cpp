// The templates command: a round trip of add, list, move, edit and delete through the data
// folder, and the usage errors and refusals that leave the files untouched.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/cli_run.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// Each test gets its own data folder; Run puts the templates word in front of the given action.
class TemplatesCommandTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_home.IsValid()); }

    TCliRun Run(const QStringList& arguments)
    {
        return m_home.Run(QStringList{u"templates"_s} + arguments);
    }

    TCliHome m_home;
};

TEST_F(TemplatesCommandTest, AddListMoveEditDeleteRoundTrip)
{
    struct TStep
    {
        QStringList args;
        QString out;
    };
    // Each add, move, delete or edit prints the lines of the templates it changed, and list prints
    // them all: number, display name, folder, then mode number and name. --mode takes a name or a
    // number: marker is 1, cut 2, add 3 and regex 5.
    const TStep steps[] = {
        {{u"add"_s, u"--mode"_s, u"marker"_s, u"--start"_s, u"<p>"_s, u"--end"_s, u"</p>"_s,
          u"--replace"_s, u"z"_s, u"--start-flags"_s, u"keep"_s},
         u"1\t★特征替换1★\tdesc1_1\t1 marker\n"_s},
        {{u"add"_s, u"--mode"_s, u"5"_s, u"--find"_s, u"【标题】(\\d+)"_s, u"--replace"_s, u"$1"_s},
         u"2\t★正则替换2★\tdesc2_1\t5 regex\n"_s},
        {{u"move"_s, u"desc2_1"_s, u"up"_s},
         u"1\t★正则替换1★\tdesc2_1\t5 regex\n2\t★特征替换2★\tdesc1_1\t1 marker\n"_s},
        {{u"delete"_s, u"desc2_1"_s}, u"2\t★特征替换2★\tdesc1_1\t1 marker\n"_s},
        {{u"add"_s, u"--mode"_s, u"add"_s, u"--end"_s, u"!"_s},
         u"3\t★首尾添加内容3★\tdesc2_1\t3 add\n"_s},
        {{u"edit"_s, u"desc1_1"_s, u"--mode"_s, u"cut"_s, u"--start"_s, u"<div>"_s},
         u"2\t★首尾去除内容2★\tdesc1_1\t2 cut\n"_s},
        {{u"list"_s},
         u"2\t★首尾去除内容2★\tdesc1_1\t2 cut\n3\t★首尾添加内容3★\tdesc2_1\t3 add\n"_s},
    };
    // Moving desc2_1 up renumbers both display names, but each template keeps its folder. After
    // the delete the survivor keeps number 2, and the next add takes 3 while reusing the freed
    // folder desc2_1.
    for (const TStep& step : steps) {
        const TCliRun run = Run(step.args);
        ASSERT_EQ(run.status, kExitDone) << step.args.join(u' ').toStdString() << '\n'
                                         << run.err.toStdString();
        EXPECT_EQ(run.out, step.out) << step.args.join(u' ').toStdString();
    }
    // Patterns are written into the template's own folder with CRLF line ends. After the edit to
    // cut mode, the start pattern goes to DelContent1List.txt.
    QFile marker(m_home.FilePath(u"settings/desc1_1/TZ1ReplaceList.txt"_s));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), QByteArray("<p>\r\n"));
    QFile cut(m_home.FilePath(u"settings/desc1_1/DelContent1List.txt"_s));
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    EXPECT_EQ(cut.readAll(), QByteArray("<div>\r\n"));
    // DescEditTemID holds the template folders in list order, comma separated.
    EXPECT_EQ(m_home.Run({u"settings"_s, u"get"_s, u"DESCBATCHEDIT"_s, u"DescEditTemID"_s}).out,
              u"desc1_1,desc2_1\n"_s);
}

TEST_F(TemplatesCommandTest, BadArgumentsAndPatternsChangeNothing)
{
    struct TCase
    {
        QStringList args;
        int status;
        const char16_t* message;
    };
    // Flag and value checks come before any pattern is tried, so they are usage errors. A regex
    // that fails to compile, or a folder that doesn't exist, fails the run and quotes the
    // offending text.
    const TCase cases[] = {
        {{u"add"_s, u"--find"_s, u"x"_s}, kExitUsage, u"templates add needs --mode"},
        {{u"add"_s, u"--mode"_s, u"6"_s}, kExitUsage, u"--mode takes 0 to 5"},
        {{u"add"_s, u"--mode"_s, u"0"_s, u"--find-flags"_s, u"keep"_s},
         kExitUsage,
         u"--find-flags takes"},
        {{u"add"_s, u"--mode"_s, u"0"_s, u"--find"_s}, kExitUsage, u"--find needs a value"},
        {{u"add"_s, u"--mode"_s, u"regex"_s, u"--find"_s, u"(x"_s}, kExitFailed, u"\"(x\""},
        {{u"move"_s, u"desc1_1"_s, u"left"_s}, kExitUsage, u"FOLDER up|down"},
        {{u"delete"_s}, kExitUsage, u"needs a FOLDER"},
        {{u"delete"_s, u"desc7_1"_s}, kExitFailed, u"no description template 'desc7_1'"},
        {{u"frob"_s}, kExitUsage, u"unknown templates action 'frob'"},
    };
    for (const TCase& c : cases) {
        const TCliRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains(QStringView(c.message))) << run.err.toStdString();
    }
    // None of the refusals left a template behind: there is no folder and the list is empty.
    EXPECT_FALSE(QDir(m_home.FilePath(u"settings/desc1_1"_s)).exists());
    EXPECT_EQ(Run({u"list"_s}).out, QString());
}

} // namespace

namespace {

// The seller's preview: a document through the clean-up options and the templates, in the
// order a download runs them, with the title token filled literally.
TEST_F(TemplatesCommandTest, ApplyPrintsTheDocumentAsADownloadWouldWriteIt)
{
    // DeleteTableTag and ImageChangeWidth are set so that the clean-up steps act on the document's
    // tables and image before the templates run.
    for (const QStringList& set : {QStringList{u"DescOption"_s, u"DeleteTableTag"_s, u"1"_s},
                                   QStringList{u"DescOption"_s, u"ImageChangeWidth"_s, u"1"_s}}) {
        const TCliRun run = m_home.Run(QStringList{u"settings"_s, u"set"_s} + set);
        ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    }
    // With the spaces flag, the pattern's space still matches the document's 七天退换 and its line
    // break, and both end as 包退.
    ASSERT_EQ(Run({u"add"_s, u"--mode"_s, u"plain"_s, u"--find"_s, u"七天 退换"_s, u"--replace"_s,
                   u"包退"_s, u"--find-flags"_s, u"spaces"_s})
                  .status,
              kExitDone);
    ASSERT_EQ(Run({u"add"_s, u"--mode"_s, u"regex"_s, u"--find"_s, u"【标题】"_s, u"--replace"_s,
                   u"[【标题】]"_s})
                  .status,
              kExitDone);
    ASSERT_EQ(Run({u"add"_s, u"--mode"_s, u"add"_s, u"--start"_s, u"<b>【标题】</b>"_s}).status,
              kExitDone);
    const QString file = m_home.FilePath(u"desc.html"_s);
    QFile document(file);
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    // In the result the nested tables and their text vanish, and the 790 width becomes 750 with
    // the height dropped. The line break after 七天退换 is gone from the paragraph.
    document.write(u"<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>"
                   "<p>七天退换\r\n</p><img width=\"790\" height=\"9\" src=\"a.jpg\">"_s.toUtf8());
    document.close();

    // The second template runs before the third added its title: only the third's stays.
    const TCliRun run = Run({u"apply"_s, file, u"--title"_s, u"a(1)$2\\"_s});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    // The title's parentheses, $2 and backslash come out exactly as typed, with no pattern or
    // group meaning.
    EXPECT_EQ(run.out.trimmed(), u"<b>a(1)$2\\</b><p>包退</p><img width=750  src=\"a.jpg\">"_s);
    // A document that cannot be read gives any status other than done.
    EXPECT_NE(Run({u"apply"_s, m_home.FilePath(u"missing.html"_s)}).status, kExitDone);
}

} // namespace
