/*
 * Tests the passes that tidy an item description's HTML and its wireless XML. The first test reads
 * the options from TSettings. The rest cover normalisation, removal of tables, jump links, Flash
 * and messenger links, rule-based and range-based image removal, relaying marketplace image
 * addresses, and rewriting hosts, image maps and widths. The helpers at the top build descriptions
 * from lists of image addresses, and each test calls one pass on its own with literal input.
 */
#include "imaging/desc_cleanup.h"

#include <functional>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "config/word_lists.h"
#include "support/host_tokens.h"
#include "support/url_codec.h"

namespace shopharvest {
namespace {

using namespace Qt::StringLiterals;

// Short form of ExpandHosts, so host tokens can be written inside the literals below.
QString X(QStringView text)
{
    return ExpandHosts(text);
}

QString Img(QStringView address)
{
    // One img tag with a double-quoted src, the form every image in these tests takes.
    return u"<img src=\"" + address + u"\">";
}

// A description of images at the given addresses, one after the other.
QString Images(const QStringList& addresses)
{
    QString html;
    for (const QString& address : addresses)
        html += Img(address);
    return html;
}

// Distinct numbered addresses on one host, so the range tests can tell the images apart:
// Numbered(5) gives 1.jpg to 5.jpg.
QStringList Numbered(int count)
{
    QStringList addresses;
    for (int i = 1; i <= count; ++i)
        addresses.append(u"http://shop.example/" + QString::number(i) + u".jpg");
    return addresses;
}

TEST(DescCleanupOptions, AreReadFromTheirKeys)
{
    TSettings settings;
    // On empty settings only Flash deletion is on, and the width change maps 790 to 750.
    const TDescCleanupOptions defaults = TDescCleanupOptions::FromSettings(settings);
    EXPECT_TRUE(defaults.deleteFlash);
    EXPECT_FALSE(defaults.deleteTables || defaults.relayImages || defaults.changeWidth);
    EXPECT_EQ(defaults.widthSource, 790);
    EXPECT_EQ(defaults.widthDest, 750);
    // With no site or file configured, the relay page is built from two empty parts.
    EXPECT_EQ(defaults.relay.RelayPage(), u"http:///"_s) << "nothing configured";

    using enum TOption;
    settings.SetBool(DeleteTableTag, true);
    settings.SetBool(ImageLinkJump, true);
    settings.SetText(ImageJumpSite, u"relay.example"_s);
    settings.SetText(ImageJumpFile, u"j.php"_s);
    settings.SetInt(ImageChangeWidth_Source, 800);
    settings.SetBool(DeleteImageOpen, true);
    // Link mode 2 reads as UnlinkedOnly.
    settings.SetInt(DelImageLink, 2);
    settings.SetBool(DeleteImageProperty_background, false);
    // A start number of 0 is raised to 1, as the check of rangeBegin shows.
    settings.SetInt(DelImageBNum, 0);
    settings.SetInt(DelImageESelect, 1);
    settings.SetBool(DeleteImageNumOpen_Wap, true);
    settings.SetInt(DelImageTaobao_Wap, 2);
    settings.SetBool(DeleteImageType_Wap_gif, false);
    // The description and the wireless removal each read their own keyword list.
    settings.SetList(TWordList::ImageDeleteList, {u"ad"_s});
    settings.SetList(TWordList::ImageDeleteList_Wap, {u"wap"_s});

    const TDescCleanupOptions options = TDescCleanupOptions::FromSettings(settings);
    EXPECT_TRUE(options.deleteTables && options.relayImages);
    EXPECT_EQ(options.relay.RelayPage(), u"http://relay.example/j.php"_s);
    EXPECT_EQ(options.widthSource, 800);
    const TDescImageRemovalOptions& removal = options.removal;
    EXPECT_TRUE(removal.byRules);
    EXPECT_FALSE(removal.byNumber);
    EXPECT_EQ(removal.filters.linkMode, TLinkMode::UnlinkedOnly);
    EXPECT_FALSE(removal.filters.collectBackground);
    EXPECT_EQ(removal.filters.rangeBegin, (TRangeEnd{false, 1})) << "numbers below 1 read as 1";
    EXPECT_EQ(removal.filters.rangeEnd, (TRangeEnd{true, 1}));
    EXPECT_EQ(removal.filters.keywords, QStringList{u"ad"_s});

    // Passing true reads the _Wap keys. The number switch turns byNumber on, mode 2 gives
    // OthersOnly and the gif flag turns gif off. The link mode and the collect flags keep their
    // defaults because no _Wap key for them is set.
    const auto wap = TDescImageRemovalOptions::FromSettings(settings, true);
    EXPECT_FALSE(wap.byRules);
    EXPECT_TRUE(wap.byNumber);
    EXPECT_EQ(wap.filters.imageSpaceMode, TImageSpaceMode::OthersOnly);
    EXPECT_FALSE(wap.filters.types.gif);
    EXPECT_EQ(wap.filters.linkMode, TLinkMode::All);
    EXPECT_TRUE(wap.filters.collectSrc && wap.filters.collectBackground);
    EXPECT_EQ(wap.filters.keywords, QStringList{u"wap"_s});
}

TEST(DescCleanup, NormalisesAndRemovesTablesWhole)
{
    // A tab becomes a space, while CR, LF and backslashes are dropped. A "_.webp" tail after the
    // extension goes and the extension is lower-cased: "x.JPG_.webp" becomes "x.jpg". Spaces at
    // the end of a src are trimmed.
    EXPECT_EQ(NormalizeDescription(u"a\tb\r\nc\\d<img src=\"x.JPG_.webp\"><img src=\"y.jpg  \">"),
              u"a bcd<img src=\"x.jpg\"><img src=\"y.jpg\">"_s);

    struct TCase
    {
        const char* name;
        QString html;
        QString expected;
    };
    // A table goes with everything inside it, nested tables included. Every identical copy of a
    // removed block goes too. A table whose opening tags outnumber its closing ones stops the pass
    // and leaves the rest as it was.
    const TCase cases[] = {
        {"nested tables go whole, text inside too",
         u"a<table><tr><td><table><tr><td>x</td></tr></table>y</td></tr></table>b"_s, u"ab"_s},
        {"every copy of the block goes, then the next table",
         u"<table>1</table>a<table>1</table>b<table>2</table>"_s, u"ab"_s},
        {"an unbalanced table ends the step", u"<table>1</table>a<table><table>2</table>"_s,
         u"a<table><table>2</table>"_s},
        {"no table", u"<p>x</p>"_s, u"<p>x</p>"_s},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DeleteTables(c.html), c.expected) << c.name;
}

TEST(DescCleanup, RemovesJumpLinksFlashAndMessengerLinks)
{
    // Only the href attribute is cut, whether it holds a value or is empty. The spaces around it
    // and the other attributes stay, hence the double space.
    EXPECT_EQ(DeleteJumpLinks(u"<a href=\"http://x\" title=t>a</a><a href=\"\">b</a>"),
              u"<a  title=t>a</a><a >b</a>"_s);
    // Each embed goes with its content, whatever its attributes.
    EXPECT_EQ(DeleteFlashEmbeds(u"a<embed src=f.swf>x</embed>b<embed y></embed>"), u"ab"_s);

    const QString wang = X(u"<a target=_blank href=\"http://amos.im.⟨messenger⟩.com/msg.aw?v=2\">"
                           u"<img src=\"http://amos.im.⟨messenger⟩.com/online.aw\"></a>");
    const QString wang2 = X(u"<a href=\"http://tbamos.⟨cdn⟩.com/x\">talk</a>");
    const QString shop = X(u"<a href=\"http://shop.⟨market⟩.com/\">shop</a>");
    // Messenger anchors go with the images inside them, wherever and however often they appear, on
    // both messenger hosts. The shop link stays.
    EXPECT_EQ(DeleteWangLinks(QString(u"1" + wang + u"2" + shop + wang2 + wang)),
              QString(u"12" + shop));
}

TEST(DescCleanup, PrefixesThePageFlashQuotedAndEscaped)
{
    // The Flash address found under valFlashUrl in the page is put in a centred EMBED before the
    // description, with & written as &amp;.
    const QString page = uR"(var x = {"valFlashUrl":"http://f.example/a.swf?x=1&y=2"};)"_s;
    EXPECT_EQ(PrefixPageFlash(u"D", page),
              uR"(<P align=center><EMBED type=application/x-shockwave-flash )"
              uR"(src="http://f.example/a.swf?x=1&amp;y=2" allowscriptaccess="always" )"
              uR"(allowfullscreen="true"> </P>D)"_s);

    // A value carrying markup has its < and > escaped, so it cannot add tags. The single quote is
    // left as it is inside the double-quoted src.
    const QString hostile = uR"(valFlashUrl:"x.swf' onload=alert(1)><script>z</script>")"_s;
    const QString prefixed = PrefixPageFlash(u"D", hostile);
    EXPECT_TRUE(
        prefixed.contains(uR"(src="x.swf' onload=alert(1)&gt;&lt;script&gt;z&lt;/script&gt;" )"_s))
        << prefixed.toStdString();
    // Exactly three '<' remain, so nothing in the value opened a tag.
    EXPECT_EQ(prefixed.count(u'<'), 3) << "only the P, EMBED and /P tags";
    EXPECT_EQ(PrefixPageFlash(u"D", uR"(x = {"val":"a.swf"})"), u"D"_s) << "no Flash, no prefix";
}

TEST(DescImageRemoval, RuleSetAFiltersTheImages)
{
    // The description holds, in order: an old image-space image, two other images, a messenger
    // image and one image inside a link.
    const QString space = X(u"http://img01.⟨cdn-old⟩.com/s.jpg");
    const QString other = u"http://shop.example/o.gif"_s;
    const QString advert = u"http://shop.example/ad.png"_s;
    const QString wang = X(u"http://amos.im.⟨messenger⟩.com/online.jpg");
    const QString linked = u"<a href=\"http://x\">" + Img(u"http://shop.example/l.jpg") + u"</a>";
    const QString html = Images({space, other, advert, wang}) + linked;

    struct TCase
    {
        const char* name;
        std::function<void(TDescImageRemovalOptions&)> set;
        QString expected;
    };
    // With every filter at its default, all images go except the messenger one, which is always
    // excluded. Each later case narrows the defaults by one filter.
    const TCase cases[] = {
        {"everything but the always-excluded", [](auto&) {}, Img(wang)},
        {"image space only",
         [](auto& o) { o.filters.imageSpaceMode = TImageSpaceMode::ImageSpaceOnly; },
         Images({other, advert, wang}) + linked},
        {"others only", [](auto& o) { o.filters.imageSpaceMode = TImageSpaceMode::OthersOnly; },
         Images({space, wang})},
        {"keyword in the address",
         [](auto& o) {
             o.filters.keywordMode = TKeywordMode::WithKeyword;
             o.filters.keywords = {u"ad"_s};
         },
         Images({space, other, wang}) + linked},
        {"keyword mode with an empty list does nothing",
         [](auto& o) {
             o.filters.keywordMode = TKeywordMode::WithKeyword;
             // A keyword list holding only an empty word matches no address, so nothing is
             // removed.
             o.filters.keywords = {u""_s};
         },
         html},
        {"only gif", [](auto& o) { o.filters.types = {false, false, true, false, false, false}; },
         Images({space, advert, wang}) + linked},
        {"no type does nothing",
         [](auto& o) { o.filters.types = {false, false, false, false, false, false}; }, html},
        {"outside links only", [](auto& o) { o.filters.linkMode = TLinkMode::UnlinkedOnly; },
         Img(wang) + linked},
        {"inside links only", [](auto& o) { o.filters.linkMode = TLinkMode::LinkedOnly; },
         Images({space, other, advert, wang})},
        {"number range does not limit rule set A",
         [](auto& o) {
             o.filters.rangeBegin = {false, 2};
         },
         Img(wang)},
        {"switched off", [](auto& o) { o.byRules = false; }, html},
    };
    for (const TCase& c : cases) {
        TDescImageRemovalOptions options;
        options.byRules = true;
        c.set(options);
        const TImageRemoval removal = RemoveDescriptionImages(html, options);
        EXPECT_EQ(removal.text, c.expected) << c.name;
        // The removed count is positive exactly when the text changed.
        EXPECT_EQ(removal.removed > 0, removal.text != html) << c.name;
    }
}

TEST(DescImageRemoval, RuleSetBKeepsOnlyTheRange)
{
    const QStringList five = Numbered(5);
    struct TCase
    {
        const char* name;
        TRangeEnd begin;
        TRangeEnd end;
        QStringList kept;
    };
    // Ends are counted from the front or, when the flag is true, from the back, and images outside
    // the range are removed. With five images, front 2 to back 2 keeps 2.jpg to 4.jpg. A start
    // past the last image keeps only the last one. A start after the end keeps none.
    const TCase cases[] = {
        {"front 1 to back 1 does nothing", {false, 1}, {true, 1}, five},
        {"front 2 to front 3", {false, 2}, {false, 3}, five.mid(1, 2)},
        {"back 2 to back 1", {true, 2}, {true, 1}, five.mid(3)},
        {"front 2 to back 2", {false, 2}, {true, 2}, five.mid(1, 3)},
        {"front 9 to back 1 keeps the last", {false, 9}, {true, 1}, five.mid(4)},
        {"an empty range keeps none", {false, 4}, {false, 2}, {}},
    };
    const QString wang = X(u"http://amos.im.⟨messenger⟩.com/online.jpg");
    for (const TCase& c : cases) {
        TDescImageRemovalOptions options;
        options.byNumber = true;
        options.filters.rangeBegin = c.begin;
        options.filters.rangeEnd = c.end;
        // An always-excluded image is neither counted nor removed.
        const TImageRemoval removal =
            RemoveDescriptionImages(QString(Img(wang) + Images(five)), options);
        EXPECT_EQ(removal.text, QString(Img(wang) + Images(c.kept))) << c.name;
        EXPECT_EQ(removal.removed, five.size() - c.kept.size()) << c.name;

        // The same range applies to the wireless XML, where each image is an img element holding
        // its address. Keeping none leaves just the wrapper.
        const TImageRemoval wireless = RemoveWirelessImages(
            QString(u"<d><img>" + five.join(u"</img><img>") + u"</img></d>"), options);
        const QString keptXml = c.kept.isEmpty()
                                    ? QString()
                                    : QString(u"<img>" + c.kept.join(u"</img><img>") + u"</img>");
        EXPECT_EQ(wireless.text, QString(u"<d>" + keptXml + u"</d>")) << c.name;
    }
}

TEST(DescImageRemoval, WirelessRulesAndLogLines)
{
    TDescImageRemovalOptions options;
    options.byRules = true;
    // WithoutKeyword removes the images whose address lacks "keep". The amos1 marketplace image is
    // always excluded, and the txt element is untouched, so exactly one image is removed.
    options.filters.keywordMode = TKeywordMode::WithoutKeyword;
    options.filters.keywords = {u"keep"_s};
    const QString xml = X(u"<img>http://a/keep.jpg</img><img>http://a/ad.jpg</img>"
                          u"<img>http://amos1.⟨market⟩.com/x.jpg</img><txt>t</txt>");
    const TImageRemoval removal = RemoveWirelessImages(xml, options);
    EXPECT_EQ(
        removal.text,
        X(u"<img>http://a/keep.jpg</img><img>http://amos1.⟨market⟩.com/x.jpg</img><txt>t</txt>"));
    EXPECT_EQ(removal.removed, 1);

    // The flag picks between the log lines for the description and those for the mobile details.
    EXPECT_EQ(ImageRemovalStartLine(false), u" 正在删除宝贝描述图片..."_s);
    EXPECT_EQ(ImageRemovalFinishedLine(false), u" 删除宝贝描述图片完成！"_s);
    EXPECT_EQ(ImageRemovalStartLine(true), u" 正在删除手机端详情图片..."_s);
    EXPECT_EQ(ImageRemovalFinishedLine(true), u" 删除手机端详情图片完成！"_s);
}

TEST(DescImageRelay, SendsMarketImagesThroughTheRelayKeepingThePath)
{
    TImageRelayOptions site;
    site.site = u"relay.example"_s;
    site.file = u"j.php"_s;
    const QString relay = u"http://relay.example/j.php"_s;
    TImageRelayOptions maker;
    // With useMakerPage set, kMakerRelayPage is used in place of the site and file.
    maker.useMakerPage = true;

    struct TCase
    {
        const char* name;
        QString html;
        QString expected;
    };
    // Marketplace image addresses, in src or in a background url, become relay?u= followed by the
    // address with a shortened host and the same path. %2F decodes to '/' while %E4 stays escaped.
    // An imgextra path carrying a second full address collapses to that inner address, and other
    // hosts are left alone.
    const TCase cases[] = {
        {"old CDN keeps its path", X(u"<img src=\"http://img01.⟨cdn-old⟩.com/path/a.jpg\">"),
         u"<img src=\"" + relay + u"?u=http://img01.ty1/path/a.jpg\">"},
        {"current CDN", X(u"<p style=\"background:url(http://gd2.⟨cdn⟩.com/b.jpg)\">"),
         u"<p style=\"background:url(" + relay + u"?u=http://gd2.ty2/b.jpg)\">"},
        {"percent escapes normalised", X(u"<img src=\"http://img01.⟨cdn-old⟩.com/a%2Fb%E4.jpg\">"),
         u"<img src=\"" + relay + u"?u=http://img01.ty1/a/b%E4.jpg\">"},
        {"imgextra doubling undone",
         X(u"<img src=\"http://img.⟨cdn-old⟩.com/imgextra/http://img02.⟨cdn-old⟩.com/c.jpg\">"),
         u"<img src=\"" + relay + u"?u=http://img02.ty1/c.jpg\">"},
        {"other hosts stay", u"<img src=\"http://shop.example/x.jpg\">"_s,
         u"<img src=\"http://shop.example/x.jpg\">"_s},
    };
    for (const TCase& c : cases) {
        const TResult<QString> result = RelayImageAddresses(c.html, site);
        ASSERT_TRUE(result.Ok()) << c.name << ": " << result.ErrorText().toStdString();
        EXPECT_EQ(result.Value(), c.expected) << c.name;
    }

    const TResult<QString> viaMaker =
        RelayImageAddresses(X(u"<img src=\"http://img01.⟨cdn-old⟩.com/a.jpg\">"), maker);
    ASSERT_TRUE(viaMaker.Ok());
    EXPECT_EQ(viaMaker.Value(),
              QString(u"<img src=\"" + kMakerRelayPage + u"?u=http://img01.ty1/a.jpg\">"));

    TImageRelayOptions dollar = site;
    // The site holds $1 and a backslash to show that they are copied literally, not read as
    // replacement syntax.
    dollar.site = u"https://r.example/$1\\"_s;
    const TResult<QString> literal =
        RelayImageAddresses(X(u"<img src=\"http://img01.⟨cdn-old⟩.com/a.jpg\">"), dollar);
    ASSERT_TRUE(literal.Ok());
    EXPECT_EQ(literal.Value(),
              u"<img src=\"https://r.example/$1\\/j.php?u=http://img01.ty1/a.jpg\">"_s)
        << "the relay address is taken literally";

    // A bad percent escape makes the whole call fail with kInvalidHexDigitInUrl rather than
    // returning partly rewritten text.
    const TResult<QString> broken =
        RelayImageAddresses(X(u"<img src=\"http://img01.⟨cdn-old⟩.com/a%zz.jpg\">"), site);
    ASSERT_FALSE(broken.Ok());
    EXPECT_EQ(broken.ErrorText(), QStringView(kInvalidHexDigitInUrl).toString());
}

TEST(DescCleanup, RewritesHostsMapsAndWidths)
{
    // Each old-CDN imgNN host becomes the current gdN host whatever its case: img01 gives gd1, and
    // IMG03 gives gd3 in lower case.
    EXPECT_EQ(ReplaceOldCdnHost(X(u"http://img01.⟨cdn-old⟩.com/a HTTP://IMG03.⟨cdn-old⟩.com/b")),
              X(u"http://gd1.⟨cdn⟩.com/a http://gd3.⟨cdn⟩.com/b"));

    // Only links inside a map have their href emptied; the anchor after the map keeps its address.
    EXPECT_EQ(
        EmptyImageMapLinks(u"<map><AREA shape=rect href=\"http://x/1\"><area href=\"http://x/2\" "
                           u"alt=\"a\"></map><a href=\"http://x/3\">"),
        u"<map><AREA shape=rect href=\"\"><area href=\"\" alt=\"a\"></map><a href=\"http://x/3\">"_s);

    struct TCase
    {
        const char* name;
        QString tag;
        QString expected;
    };
    // An img width that equals the source, or starts with it like 7901, becomes an unquoted 750
    // and the height is dropped. Other widths and other tags stay as they are.
    const TCase cases[] = {
        {"quoted", u"<img src=\"a\" width=\"790\" height=\"300\">"_s,
         u"<img src=\"a\" width=750 >"_s},
        {"unquoted upper case", u"<IMG width=790 height=20 src=a>"_s, u"<IMG width=750  src=a>"_s},
        {"a width that starts with the source", u"<img width=\"7901\" src=a>"_s,
         u"<img width=750 src=a>"_s},
        {"another width stays", u"<img width=\"79\" height=\"5\">"_s,
         u"<img width=\"79\" height=\"5\">"_s},
        {"not an img tag", u"<td width=\"790\">"_s, u"<td width=\"790\">"_s},
    };
    for (const TCase& c : cases) {
        // Each tag is doubled around a bar to show that every occurrence is rewritten, not just
        // the first.
        EXPECT_EQ(ChangeImageWidth(QString(c.tag + u"|" + c.tag), 790, 750),
                  QString(c.expected + u"|" + c.expected))
            << c.name;
    }
}

} // namespace
} // namespace shopharvest
