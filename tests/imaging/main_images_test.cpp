/*
 * Checks the main-image helpers directly, without network: cutting a gallery list by download
 * mode, reading gallery addresses out of item-page markup, fixed and seeded shuffled reordering,
 * address normalising, the size ladder each pass reads from settings, the picture-value text for
 * each data format, swatch images and their value, and the progress and log texts. Most tests are
 * tables looped under SCOPED_TRACE, so a failing row reports its name. Orders that involve chance
 * use TSeededRandom with fixed seeds so every run sees the same results. Helpers driven by
 * settings read a TSettings that the test fills just before the call.
 */
#include "imaging/main_images.h"

#include <gtest/gtest.h>

#include <QSet>

#include "config/settings.h"
#include "rules/rule_random.h"
#include "support/host_tokens.h"

namespace shopharvest {
namespace {

using namespace Qt::StringLiterals;

// Splits a space-separated list with empty parts skipped, so tables can write expected lists as
// one string and an empty string stands for an empty list.
QStringList Names(const char* spaced)
{
    return QString::fromUtf8(spaced).split(u' ', Qt::SkipEmptyParts);
}

TEST(MainImages, ModeCutsTheList)
{
    struct TCase
    {
        const char* name;
        const char* list;
        int mode;
        const char* expected;
    };
    // The rows pin the modes down: 0 keeps everything, 1 the first five, 2 the first three, 3 the
    // first, 4 the second or the only one, 5 all but the first even when none remain, 6 all but
    // the first unless only one exists, and 7 or anything above 6 keeps nothing.
    const TCase cases[] = {
        {"all kept", "a b c d e f", 0, "a b c d e f"},
        {"first five", "a b c d e f", 1, "a b c d e"},
        {"first three", "a b c d", 2, "a b c"},
        {"first only", "a b", 3, "a"},
        {"second of three", "a b c", 4, "b"},
        {"second, only one there", "a", 4, "a"},
        {"all but first", "a b c", 5, "b c"},
        {"all but first, single gives none", "a", 5, ""},
        {"all but first, single kept", "a", 6, "a"},
        {"all but first of two", "a b", 6, "b"},
        {"not downloaded", "a b", 7, ""},
        {"above six reads as not downloaded", "a b", 12, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CutMainImagesByMode(Names(c.list), c.mode), Names(c.expected));
    }
    // Empty entries are dropped before the mode counts positions: from {"", a, "", b}, mode 4
    // picks b, the second non-empty entry, not the empty second slot.
    EXPECT_EQ(CutMainImagesByMode({u""_s, u"a"_s, u""_s, u"b"_s}, 4), QStringList{u"b"_s})
        << "empty lines do not count";
}

TEST(MainImages, AreExtractedFromEachGalleryKind)
{
    struct TCase
    {
        const char* name;
        const char* page;
        int mode;
        const char* expected;
    };
    // The rows cover each gallery layout: a J_thumpic list, where mode 3 takes the li marked sel
    // instead of the first; a J_UlThumb list read from data-ks-lazyload, from a CSS url(...) in
    // background or background-image, or from src; and the J_ImgBooth image, which leads a lazy
    // list and is the whole result when the list gives no address. Empty src values are dropped,
    // and the mode cuts the list only after extraction, so mode 5 on a, b leaves b.
    const TCase cases[] = {
        {"thumbnail list",
         R"html(<ul class="x" id="J_thumpic"><li><img src="//i/a.jpg"></li><li class="sel"><img src="//i/b.jpg"></li></ul>)html",
         0, "//i/a.jpg //i/b.jpg"},
        {"thumbnail list, first-only mode takes the selected one",
         R"html(<ul class="x" id="J_thumpic"><li><img src="//i/a.jpg"></li><li class="sel"><img src="//i/b.jpg"></li></ul>)html",
         3, "//i/b.jpg"},
        {"lazy list starts with the booth image",
         R"html(<img id="J_ImgBooth" src="//i/booth.jpg"><ul id="J_UlThumb"><li><img data-ks-lazyload="//i/a.jpg"></li><li><img data-ks-lazyload="//i/b.jpg"></li></ul>)html",
         0, "//i/booth.jpg //i/a.jpg //i/b.jpg"},
        {"background images",
         R"html(<ul id="J_UlThumb"><li><a style="background:url(//i/a.jpg)"></a></li><li><a style="background-image: url('//i/b.jpg')"></a></li></ul>)html",
         0, "//i/a.jpg //i/b.jpg"},
        {"plain sources",
         R"html(<ul id="J_UlThumb"><li><img src="//i/a.jpg"></li><li><img src="//i/b.jpg"></li></ul>)html",
         0, "//i/a.jpg //i/b.jpg"},
        {"no sources falls back to the booth image",
         R"html(<img id="J_ImgBooth" src="//i/booth.jpg"><ul id="J_UlThumb"><li></li></ul>)html", 0,
         "//i/booth.jpg"},
        {"empty sources are dropped",
         R"html(<ul id="J_UlThumb"><li><img src=""></li><li><img src="//i/b.jpg"></li></ul>)html",
         0, "//i/b.jpg"},
        {"mode applies after extraction",
         R"html(<ul id="J_UlThumb"><li><img src="//i/a.jpg"></li><li><img src="//i/b.jpg"></li></ul>)html",
         5, "//i/b.jpg"},
        {"no gallery", "<html></html>", 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractMainImages(QString::fromUtf8(c.page), c.mode), Names(c.expected));
    }
}

TEST(MainImages, FixedOrderCopiesSlotsFromTheFront)
{
    struct TCase
    {
        const char* name;
        TFixedOrder order;
        const char* list;
        const char* expected;
    };
    // A TFixedOrder names, slot by slot, the 1-based input position to copy. The seven-item row
    // shows the default as 6 2 4 1 5 3 with the seventh left in place; shorter lists use only the
    // entries that exist, so four items give 2 4 1 3 and two give 2 1. An order with a repeated
    // value or a zero is not used, and the default applies instead.
    const TCase cases[] = {
        {"two", kDefaultFixedOrder, "1 2", "2 1"},
        {"three", kDefaultFixedOrder, "1 2 3", "2 1 3"},
        {"four", kDefaultFixedOrder, "1 2 3 4", "2 4 1 3"},
        {"six", {3, 1, 2, 6, 5, 4}, "1 2 3 4 5 6", "3 1 2 6 5 4"},
        {"beyond six keep their place", kDefaultFixedOrder, "1 2 3 4 5 6 7", "6 2 4 1 5 3 7"},
        {"repeated value falls back", {1, 1, 2, 3, 4, 5}, "1 2", "2 1"},
        {"zero falls back", {0, 1, 2, 3, 4, 5}, "1 2 3", "2 1 3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyFixedOrder(Names(c.list), c.order), Names(c.expected));
    }
}

TEST(MainImages, ShuffleNeverLeavesTheFirstImageFirst)
{
    // Each count from 2 to 6 is shuffled under 200 seeds. Every result must be a permutation whose
    // first element differs from the input's; sorting proves the permutation because single-digit
    // names sort back into the input. Across the seeds, each of the other count - 1 images must
    // come first at least once, so no allowed first position is unreachable.
    for (int count = 2; count <= 6; ++count) {
        QStringList list;
        for (int n = 1; n <= count; ++n)
            list.append(QString::number(n));
        QSet<QString> firsts;
        for (std::uint64_t seed = 0; seed < 200; ++seed) {
            TSeededRandom random(seed);
            const QStringList out = ApplyShuffledOrder(list, random);
            SCOPED_TRACE(seed);
            ASSERT_NE(out.first(), list.first());
            QStringList sorted = out;
            sorted.sort();
            ASSERT_EQ(sorted, list) << "a permutation";
            firsts.insert(out.first());
        }
        EXPECT_EQ(firsts.size(), count - 1) << "every other image can come first";
    }
}

// LogoOrderSelect picks the reordering: unset leaves 1 2 3 alone, 1 applies the default fixed
// order and gives 2 1 3, and 2 shuffles so image 1 is no longer first. The single-image call
// returns its input even under shuffling, since no other image could take the first place.
TEST(MainImages, ReorderFollowsTheSettings)
{
    TSettings settings;
    TSeededRandom random(1);
    const QStringList list = Names("1 2 3");
    EXPECT_EQ(ReorderMainImages(list, settings, random), list);
    settings.SetInt(TOption::LogoOrderSelect, 1);
    EXPECT_EQ(ReorderMainImages(list, settings, random), Names("2 1 3"));
    settings.SetInt(TOption::LogoOrderSelect, 2);
    EXPECT_NE(ReorderMainImages(list, settings, random).first(), u"1"_s);
    EXPECT_EQ(ReorderMainImages(Names("1"), settings, random), Names("1"));
}

TEST(MainImages, AddressesAreNormalised)
{
    // Expanding the token once and using it on both sides keeps the market row independent of the
    // host name.
    const QString market = ExpandHosts(u"⟨market⟩.com"_s);
    struct TCase
    {
        const char* name;
        QString address;
        QString expected; // empty: refused
    };
    // The rows show the normalising steps: size and quality tails such as _50x50.jpg,
    // _60x60q90.jpg, a dotted .310x310 and a trailing _.webp are cut; a //address gets https while
    // a bare host gets http, and an existing scheme is kept; spaces are trimmed, &amp; is decoded
    // and \x2F becomes a slash; the fragment and the PTAG parameter are removed along with its
    // separator; a market host with no path gets a slash before its query. File, ftp and
    // javascript addresses and blank input fail as Refused.
    const TCase cases[] = {
        {"webp thumbnail", u"//img.alicdn.com/i1/O1CN01.jpg_50x50.jpg_.webp"_s,
         u"https://img.alicdn.com/i1/O1CN01.jpg"_s},
        {"quality thumbnail", u"https://img.alicdn.com/i2/a.jpg_60x60q90.jpg"_s,
         u"https://img.alicdn.com/i2/a.jpg"_s},
        {"webp tail alone", u"https://img.alicdn.com/i1/a.jpg_.webp"_s,
         u"https://img.alicdn.com/i1/a.jpg"_s},
        {"dotted size", u"http://img.alicdn.com/i3/a.310x310.jpg"_s,
         u"http://img.alicdn.com/i3/a.jpg"_s},
        {"https kept", u"https://img.alicdn.com/a.png"_s, u"https://img.alicdn.com/a.png"_s},
        {"scheme-less", u"img.alicdn.com/a.png"_s, u"http://img.alicdn.com/a.png"_s},
        {"entities, escapes and spaces", u" //img.alicdn.com/a.jpg?x=1&amp;y=2\\x2F "_s,
         u"https://img.alicdn.com/a.jpg?x=1&y=2/"_s},
        {"fragment dropped", u"//img.alicdn.com/a.jpg#top"_s, u"https://img.alicdn.com/a.jpg"_s},
        {"tracking tag dropped", u"//img.alicdn.com/a.jpg?PTAG=1.2.3"_s,
         u"https://img.alicdn.com/a.jpg"_s},
        {"tracking tag among others", u"//img.alicdn.com/a.jpg?x=1&PTAG=1.2.3"_s,
         u"https://img.alicdn.com/a.jpg?x=1"_s},
        {"market host gets its slash", u"http://"_s + market + u"?id=1"_s,
         u"http://"_s + market + u"/?id=1"_s},
        {"file refused", u"file:///etc/passwd"_s, {}},
        {"other scheme refused", u"ftp://img.alicdn.com/a.jpg"_s, {}},
        {"script refused", u"javascript:alert(1)"_s, {}},
        {"empty refused", u"  "_s, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TResult<QString> result = NormalizeImageAddress(c.address);
        if (c.expected.isEmpty()) {
            // The streamed text shows what came back when a refused row unexpectedly succeeds, or
            // the error text when an accepted row fails.
            ASSERT_FALSE(result.Ok()) << result.Value().toStdString();
            EXPECT_EQ(result.Error().kind, TFailure::Refused);
        } else {
            ASSERT_TRUE(result.Ok()) << result.Error().text.toStdString();
            EXPECT_EQ(result.Value(), c.expected);
        }
    }
}

TEST(MainImages, LadderReadsThePassKeys)
{
    TSettings settings;
    settings.SetBool(TOption::LImage1Sel, false);
    settings.SetBool(TOption::LImage7Sel, true);
    settings.SetInt(TOption::LImage7RT, 3);
    settings.SetInt(TOption::LMyImageSize1, 500);
    settings.SetInt(TOption::LMyImageSize2, 400);
    settings.SetBool(TOption::SImage6Sel, true);

    // A rung holds its label, whether it is enabled, and a third field that the picture step uses
    // as the retry count. The main ladder is the original (empty label), a custom size made from
    // LMyImageSize1 x LMyImageSize2, then 720, 640, 460, 400 and 200 squares. LImage7Sel and
    // LImage7RT set the custom rung at index 1 and LImage1Sel sets the original; unset rungs keep
    // their defaults, with only 720x720 on.
    const QList<TSizeRung> main = SizeLadder(settings, TImagePass::Main);
    const QList<TSizeRung> expected{
        {u""_s, false, 1},        {u"500x400"_s, true, 3},  {u"720x720"_s, true, 1},
        {u"640x640"_s, false, 1}, {u"460x460"_s, false, 1}, {u"400x400"_s, false, 1},
        {u"200x200"_s, false, 1},
    };
    EXPECT_EQ(main, expected);

    // The sale pass reads its own keys, so LImage1Sel does not touch it: its original stays on,
    // its second rung is 320x320, and SImage6Sel turns on its last rung.
    const QList<TSizeRung> sale = SizeLadder(settings, TImagePass::Sale);
    ASSERT_EQ(sale.size(), kSizeRungCount);
    EXPECT_EQ(sale[0], (TSizeRung{u""_s, true, 1}));
    EXPECT_EQ(sale[1].label, u"320x320"_s);
    EXPECT_TRUE(sale[6].enabled);

    // With 720x720 off the custom rung still counts; turning that off too leaves every main rung
    // disabled, because the remaining ones default to off.
    settings.SetBool(TOption::LImage2Sel, false);
    EXPECT_TRUE(AnyRungEnabled(SizeLadder(settings, TImagePass::Main))) << "custom size left";
    settings.SetBool(TOption::LImage7Sel, false);
    EXPECT_FALSE(AnyRungEnabled(SizeLadder(settings, TImagePass::Main)));

    // The original rung returns the address unchanged; a labelled rung appends _<label>.jpg.
    EXPECT_EQ(RungAddress(u"https://i/a.jpg"_s, expected[0]), u"https://i/a.jpg"_s);
    EXPECT_EQ(RungAddress(u"https://i/a.jpg"_s, expected[2]), u"https://i/a.jpg_720x720.jpg"_s);
}

TEST(MainImages, PictureValueByFormat)
{
    struct TCase
    {
        const char* name;
        TDataFormat format;
        int images;
        QString expected;
    };
    // Every format but the line-per-file one writes each image as name:flag:index:|;, with flag 0
    // only for SellerAssistantV4, and leaves the extension out. The line-per-file format joins
    // name plus extension with line breaks and is empty when there are no images.
    const TCase cases[] = {
        {"assistant", TDataFormat::SellerAssistant, 2, u"n0:1:0:|;n1:1:1:|;"_s},
        {"older assistant", TDataFormat::SellerAssistantV4, 2, u"n0:0:0:|;n1:0:1:|;"_s},
        {"alibaba", TDataFormat::Alibaba, 1, u"n0:1:0:|;"_s},
        {"paipai none", TDataFormat::Paipai, 0, u""_s},
        {"paipai three", TDataFormat::Paipai, 3, u"n0.jpg\nn1.jpg\nn2.jpg"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMainPictureValue value(c.format);
        for (int n = 0; n < c.images; ++n)
            value.Add(u"n"_s + QString::number(n), u".jpg"_s);
        EXPECT_EQ(value.Value(), c.expected);
    }
}

TEST(MainImages, SkippedImageTakesNoIndex)
{
    // The second of three images failed and was skipped: the third takes index 1.
    TMainPictureValue value(TDataFormat::SellerAssistant);
    value.Add(u"first"_s, u".tbi"_s);
    value.Add(u"third"_s, u".tbi"_s);
    EXPECT_EQ(value.Value(), u"first:1:0:|;third:1:1:|;"_s);
}

// Both swatches share one address, and the second only adds .x, which the whole-token replacement
// test depends on. One sets background and the other background-image with a quoted url; both keep
// their _30x30 tail.
constexpr const char* kSwatchPage =
    R"html(<ul data-property="颜色分类"><li data-value="1627207:28341" style="background:url(//i/red.jpg_30x30.jpg)"></li>)html"
    R"html(<li data-value="1627207:28320" style="background-image: url('//i/red.jpg_30x30.jpg.x')"></li></ul>)html";
// Here the swatches are img elements inside a key-item img list instead of styled items.
constexpr const char* kImgSwatchPage =
    R"html(<ul class="key-item img"><li data-value="1627207:1"><img src="//i/a.jpg"></li>)html"
    R"html(<li data-value="1627207:2"><img src="//i/b.jpg"></li></ul>)html";

TEST(SaleImages, AreExtractedWithTheirValue)
{
    const QString page = QString::fromUtf8(kSwatchPage);
    EXPECT_EQ(ExtractSaleImages(page), Names("//i/red.jpg_30x30.jpg //i/red.jpg_30x30.jpg.x"));
    // Each sale entry is address:flag:0:data-value|;, with the index field 0 in every entry. The
    // rows pair flag 2 with the styled page under SellerAssistant and flag 1 with the img page
    // under SellerAssistantV4.
    EXPECT_EQ(
        BuildSalePicture(page, TDataFormat::SellerAssistant),
        u"//i/red.jpg_30x30.jpg:2:0:1627207:28341|;//i/red.jpg_30x30.jpg.x:2:0:1627207:28320|;"_s);

    const QString imgPage = QString::fromUtf8(kImgSwatchPage);
    EXPECT_EQ(ExtractSaleImages(imgPage), Names("//i/a.jpg //i/b.jpg"));
    EXPECT_EQ(BuildSalePicture(imgPage, TDataFormat::SellerAssistantV4),
              u"//i/a.jpg:1:0:1627207:1|;//i/b.jpg:1:0:1627207:2|;"_s);

    // A swatch item with neither image nor data-value yields an empty list rather than an empty
    // address.
    EXPECT_TRUE(ExtractSaleImages(u"<ul data-property=\"颜色\"><li></li></ul>"_s).isEmpty());
}

TEST(SaleImages, AddressesAreReplacedAsWholeTokens)
{
    const QString value =
        u"//i/red.jpg_30x30.jpg:2:0:1627207:28341|;//i/red.jpg_30x30.jpg.x:2:0:1627207:28320|;"_s;
    // ReplaceSwatchAddress touches an address only when it is an entry's whole first field. The
    // shorter address inside the longer one is left in that entry, a data-value part like 1627207
    // is never matched, and an empty address changes nothing.
    EXPECT_EQ(ReplaceSwatchAddress(value, u"//i/red.jpg_30x30.jpg", u"red"),
              u"red:2:0:1627207:28341|;//i/red.jpg_30x30.jpg.x:2:0:1627207:28320|;"_s)
        << "the longer address that contains it stays";
    EXPECT_EQ(ReplaceSwatchAddress(value, u"//i/red.jpg_30x30.jpg.x", u"red2"),
              u"//i/red.jpg_30x30.jpg:2:0:1627207:28341|;red2:2:0:1627207:28320|;"_s);
    EXPECT_EQ(ReplaceSwatchAddress(value, u"1627207", u"x"), value) << "a value is no address";
    EXPECT_EQ(ReplaceSwatchAddress(value, u"", u"x"), value);

    // DropSwatch removes the matching entry with its |; separator, so dropping both leaves an
    // empty string.
    EXPECT_EQ(DropSwatch(value, u"//i/red.jpg_30x30.jpg"),
              u"//i/red.jpg_30x30.jpg.x:2:0:1627207:28320|;"_s);
    EXPECT_EQ(DropSwatch(DropSwatch(value, u"//i/red.jpg_30x30.jpg"), u"//i/red.jpg_30x30.jpg.x"),
              u""_s);
}

TEST(MainImages, ProgressPercentHasAtMostTwoDecimals)
{
    struct TCase
    {
        int index;
        int count;
        const char* expected;
    };
    // The percent is index * 100 / count, rounded to two decimals with trailing zeros dropped: 1
    // of 3 gives 33.33, 2 of 3 gives 66.67, 1 of 8 gives 12.5 and 3 of 3 gives 100. A zero count
    // gives 0 instead of dividing by zero.
    const TCase cases[] = {{1, 3, "33.33"}, {2, 3, "66.67"}, {1, 2, "50"},    {1, 8, "12.5"},
                           {3, 3, "100"},   {1, 0, "0"},     {1, 200, "0.5"}, {1, 400, "0.25"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ProgressPercent(c.index, c.count), QString::fromUtf8(c.expected));
    }
}

TEST(MainImages, LogTexts)
{
    // Every line starts with a space, and retried results use their own wording. The start line
    // carries the rung label, index/count and the percent from ProgressPercent.
    EXPECT_EQ(DownloadStartLine(u"720x720"_s, TImagePass::Main, 1, 3, u"https://i/a.jpg"_s),
              u" 正在下载720x720宝贝图片 1/3(33.33%)：https://i/a.jpg..."_s);
    EXPECT_EQ(RungSwitchLine(u"640x640"_s, u"u"_s), u" 切换下载640x640图片：u..."_s);
    EXPECT_EQ(RetryLine(2, u"e"_s), u" ...失败，重新下载图片，重试次数：2，原因：e"_s);
    EXPECT_EQ(SuccessLine(false), u" 下载成功！"_s);
    EXPECT_EQ(SuccessLine(true), u" 重新下载成功！"_s);
    EXPECT_EQ(FailureLine(false, u"e"_s), u" ...失败，原因：e"_s);
    EXPECT_EQ(FailureLine(true, u"e"_s), u" ...仍然失败，原因：e"_s);
    EXPECT_EQ(ImageSkippedLine(u"u"_s), u" 图片无法下载，失败链接：u"_s);
    EXPECT_EQ(PassFinishedLine(TImagePass::Sale), u" 下载销售属性图片完成！"_s);
    // PassFailedText puts the pass's failure wording before the reason; the picture step test
    // expects this same text as the failed item's message.
    EXPECT_EQ(PassFailedText(TImagePass::Main, ImageUnavailableText(TImagePass::Main, u"u"_s)),
              u"下载宝贝图片失败，原因: 宝贝图片无法下载，失败链接：u"_s);
}

} // namespace
} // namespace shopharvest
