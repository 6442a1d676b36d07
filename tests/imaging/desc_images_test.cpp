/*
 * Unit tests for the description-image functions: reading options per variant from settings,
 * scanning HTML and wireless descriptions for candidates, extracting an address's extension,
 * selecting candidates by type, keyword, image space, exclusion and numbered range, and rewriting
 * or removing fragments. A candidate pairs the fragment as found in the text with the address
 * inside it. The helpers build candidates whose fragment is a bare img tag and pull addresses or
 * fragments back out, so each table case compares plain string lists. Log line tests fix the exact
 * wording and percentage format of the step's messages.
 */
#include "imaging/desc_images.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "config/word_lists.h"
#include "support/host_tokens.h"

namespace shopharvest {
namespace {

using namespace Qt::StringLiterals;

// Turns the UTF-8 char literals of the case tables into QStrings for comparison.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Skipping empty parts means "" gives an empty list, which is how cases expect nothing kept.
QStringList Words(const char* spaced)
{
    return Text(spaced).split(u' ', Qt::SkipEmptyParts);
}

// A candidate whose fragment is a bare img tag around the address, enough for functions that only
// read the address.
TDescImageCandidate ImageAt(const QString& address)
{
    return {u"<img src=\"" + address + u"\">", address};
}

TDescImageCandidates ImagesAt(const QStringList& addresses)
{
    TDescImageCandidates candidates;
    for (const QString& address : addresses)
        candidates.append(ImageAt(address));
    return candidates;
}

QStringList AddressesOf(const TDescImageCandidates& candidates)
{
    QStringList addresses;
    for (const TDescImageCandidate& candidate : candidates)
        addresses.append(candidate.address);
    return addresses;
}

QStringList FragmentsOf(const TDescImageCandidates& candidates)
{
    QStringList fragments;
    for (const TDescImageCandidate& candidate : candidates)
        fragments.append(candidate.fragment);
    return fragments;
}

TEST(DescImageOptions, AreReadPerVariant)
{
    TSettings settings;
    // A default-constructed options object admits everything, and settings left unset must give
    // exactly those defaults.
    EXPECT_EQ(TDescImageOptions::FromSettings(settings, false), TDescImageOptions{})
        << "the defaults admit everything";

    using enum TOption;
    // The description reads the plain keys and the wireless description the _Wap keys: link mode 2
    // gives UnlinkedOnly, begin number 0 reads as 1 from the front, and keyword mode 7 is unknown
    // and so reads as All.
    settings.SetInt(DLImageLink, 2);
    settings.SetInt(DLImageLink_Wap, 1);
    settings.SetInt(DLImageBNum, 0);
    settings.SetInt(DLImageENum_Wap, -3);
    settings.SetInt(DLImageBSelect_Wap, 1);
    settings.SetInt(DLImageKeyWord, 7);
    settings.SetInt(DLImageKeyWord_Wap, 2);
    settings.SetBool(UDGuardImage, true);
    settings.SetBool(DownLoadImageType_Wap_none, false);
    settings.SetBool(DownLoadImageProperty_background, false);
    settings.SetInt(FailDownLoad_Wap, 1);
    settings.SetInt(TryRepeatTimes, 9);
    settings.SetInt(ImageTimeout, 30);
    settings.SetList(TWordList::ImageFilterList, {u"a"_s});
    settings.SetList(TWordList::ImageFilterList_Wap, {u"w"_s});

    // With FailDownLoad unset, the description retries TryRepeatTimes (9) and then removes the
    // code; guard, background off and the type none flag come from the plain keys only.
    const TDescImageOptions description = TDescImageOptions::FromSettings(settings, false);
    EXPECT_EQ(description.linkMode, TLinkMode::UnlinkedOnly);
    EXPECT_EQ(description.rangeBegin, (TRangeEnd{false, 1})) << "numbers below 1 read as 1";
    EXPECT_EQ(description.keywordMode, TKeywordMode::All) << "unknown modes read as all";
    EXPECT_EQ(description.keywords, QStringList{u"a"_s});
    EXPECT_TRUE(description.guard);
    EXPECT_TRUE(description.types.none);
    EXPECT_FALSE(description.collectBackground);
    EXPECT_EQ(description.FailureRetries(), 9);
    EXPECT_TRUE(description.FailureRemovesCode());
    EXPECT_EQ(description.timeoutSeconds, 30);

    // The wireless link mode stays All although DLImageLink_Wap is 1; the end -3 reads as 1 from
    // the back; begin-select 1 makes the begin count from the back; keyword mode 2 is
    // WithoutKeyword; FailDownLoad_Wap 1 keeps the code with no retries.
    const TDescImageOptions wireless = TDescImageOptions::FromSettings(settings, true);
    EXPECT_EQ(wireless.linkMode, TLinkMode::All) << "the wireless description has no links";
    EXPECT_EQ(wireless.rangeBegin, (TRangeEnd{true, 1}));
    EXPECT_EQ(wireless.rangeEnd, (TRangeEnd{true, 1}));
    EXPECT_EQ(wireless.keywordMode, TKeywordMode::WithoutKeyword);
    EXPECT_EQ(wireless.keywords, QStringList{u"w"_s});
    EXPECT_FALSE(wireless.guard);
    EXPECT_FALSE(wireless.deleteWidthHeight);
    EXPECT_FALSE(wireless.types.none);
    EXPECT_TRUE(wireless.collectBackground);
    EXPECT_EQ(wireless.failMode, TDescImageFailMode::Keep);
    EXPECT_EQ(wireless.FailureRetries(), 0);
    EXPECT_FALSE(wireless.FailureRemovesCode());
    EXPECT_EQ(wireless.timeoutSeconds, 30) << "the timeout is shared";
}

TEST(DescImageScan, FindsEveryFragmentKind)
{
    struct TCase
    {
        const char* name;
        QString html;
        QStringList fragments;
        QStringList addresses;
    };
    // A link holding exactly one image becomes one candidate whose fragment is the whole link,
    // while a link with two images yields each img tag on its own.
    const QString linkOne = uR"h(<a href="http://s/1"><img src="http://i/l.jpg"></a>)h"_s;
    const QString linkTwo =
        uR"h(<a href="http://s/2"><IMG src="http://i/m.jpg"> <img src="http://i/n.jpg"></a>)h"_s;
    const TCase cases[] = {
        {"img tag",
         uR"h(<p><img class="x" src=" http://i/a.jpg " width="10"></p>)h"_s,
         {uR"h(<img class="x" src=" http://i/a.jpg " width="10">)h"_s},
         {u"http://i/a.jpg"_s}},
        {"upper-case tag",
         uR"h(<IMG src="http://i/b.gif">)h"_s,
         {uR"h(<IMG src="http://i/b.gif">)h"_s},
         {u"http://i/b.gif"_s}},
        {"background attribute",
         uR"h(<td background="http://i/c.png">x</td>)h"_s,
         {uR"h(background="http://i/c.png")h"_s},
         {u"http://i/c.png"_s}},
        {"background style",
         uR"h(<div style="background-image: url('http://i/d.jpg')">)h"_s,
         {uR"h(background-image: url('http://i/d.jpg'))h"_s},
         {u"http://i/d.jpg"_s}},
        {"link with one image is one candidate",
         u"<p>" + linkOne,
         {linkOne},
         {u"http://i/l.jpg"_s}},
        {"link with two images gives each",
         linkTwo,
         {uR"h(<IMG src="http://i/m.jpg">)h"_s, uR"h(<img src="http://i/n.jpg">)h"_s},
         {u"http://i/m.jpg"_s, u"http://i/n.jpg"_s}},
        {"images without a source are none",
         uR"h(<img alt="x"><img src=""><img data-src="x">)h"_s,
         {},
         {}},
        {"an open link hides nothing",
         uR"h(<a name="top"><img src="http://i/e.jpg">)h"_s,
         {uR"h(<img src="http://i/e.jpg">)h"_s},
         {u"http://i/e.jpg"_s}},
        {"a cut fragment ends the scan",
         uR"h(<img src="http://i/f.jpg"><div style="background:url(http://i/g.jpg"><img src="x">)h"_s,
         {uR"h(<img src="http://i/f.jpg">)h"_s},
         {u"http://i/f.jpg"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Default options collect both src and background references in every link mode, so each
        // case sees all kinds.
        const TDescImageCandidates found = ScanDescriptionImages(c.html, TDescImageOptions{});
        EXPECT_EQ(FragmentsOf(found), c.fragments);
        EXPECT_EQ(AddressesOf(found), c.addresses);
    }
}

// In html, 2, 5 and 6 sit inside links and 1, 3 and 4 outside; background references count as
// outside, and results keep page order whatever is filtered.
TEST(DescImageScan, FollowsTheLinkModeAndReferenceKinds)
{
    const QString html =
        u"<img src=\"http://i/1.jpg\"><a href=\"x\"><img src=\"http://i/2.jpg\"></a>"
        u"<td background=\"http://i/3.jpg\"><div style=\"background:url(http://i/4.jpg)\">"
        u"<a href=\"y\"><img src=\"http://i/5.jpg\"><img src=\"http://i/6.jpg\"></a>"_s;
    struct TCase
    {
        const char* name;
        TLinkMode linkMode;
        bool src;
        bool background;
        const char* addresses;
    };
    const TCase cases[] = {
        {"everything in page order", TLinkMode::All, true, true,
         "http://i/1.jpg http://i/2.jpg http://i/3.jpg http://i/4.jpg http://i/5.jpg "
         "http://i/6.jpg"},
        {"only inside links", TLinkMode::LinkedOnly, true, true,
         "http://i/2.jpg http://i/5.jpg http://i/6.jpg"},
        {"only outside links", TLinkMode::UnlinkedOnly, true, true,
         "http://i/1.jpg http://i/3.jpg http://i/4.jpg"},
        {"no src", TLinkMode::All, false, true, "http://i/3.jpg http://i/4.jpg"},
        {"no background", TLinkMode::All, true, false,
         "http://i/1.jpg http://i/2.jpg http://i/5.jpg http://i/6.jpg"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDescImageOptions options;
        options.linkMode = c.linkMode;
        options.collectSrc = c.src;
        options.collectBackground = c.background;
        EXPECT_EQ(AddressesOf(ScanDescriptionImages(html, options)), Words(c.addresses));
    }
}

TEST(DescImageScan, ReadsTheWirelessImages)
{
    // Only img elements count, each fragment being the whole <img>...</img>; the empty one and the
    // txt element are skipped.
    const TDescImageCandidates found = ScanWirelessImages(
        u"<wapDesc><img>http://i/a.jpg</img><txt>t</txt><img></img><img>http://i/b.png</img>"_s);
    EXPECT_EQ(found, (TDescImageCandidates{{u"<img>http://i/a.jpg</img>"_s, u"http://i/a.jpg"_s},
                                           {u"<img>http://i/b.png</img>"_s, u"http://i/b.png"_s}}));
}

// The cases pin down which suffixes count: .JPG lowers to .jpg and .b1 is kept, while .webp,
// .tiff2, a dot in the host or a directory, a query, a trailing dot and a final .webp all give
// nothing.
TEST(DescImageAddress, HasTheTypeFilterExtension)
{
    struct TCase
    {
        const char* address;
        const char* extension;
    };
    const TCase cases[] = {
        {"http://i/a.JPG", ".jpg"}, {"http://i/a.jpeg", ".jpeg"}, {"http://i/a.webp", ""},
        {"http://i/a", ""},         {"http://i.example/a", ""},   {"http://i/a.jpg?v=1", ""},
        {"http://i/a.tiff2", ""},   {"c:\\x.y\\file", ""},        {"http://i/x.b?c", ""},
        {"http://i/a.", ""},        {"http://i/a.jpg_.webp", ""}, {"http://i/a.b1", ".b1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(AddressExtension(Text(c.address)), Text(c.extension));
    }
}

// space and b2b come from ExpandHosts, and image-space-only keeps both of them.
TEST(DescImageSelection, FiltersByTypeKeywordSpaceAndExclusion)
{
    const QString space = ExpandHosts(u"http://img01.⟨cdn-old⟩.com/a.jpg");
    const QString b2b = ExpandHosts(u"http://china.⟨b2b⟩.com/b.jpg");
    // Clearing types.none drops c.webp and d, the addresses whose extension the type filter does
    // not accept; clearing jpeg drops only b.JPEG, so .jpg answers to a box of its own.
    const QStringList all = {u"http://x/a.jpg"_s, u"http://x/b.JPEG"_s, u"http://x/c.webp"_s,
                             u"http://x/d"_s,     u"http://x/e.png"_s,  u"http://x/f.gif"_s,
                             u"http://x/g.bmp"_s};
    struct TCase
    {
        const char* name;
        QStringList addresses;
        // Each case mutates default options, so every case starts from the defaults.
        std::function<void(TDescImageOptions&)> set;
        QStringList kept;
    };
    const TCase cases[] = {
        {"defaults admit every type", all, [](TDescImageOptions&) {}, all},
        {"without none only the checked types",
         all,
         [](TDescImageOptions& o) { o.types.none = false; },
         {all[0], all[1], all[4], all[5], all[6]}},
        {"jpeg needs its own box",
         all,
         [](TDescImageOptions& o) {
             o.types.none = false;
             o.types.jpeg = false;
         },
         {all[0], all[4], all[5], all[6]}},
        {"only with a keyword; empty lines are no keyword",
         {u"http://x/sale/a.jpg"_s, u"http://x/b.jpg"_s, u"http://x/new/c.jpg"_s},
         [](TDescImageOptions& o) {
             // Keyword matching ignores empty lines and is case-sensitive, so "Sale" survives
             // WithoutKeyword with "sale".
             o.keywordMode = TKeywordMode::WithKeyword;
             o.keywords = {u""_s, u"sale"_s, u"new"_s};
         },
         {u"http://x/sale/a.jpg"_s, u"http://x/new/c.jpg"_s}},
        {"only without a keyword",
         {u"http://x/sale/a.jpg"_s, u"http://x/b.jpg"_s, u"http://x/Sale/c.jpg"_s},
         [](TDescImageOptions& o) {
             o.keywordMode = TKeywordMode::WithoutKeyword;
             o.keywords = {u""_s, u"sale"_s};
         },
         {u"http://x/b.jpg"_s, u"http://x/Sale/c.jpg"_s}},
        {"image space only",
         {space, u"http://x/a.jpg"_s, b2b},
         [](TDescImageOptions& o) { o.imageSpaceMode = TImageSpaceMode::ImageSpaceOnly; },
         {space, b2b}},
        {"others only",
         {space, u"http://x/a.jpg"_s, b2b},
         [](TDescImageOptions& o) { o.imageSpaceMode = TImageSpaceMode::OthersOnly; },
         {u"http://x/a.jpg"_s}},
        {"always excluded",
         {ExpandHosts(u"http://amos.im.⟨messenger⟩.com/online.aw?v=2"), u"http://x/a.jpg"_s,
          ExpandHosts(u"http://amos1.⟨market⟩.com/online.ww"), u"{{d.pic}}"_s, u"about:blank"_s},
         [](TDescImageOptions&) {},
         {u"http://x/a.jpg"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDescImageOptions options;
        c.set(options);
        EXPECT_EQ(AddressesOf(SelectCandidates(ImagesAt(c.addresses), options)), c.kept);
    }
}

TEST(DescImageSelection, KeepsTheNumberRangeThenDropsDuplicates)
{
    // A TRangeEnd of {false, n} counts n from the front and {true, n} from the back, so front 2 to
    // back 2 of five keeps positions 2 to 4.
    const QStringList five = Words("1 2 3 4 5");
    struct TCase
    {
        const char* name;
        QStringList addresses;
        TRangeEnd begin;
        TRangeEnd end;
        const char* kept;
    };
    // A begin beyond the list keeps nothing, while an end beyond it stops at the last; the range
    // is cut before duplicates go, so "1 1 2 3" from 2 to back 1 keeps "1 2 3".
    const TCase cases[] = {
        {"whole range", five, {false, 1}, {true, 1}, "1 2 3 4 5"},
        {"front 2 to back 2", five, {false, 2}, {true, 2}, "2 3 4"},
        {"end before start drops all", five, {false, 4}, {false, 2}, ""},
        {"back 2 to back 1", five, {true, 2}, {true, 1}, "4 5"},
        {"numbers beyond the list", five, {false, 9}, {true, 9}, ""},
        {"front 1 to front 99", five, {false, 1}, {false, 99}, "1 2 3 4 5"},
        {"duplicates after the range, first kept",
         Words("1 2 1 3 2"),
         {false, 1},
         {true, 1},
         "1 2 3"},
        {"the range counts duplicates", Words("1 1 2 3"), {false, 2}, {true, 1}, "1 2 3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDescImageOptions options;
        options.rangeBegin = c.begin;
        options.rangeEnd = c.end;
        EXPECT_EQ(AddressesOf(SelectCandidates(ImagesAt(c.addresses), options)), Words(c.kept));
    }
}

TEST(DescImageRewrite, ReplacesTheImageByItsStoredCopy)
{
    // r is the stored copy's address that every case writes in place of the original.
    const QString r = u"file:///d/img/a_1.jpg"_s;
    struct TCase
    {
        const char* name;
        QString description;
        TDescImageCandidate candidate;
        TDescRewrite how;
        QString expected;
    };
    // TDescRewrite here reads {rescaled, guard, width, height}: rescaled drops width and height
    // and leaves their spaces, and a link candidate has both href and src replaced in every
    // occurrence.
    const QString link =
        uR"h(<a href="http://i/a.jpg"><img src="http://i/a.jpg" width="790" height="1000"></a>)h"_s;
    const QString tag = uR"h(<img src="http://i/a.jpg" width="790" height="1000">)h"_s;
    // The fragment is matched without regard to case, an address in plain text or a longer address
    // sharing its prefix stays, and both quoted and unquoted url() forms are rewritten.
    const TCase cases[] = {
        {"link: inside the link, every occurrence",
         u"<p>" + link + u"</p>" + link,
         {link, u"http://i/a.jpg"_s},
         {},
         u"<p><a href=\"" + r + u"\"><img src=\"" + r +
             u"\" width=\"790\" height=\"1000\"></a></p>" + u"<a href=\"" + r + u"\"><img src=\"" +
             r + u"\" width=\"790\" height=\"1000\"></a>"},
        {"link: rescaled loses its size",
         link,
         {link, u"http://i/a.jpg"_s},
         {true, false, 750, 949},
         u"<a href=\"" + r + u"\"><img src=\"" + r + u"\"  ></a>"},
        {"img rescaled from 790 x 1000 loses width and height",
         u"<p>" + tag + u"</p><p>http://i/a.jpg</p>",
         {tag, u"http://i/a.jpg"_s},
         {true, false, 750, 949},
         u"<p><img src=\"" + r + u"\"  ></p><p>http://i/a.jpg</p>"},
        {"img not rescaled keeps its size; the address in either case",
         u"<IMG SRC=\"HTTP://I/A.JPG\" width=\"5\">"_s,
         {u"<img src=\"http://i/a.jpg\" width=\"5\">"_s, u"http://i/a.jpg"_s},
         {},
         u"<IMG SRC=\"" + r + u"\" width=\"5\">"},
        {"a longer address is left alone",
         u"<img src=\"http://i/a.jpg\"><img src=\"http://i/a.jpg_640x640.jpg\">"_s,
         {u"<img src=\"http://i/a.jpg\">"_s, u"http://i/a.jpg"_s},
         {},
         u"<img src=\"" + r + u"\"><img src=\"http://i/a.jpg_640x640.jpg\">"},
        {"background style",
         u"<div style=\"background:url('http://i/a.jpg')\"><div style=\"background:url(http://i/a.jpg)\">"_s,
         {u"background:url('http://i/a.jpg')"_s, u"http://i/a.jpg"_s},
         {true, false, 750, 949},
         u"<div style=\"background:url('" + r + u"')\"><div style=\"background:url(" + r + u")\">"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RewriteDescription(c.description, c.candidate, r, c.how), c.expected);
    }
}

TEST(DescImageRewrite, GuardsWideImagesOfTheirRealSize)
{
    // The guarded form is a table of the real size with the stored copy as cell background and
    // this blank gif as an img of the same size.
    const QString blank =
        ExpandHosts(u"http://a.⟨cdn-static⟩.cn/kissy/1.0.0/build/imglazyload/spaceball.gif");
    const QString r = u"file:///d/a.jpg"_s;
    const QString guarded = u"<table height=\"400\" width=\"600\" align=\"center\"><tbody><tr>"
                            u"<td style=\"BACKGROUND-REPEAT: no-repeat\" background=\"" +
                            r + u"\"><img src=\"" + blank +
                            u"\" width=\"600\" height=\"400\"></td></tr></tbody></table>";
    struct TCase
    {
        const char* name;
        const char* tag;
        TDescRewrite how;
        bool isGuarded;
    };
    // Guarding needs guard on, a real width of at least 300 (299 fails) and no conflicting size in
    // the tag; a 600 attribute, an unquoted height 400, or 100% with a 400px style height all
    // agree.
    const TCase cases[] = {
        {"no size given", R"h(<img src="http://i/a.jpg">)h", {false, true, 600, 400}, true},
        {"real size as attributes",
         R"h(<img src="http://i/a.jpg" width="600" height=400>)h",
         {false, true, 600, 400},
         true},
        {"100% and a style",
         R"h(<img src="http://i/a.jpg" width="100%" style="height: 400px">)h",
         {false, true, 600, 400},
         true},
        {"another size",
         R"h(<img src="http://i/a.jpg" width="300">)h",
         {false, true, 600, 400},
         false},
        {"another percentage",
         R"h(<img src="http://i/a.jpg" width="50%">)h",
         {false, true, 600, 400},
         false},
        {"narrower than 300", R"h(<img src="http://i/a.jpg">)h", {false, true, 299, 400}, false},
        {"rescaled sizes removed first",
         R"h(<img src="http://i/a.jpg" width="790" height="1000">)h",
         {true, true, 600, 400},
         true},
        {"guard off", R"h(<img src="http://i/a.jpg">)h", {false, false, 600, 400}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tag = Text(c.tag);
        const QString out =
            RewriteDescription(u"<p>" + tag + u"</p>", {tag, u"http://i/a.jpg"_s}, r, c.how);
        if (c.isGuarded)
            EXPECT_EQ(out, u"<p>" + guarded + u"</p>");
        else
            EXPECT_FALSE(out.contains(u"<table")) << out.toStdString();
        // Guarded or not, the original address must leave the output.
        EXPECT_FALSE(out.contains(u"http://i/a.jpg")) << out.toStdString();
    }
}

TEST(DescImageRewrite, RemovesFragmentsAndRewritesTheWirelessDescription)
{
    // Removal ignores case and takes every occurrence; an empty fragment leaves the text as it
    // was.
    EXPECT_EQ(
        RemoveFragment(u"a<A href=\"x\"><IMG src=\"y\"></A>b<a href=\"x\"><img src=\"y\"></a>c",
                       u"<a href=\"x\"><img src=\"y\"></a>"),
        u"abc"_s);
    EXPECT_EQ(RemoveFragment(u"abc", u""), u"abc"_s);

    // Only img contents equal to the whole address are replaced, so the longer _q90 address stays.
    EXPECT_EQ(RewriteWireless(u"<img>http://i/a.jpg</img><img>http://i/a.jpg_q90.jpg</img>"
                              u"<img>http://i/a.jpg</img>",
                              u"http://i/a.jpg", u"http://web/a.jpg"),
              u"<img>http://web/a.jpg</img><img>http://i/a.jpg_q90.jpg</img>"
              u"<img>http://web/a.jpg</img>"_s);
}

TEST(DescImageLog, WritesTheStepsLines)
{
    // The percentage is index over total with at most two decimals and no trailing zeros: 1/3
    // gives 33.33% and 2/4 gives 50%; the boolean switches the wording.
    EXPECT_EQ(DescDownloadStartLine(false, 1, 3, u"http://i/a.jpg"_s),
              u" 正在下载宝贝描述图片 1/3(33.33%)：http://i/a.jpg..."_s);
    EXPECT_EQ(DescDownloadStartLine(true, 2, 4, u"u"_s),
              u" 正在下载手机端宝贝详情图片 2/4(50%)：u..."_s);
    EXPECT_EQ(ImageExistsLine(), u" 图片已经存在，跳过不下载！"_s);
    EXPECT_EQ(ImageCodeRemovedLine(u"u"_s), u" 图片无法下载，失败链接代码将会被删除：u"_s);
    EXPECT_EQ(ImageFitRemovedLine(u"u"_s), u" 图片无法自动适配，失败链接代码将会被删除：u"_s);
    EXPECT_EQ(DescPassFinishedLine(false), u" 下载宝贝描述图片完成！"_s);
    EXPECT_EQ(DescPassFinishedLine(true), u" 下载手机端宝贝详情图片完成！"_s);
    EXPECT_EQ(FailedImagesItemLine(u"http://item/1"_s), u"宝贝链接：http://item/1"_s);
}

} // namespace
} // namespace shopharvest
