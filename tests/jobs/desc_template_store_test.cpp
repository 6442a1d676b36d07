// The description template list on disk: folders, order numbers and the DescEditTemID entry
// after adding, moving and deleting, and the refusals.
#include "jobs/desc_template_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include "config/secret_store.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

class DescTemplateStoreTest : public ::testing::Test
{
protected:
    // Every test works in its own temporary home folder, so templates written by one test are
    // never seen by another.
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    TSettingsFile File() const
    {
        // Each call builds a fresh settings file over the same folder, so Reloaded reads what the
        // store put on disk rather than what it holds in memory.
        return TSettingsFile(m_home.path(), MakeFileSecretStore(SecretFilePath(m_home.path())));
    }

    static TDescTemplate Added(TDescEditMode mode, const QString& addedText)
    {
        TDescTemplate t;
        t.mode = mode;
        t.SetText(TTemplateList::AddContent2List, addedText);
        return t;
    }

    // The stored list as a fresh load sees it: folder and order, in run order.
    QStringList Reloaded() const
    {
        // Load gives back its warnings, and an empty list means every folder named in
        // DescEditTemID was found.
        const TSettingsFile file = File();
        TSettings main;
        EXPECT_TRUE(file.Load(main));
        TDescTemplateStore store(file, main);
        EXPECT_TRUE(store.Load().isEmpty());
        QStringList shown;
        for (const TDescTemplate& t : store.Templates())
            shown << u"%1:%2"_s.arg(t.folder).arg(t.order);
        return shown;
    }

    QTemporaryDir m_home;
};

TEST_F(DescTemplateStoreTest, FoldersStayUniqueThroughMovesAndDeletes)
{
    const TSettingsFile file = File();
    TSettings main;
    TDescTemplateStore store(file, main);
    // Three adds take folders desc1_1 to desc3_1 and orders 1 to 3, and DescEditTemID lists them
    // in that order.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store.Add(Added(TDescEditMode::HeadTailAdd, QString::number(i + 1))));
    EXPECT_EQ(main.Text(TOption::DescEditTemID), u"desc1_1,desc2_1,desc3_1"_s);

    // Moving desc1_1 down swaps its order with its neighbour's: desc1_1 becomes 2 and desc2_1
    // becomes 1.
    ASSERT_TRUE(store.MoveDown(u"desc1_1"_s));
    EXPECT_EQ(Reloaded(), (QStringList{u"desc2_1:1"_s, u"desc1_1:2"_s, u"desc3_1:3"_s}));
    // The caption follows the new order number, 2, not the order the template was added in.
    EXPECT_EQ(store.Find(u"desc1_1"_s)->caption, u"★首尾添加内容2★"_s);
    // Moving up a template that is already first still counts as success.
    ASSERT_TRUE(store.MoveUp(u"desc2_1"_s)); // already first: nothing to do
    ASSERT_TRUE(store.Delete(u"desc2_1"_s));
    EXPECT_FALSE(QDir(file.Folder()).exists(u"desc2_1"_s));

    // The next template takes the freed folder, behind the highest order number; the one
    // after takes a new folder although order 4 names none yet.
    const TResult<TDescTemplate> fourth = store.Add(Added(TDescEditMode::HeadTailAdd, u"4"_s));
    // The fourth template reuses the folder the delete freed; its order is 4 because the highest
    // order left is 3.
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth.Value().folder, u"desc2_1"_s);
    EXPECT_EQ(fourth.Value().order, 4);
    const TResult<TDescTemplate> fifth = store.Add(Added(TDescEditMode::HeadTailAdd, u"5"_s));
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth.Value().folder, u"desc4_1"_s);
    EXPECT_EQ(Reloaded(),
              (QStringList{u"desc1_1:2"_s, u"desc3_1:3"_s, u"desc2_1:4"_s, u"desc4_1:5"_s}));

    QSet<QString> folders;
    for (const TDescTemplate& t : store.Templates())
        folders.insert(t.folder);
    EXPECT_EQ(folders.size(), store.Templates().size());
    // Head-and-tail adds run in order, 2 to 5, and append their texts 1, 3, 4 and 5 to "d", giving
    // d1345.
    const TResult<QString> run = ApplyDescTemplates(u"d"_s, store.Templates(), {});
    ASSERT_TRUE(run);
    EXPECT_EQ(run.Value(), u"d1345"_s);
}

TEST_F(DescTemplateStoreTest, RefusesABadPatternAndUnknownFolders)
{
    const TSettingsFile file = File();
    TSettings main;
    TDescTemplateStore store(file, main);
    TDescTemplate bad;
    bad.mode = TDescEditMode::PatternReplace;
    // A pattern with an unclosed group is refused before any folder is made, so the list stays
    // empty and desc1_1 does not exist.
    bad.SetText(TTemplateList::ZZ1ReplaceList, u"(x"_s);
    const TResult<TDescTemplate> added = store.Add(bad);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.ErrorKind(), TFailure::Refused);
    EXPECT_TRUE(store.Templates().isEmpty());
    EXPECT_FALSE(QDir(file.Folder()).exists(u"desc1_1"_s));

    bad.SetText(TTemplateList::ZZ1ReplaceList, u"(x)"_s);
    const TResult<TDescTemplate> good = store.Add(bad);
    ASSERT_TRUE(good);
    TDescTemplate edited = good.Value();
    edited.SetText(TTemplateList::ZZ1ReplaceList, u"x)"_s);
    // A failed edit leaves the stored text as it was.
    EXPECT_FALSE(store.Edit(edited));
    EXPECT_EQ(store.Templates().first().Text(TTemplateList::ZZ1ReplaceList), u"(x)"_s);
    // A folder the store does not know is refused by Edit, Delete and MoveUp alike.
    edited.folder = u"desc9_1"_s;
    EXPECT_FALSE(store.Edit(edited));
    EXPECT_FALSE(store.Delete(u"desc9_1"_s));
    EXPECT_FALSE(store.MoveUp(u"desc9_1"_s));
}

TEST_F(DescTemplateStoreTest, LoadSkipsMissingFoldersWithAWarning)
{
    const TSettingsFile file = File();
    TSettings main;
    {
        TDescTemplateStore store(file, main);
        ASSERT_TRUE(store.Add(Added(TDescEditMode::HeadTailAdd, u"a"_s)));
    }
    // The missing entry comes first and is followed by a space after the comma, yet desc1_1 still
    // loads, and only the missing entry is warned about.
    main.SetText(TOption::DescEditTemID, u"gone_1, desc1_1"_s);
    TDescTemplateStore store(file, main);
    const QStringList warnings = store.Load();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(u"gone_1"_s));
    ASSERT_EQ(store.Templates().size(), 1);
    EXPECT_EQ(store.Templates().first().Text(TTemplateList::AddContent2List), u"a"_s);
}

} // namespace
