// The description clean-up windows' values: the relay box asks for a relay page before it
// stays checked, the relay window never saves its grey examples and shows what a run makes of
// an image address, and each window saves exactly its keys, which the run then reads.
#include "imaging/desc_option_forms.h"

#include <gtest/gtest.h>

#include "common/changed_options.h"
#include "config/settings.h"
#include "support/host_tokens.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

TEST(DescOptionForms, RelayBoxAsksForARelayPageFirst)
{
    const struct
    {
        const char* name;
        bool useMakerPage;
        QString site;
        QString file;
        bool configured;
    } cases[] = {
        {"nothing set", false, {}, {}, false},
        {"site only", false, u"www.abc.com"_s, {}, false},
        {"file only", false, {}, u"jump.php"_s, false},
        {"blank file", false, u"www.abc.com"_s, u"  "_s, false},
        {"site and file", false, u"www.abc.com"_s, u"jump.php"_s, true},
        {"maker's page", true, {}, {}, true},
    };
    for (const auto& c : cases) {
        TSettings settings;
        settings.SetBool(TOption::ImageJump_UseDefault, c.useMakerPage);
        settings.SetText(TOption::ImageJumpSite, c.site);
        settings.SetText(TOption::ImageJumpFile, c.file);

        TDescOptionForm form = TDescOptionForm::Load(settings);
        const QString notice = form.SetRelayImages(true, settings);
        EXPECT_EQ(notice, c.configured ? QString() : TDescOptionForm::RelayMissingMessage())
            << c.name;
        EXPECT_TRUE(form.relayImages) << c.name;
        // Closing the relay window without setting one leaves the box unchecked.
        form.RelayWindowClosed(settings);
        EXPECT_EQ(form.relayImages, c.configured) << c.name;
        // Unchecking never asks.
        EXPECT_TRUE(form.SetRelayImages(false, settings).isEmpty()) << c.name;
    }

    // The seller fills the relay window while the notice is up: the box stays checked.
    TSettings settings;
    TDescOptionForm form = TDescOptionForm::Load(settings);
    ASSERT_FALSE(form.SetRelayImages(true, settings).isEmpty());
    TImageJumpForm jump = TImageJumpForm::Load(settings);
    jump.site = u"www.abc.com"_s;
    jump.file = u"jump.php"_s;
    ASSERT_TRUE(jump.Save(settings));
    form.RelayWindowClosed(settings);
    EXPECT_TRUE(form.relayImages);
}

TEST(DescOptionForms, RelayWindowSavesNoExampleAndShowsTheRewrite)
{
    const TSettings before;
    TSettings settings = before;
    TImageJumpForm form = TImageJumpForm::Load(settings);
    // The grey examples are placeholders: the boxes load empty and save empty.
    EXPECT_TRUE(form.site.isEmpty());
    EXPECT_TRUE(form.file.isEmpty());
    EXPECT_FALSE(TImageJumpForm::SiteExample().isEmpty());
    EXPECT_TRUE(form.Example().isEmpty());
    ASSERT_TRUE(form.Save(settings));
    EXPECT_TRUE(ChangedOptions(before, settings).isEmpty());

    form.site = u" www.abc.com "_s;
    form.file = u"jump.php"_s;
    const QString example = form.Example();
    const QString source = ExpandHosts(u"http://img01.⟨cdn-old⟩.com/bao/uploaded/i1/example.jpg");
    EXPECT_TRUE(example.startsWith(source)) << example.toStdString();
    EXPECT_TRUE(example.endsWith(
        u"http://www.abc.com/jump.php?u=http://img01.ty1/bao/uploaded/i1/example.jpg"_s))
        << example.toStdString();
    ASSERT_TRUE(form.Save(settings));
    EXPECT_EQ(settings.Text(TOption::ImageJumpSite), u"www.abc.com"_s);
    EXPECT_EQ(TDescCleanupOptions::FromSettings(settings).relay.RelayPage(),
              u"http://www.abc.com/jump.php"_s);

    // A site that would break out of the address is refused and nothing changes.
    form.site = u"www.abc.com\" onerror=\"x"_s;
    const TSettings kept = settings;
    const TStatus refused = form.Save(settings);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().kind, TFailure::Refused);
    EXPECT_TRUE(ChangedOptions(kept, settings).isEmpty());
}

TEST(DescOptionForms, DescriptionWindowSavesItsKeysForTheRun)
{
    const TSettings before;
    TSettings settings = before;
    TDescOptionForm form = TDescOptionForm::Load(settings);
    EXPECT_TRUE(form.deleteFlash);
    EXPECT_EQ(form.widthSource, 790);
    form.deleteTables = true;
    form.deleteFlash = false;
    form.customArea = false;
    form.changeWidth = true;
    form.widthSource = 800;
    ASSERT_TRUE(form.Save(settings));
    EXPECT_EQ(ChangedOptions(before, settings),
              (QStringList{u"DescOption/DeleteFlashLink"_s, u"DescOption/DeleteTableTag"_s,
                           u"DescOption/DescDefineModule"_s, u"DescOption/ImageChangeWidth"_s,
                           u"DescOption/ImageChangeWidth_Source"_s}));
    const TDescCleanupOptions run = TDescCleanupOptions::FromSettings(settings);
    EXPECT_TRUE(run.deleteTables);
    EXPECT_FALSE(run.deleteFlash);
    EXPECT_TRUE(run.changeWidth);
    EXPECT_EQ(run.widthSource, 800);

    for (const int width : {0, 100000}) {
        TDescOptionForm bad = form;
        bad.widthDest = width;
        const TSettings kept = settings;
        EXPECT_FALSE(bad.Save(settings)) << width;
        EXPECT_TRUE(ChangedOptions(kept, settings).isEmpty()) << width;
    }
}

TEST(DescOptionForms, WindowsAreCaptionedAsTheOptionsPageNamesThem)
{
    EXPECT_EQ(TDescOptionForm::Caption(), u"宝贝描述其它选项设置"_s);
    EXPECT_EQ(TImageJumpForm::Caption(), u"图片链接 跳转选项"_s);
}

} // namespace
