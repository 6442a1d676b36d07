// Image file names: the safe form, the suffix counter, the modes of each rule set, names
// claimed by creating the file exclusively (also by two threads at once), the length limit of
// a file name and the address a description links a stored image by.
#include "imaging/image_naming.h"

#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "config/settings.h"
#include "common/files.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Returned by FixedSources as the guid; it becomes the whole name when a title leaves nothing
// usable or is too long.
const QString kGuid = u"0123456789abcdef0123456789abcdef"_s;

// Fixed guid and clock, so names built from them are known in advance; time names print the clock
// as 17 digits down to milliseconds.
TNamingSources FixedSources()
{
    return {[] { return kGuid; }, [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)); }};
}

// Replacement stays off and its lists empty unless a case sets them afterwards.
TImageNamingRule Rule(TImageRuleSet set, TNamingMode mode, TSuffixKind kind, int width,
                      bool firstKeepsName, TSuffixPosition position = TSuffixPosition::After)
{
    TImageNamingRule rule;
    rule.set = set;
    rule.mode = mode;
    rule.suffixKind = kind;
    rule.width = width;
    rule.firstKeepsName = firstKeepsName;
    rule.position = position;
    return rule;
}

QStringList FileNames(const QString& folder)
{
    // Files only, sorted by name, so folders and listing order never affect the comparison.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(ImageNaming, SafeFileNameRemovesWhatNoFileNameMayHold)
{
    // Reserved path characters and control characters are dropped. HTML entities are removed whole
    // while a bare & stays. Dots and spaces go only from the ends, so a name can end up empty.
    const struct
    {
        const char* name;
        QString text;
        QString safe;
    } cases[] = {
        {"reserved characters", u"a\\b/c*d?e\"f:g<h>i|j%k"_s, u"abcdefghijk"_s},
        {"entities", u"A&amp;B&nbsp;C"_s, u"ABC"_s},
        {"lone ampersand", u"A & B"_s, u"A & B"_s},
        {"leading and trailing dots and spaces", u" ..name. . "_s, u"name"_s},
        {"inner dots and spaces stay", u"a. b.c"_s, u"a. b.c"_s},
        {"nothing left", u"..//.."_s, QString()},
        {"control characters", u"a\tb\nc\x01" u"d"_s, u"abcd"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(c.text), c.safe) << c.name;
}

TEST(ImageNaming, SuffixesStartAndCarry)
{
    const auto main = [](TSuffixKind kind, int width) {
        return Rule(TImageRuleSet::Main, TNamingMode::Title, kind, width, false);
    };
    const auto sale = [](TSuffixKind kind, int width) {
        return Rule(TImageRuleSet::Sale, TNamingMode::Title, kind, width, false);
    };
    // Numbers pad with zeros to the width and simply grow past it, 9 to 10 at width 1. Letters
    // count like digits in base 26, Z carrying to AA and ZZ growing to AAA. The sale set starts
    // numbers at 10, padded to 010 at width 2, and capitals at AA even at width 1.
    const struct
    {
        const char* name;
        TImageNamingRule rule;
        QString start;
        QString from;
        QString next;
    } cases[] = {
        {"numbers width 1", main(TSuffixKind::Numbers, 1), u"1"_s, u"9"_s, u"10"_s},
        {"numbers width 3", main(TSuffixKind::Numbers, 3), u"001"_s, u"009"_s, u"010"_s},
        {"capitals width 1", main(TSuffixKind::Capitals, 1), u"A"_s, u"Z"_s, u"AA"_s},
        {"capitals carry", main(TSuffixKind::Capitals, 2), u"AA"_s, u"AZ"_s, u"BA"_s},
        {"capitals grow", main(TSuffixKind::Capitals, 2), u"AA"_s, u"ZZ"_s, u"AAA"_s},
        {"small letters", main(TSuffixKind::SmallLetters, 2), u"aa"_s, u"az"_s, u"ba"_s},
        {"sale numbers width 1", sale(TSuffixKind::Numbers, 1), u"10"_s, u"10"_s, u"11"_s},
        {"sale numbers width 2", sale(TSuffixKind::Numbers, 2), u"010"_s, u"099"_s, u"100"_s},
        {"sale capitals", sale(TSuffixKind::Capitals, 1), u"AA"_s, u"AB"_s, u"AC"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartSuffix(c.rule), c.start) << c.name;
        // NextSuffix works from the given suffix alone, so carries can be tested from any point.
        EXPECT_EQ(NextSuffix(c.from, c.rule), c.next) << c.name;
    }
}

TEST(ImageNaming, AddressFileNameTakesTheLastSegment)
{
    // The last path segment without its final extension: b.c.gif keeps b.c, a slash in the query
    // is ignored, escapes are decoded, and a segment without a dot is kept whole. For the paipai
    // address the item123 segment is taken, not the final 1.jpg.
    const struct
    {
        const char* name;
        QString address;
        QString fileName;
    } cases[] = {
        {"https keeps its name", u"https://img.example.com/i1/1/O1CN01abc.jpg"_s, u"O1CN01abc"_s},
        {"query and fragment", u"http://img.example.com/a/pic.png?x=1/2#y"_s, u"pic"_s},
        {"scheme-relative", u"//img.example.com/a/b.c.gif"_s, u"b.c"_s},
        {"escapes of the address", u"https://img.example.com/%E4%B8%AD.jpg"_s, u"中"_s},
        {"paipai", u"http://img.paipai.com/paipai/item123.jpg/2000/1.jpg"_s, u"item123"_s},
        {"no extension", u"https://img.example.com/a/photo"_s, u"photo"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressFileName(c.address), c.fileName) << c.name;
}

// Three images of one item stored one after the other into a folder that may hold files
// already; each case gives the names they get.
TEST(ImageNaming, PictureFilesOfOneItemGetTheirSequence)
{
    const QString title = u"夏季 连衣裙/新款"_s;
    // SafeFileName drops the slash, so t is the title with the two parts joined.
    const QString t = SafeFileName(title);
    // Deleting all three words leaves only a space and the slash, which the safe form reduces to
    // nothing, so the name falls back to kGuid.
    TImageNamingRule wholeTitleDeleted =
        Rule(TImageRuleSet::Main, TNamingMode::Title, TSuffixKind::Numbers, 1, true);
    wholeTitleDeleted.replaceCharacters = true;
    wholeTitleDeleted.findList = {u"夏季"_s, u"连衣裙"_s, u"新款"_s};
    const QString time = u"20240506070809010"_s;
    // Files in present exist before the images are stored, and a taken name is skipped: with
    // 612_001.jpg present the item-number images get 002 and 003, and a sale image after t.jpg
    // starts at suffix 10. The address a%3Cb%3E decodes to a<b>, made safe as ab. Time names take
    // numeric suffixes here.
    const struct
    {
        const char* name;
        TImageNamingRule rule;
        QStringList present;
        int images;
        QStringList names;
    } cases[] = {
        {"first keeps the name",
         Rule(TImageRuleSet::Main, TNamingMode::Title, TSuffixKind::Numbers, 1, true),
         {},
         3,
         {t, t + u"_1", t + u"_2"}},
        {"first suffixed too",
         Rule(TImageRuleSet::Main, TNamingMode::Title, TSuffixKind::Numbers, 1, false),
         {},
         3,
         {t + u"_1", t + u"_2", t + u"_3"}},
        {"sale after the main image",
         Rule(TImageRuleSet::Sale, TNamingMode::Title, TSuffixKind::Numbers, 1, true),
         {t + u".jpg"},
         2,
         {t + u"_10", t + u"_11"}},
        {"capitals before the name",
         Rule(TImageRuleSet::Main, TNamingMode::Title, TSuffixKind::Capitals, 2, false,
              TSuffixPosition::Before),
         {},
         3,
         {u"AA_"_s + t, u"AB_"_s + t, u"AC_"_s + t}},
        {"item number, width 3",
         Rule(TImageRuleSet::Main, TNamingMode::ItemNumber, TSuffixKind::Numbers, 3, false),
         {u"612_001.jpg"_s},
         2,
         {u"612_002"_s, u"612_003"_s}},
        {"replacement deletes the whole title", wholeTitleDeleted, {}, 1, {kGuid}},
        {"address names are made safe and numbered",
         Rule(TImageRuleSet::Main, TNamingMode::Original, TSuffixKind::Numbers, 1, true),
         {},
         2,
         {u"ab"_s, u"ab_1"_s}},
        {"time names are numbered",
         Rule(TImageRuleSet::Main, TNamingMode::Time, TSuffixKind::Numbers, 1, false),
         {},
         2,
         {time, time + u"_1"}},
    };
    for (const auto& c : cases) {
        // Each case starts from its own empty folder.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString& file : c.present)
            ASSERT_TRUE(test::WriteBytes(dir.filePath(file), "old"));
        QStringList names;
        for (int image = 0; image < c.images; ++image) {
            // Each call claims a file by creating it, so the next call in the loop sees that name
            // as taken; the name comes back without its extension.
            const TResult<TReservedImage> reserved =
                ReservePictureFile(dir.path(), u"https://img.example.com/a%3Cb%3E.jpg"_s, title,
                                   u"612"_s, u".jpg"_s, c.rule, FixedSources());
            ASSERT_TRUE(reserved) << c.name << reserved.ErrorText().toStdString();
            EXPECT_EQ(reserved.Value().path, dir.path() + u'/' + reserved.Value().name + u".jpg")
                << c.name;
            EXPECT_TRUE(QFileInfo::exists(reserved.Value().path)) << c.name;
            names.append(reserved.Value().name);
        }
        EXPECT_EQ(names, c.names) << c.name;
        // Files present beforehand must keep their content: a reservation never writes over one.
        for (const QString& file : c.present)
            EXPECT_EQ(test::ReadBytes(dir.filePath(file)), "old") << c.name;
    }
}

TEST(ImageNaming, NamesTooLongForTheFileSystemBecomeUnique)
{
    // A name whose UTF-8 form with the extension is too long is replaced whole by kGuid, not
    // shortened.
    const auto rule = Rule(TImageRuleSet::Main, TNamingMode::Title, TSuffixKind::Numbers, 1, true);
    const struct
    {
        const char* name;
        QString title;
        QString fileName;
    } cases[] = {
        // "中" is three bytes of UTF-8: 83 of them and ".jpg" make 253 bytes, 84 make 256.
        {"fits", QString(83, u'中'), QString(83, u'中') + u".jpg"},
        {"one character too long", QString(84, u'中'), kGuid + u".jpg"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const TResult<TReservedImage> reserved =
            ReservePictureFile(dir.path(), {}, c.title, {}, u".jpg"_s, rule, FixedSources());
        ASSERT_TRUE(reserved) << c.name;
        EXPECT_EQ(FileNames(dir.path()), QStringList{c.fileName}) << c.name;
    }
}

// Two workers storing images of the same title into one folder at the same moment never get
// the same file.
TEST(ImageNaming, ConcurrentReservationsGetDifferentFiles)
{
    // Two threads, each claiming 25 names for the title T at once.
    constexpr int kWorkers = 2;
    constexpr int kImagesEach = 25;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto rule = Rule(TImageRuleSet::Main, TNamingMode::Title, TSuffixKind::Numbers, 1, true);

    struct TShared
    {
        std::latch start{kWorkers};
        std::vector<QStringList> names{kWorkers};
    };
    // Held by shared_ptr and captured by each thread, so a thread left detached after a timeout
    // still has a live latch and name lists.
    const auto shared = std::make_shared<TShared>();
    std::vector<std::future<void>> done;
    std::vector<std::thread> threads;
    for (int worker = 0; worker < kWorkers; ++worker) {
        std::promise<void> finished;
        done.push_back(finished.get_future());
        threads.emplace_back(
            [shared, worker, folder = dir.path(), rule, finished = std::move(finished)]() mutable {
                // The latch releases both threads together, so their claims overlap.
                shared->start.arrive_and_wait();
                for (int image = 0; image < kImagesEach; ++image) {
                    const TResult<TReservedImage> reserved =
                        ReservePictureFile(folder, {}, u"T"_s, {}, u".jpg"_s, rule);
                    // A failed claim records an empty name, which the check below catches.
                    shared->names[worker].append(reserved ? reserved.Value().name : QString());
                }
                finished.set_value();
            });
    }
    bool allDone = true;
    for (std::future<void>& future : done)
        allDone = allDone && future.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    for (std::thread& thread : threads) {
        // Threads are joined only when all have finished; otherwise they are detached, so the
        // failure below is reported instead of the test hanging.
        if (allDone)
            thread.join();
        else
            thread.detach();
    }
    ASSERT_TRUE(allDone) << "a reservation did not return";

    std::set<QString> all;
    for (const QStringList& names : shared->names) {
        for (const QString& name : names) {
            EXPECT_FALSE(name.isEmpty());
            EXPECT_TRUE(all.insert(name).second) << "twice: " << name.toStdString();
        }
    }
    // firstKeepsName gives the first claim plain T, and the other 49 take T_1 to T_49: 50 distinct
    // names with no gaps, and 50 files.
    std::set<QString> expected{u"T"_s};
    for (int suffix = 1; suffix < kWorkers * kImagesEach; ++suffix)
        expected.insert(u"T_"_s + QString::number(suffix));
    EXPECT_EQ(all, expected);
    EXPECT_EQ(FileNames(dir.path()).size(), kWorkers * kImagesEach);
}

TEST(ImageNaming, DescriptionTargetsAndTheirAddresses)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A folder whose name holds a "%" and characters an address must escape.
    const QString folder = root.filePath(u"50%off 图"_s);
    // The expected local addresses start from this encoded folder URL, where % became %25 and the
    // space %20.
    const QString url = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(url.contains(u"50%25off%20%E5%9B%BE"_s)) << url.toStdString();
    const auto original =
        Rule(TImageRuleSet::Description, TNamingMode::Original, TSuffixKind::Numbers, 1, true);
    const auto titled =
        Rule(TImageRuleSet::Wireless, TNamingMode::Title, TSuffixKind::Capitals, 1, false);
    // Link kind 0 addresses the stored file by its local URL; kind 1 puts the file name under the
    // given web folder.
    const TImageLinkOption byFile{0, {}};
    const TImageLinkOption byWebFolder{1, u"https://img.example.com/up/"_s};
    // The cases run in order in one folder, so pic.jpg is taken first and later sources with the
    // same name get pic_1 and pic_2. The wireless rule uses the title with capital suffix A, and
    // the web address percent-escapes its space and Chinese characters.
    const struct
    {
        const char* name;
        QString source;
        TImageNamingRule rule;
        TImageLinkOption link;
        QString fileName;
        QString address;
    } cases[] = {
        {"source name", u"https://a.example.com/x/pic.jpg"_s, original, byFile, u"pic.jpg"_s,
         url + u"/pic.jpg"},
        {"same source name elsewhere", u"https://b.example.com/y/pic.jpg"_s, original, byFile,
         u"pic_1.jpg"_s, url + u"/pic_1.jpg"},
        {"web folder", u"https://a.example.com/x/pic.jpg"_s, original, byWebFolder, u"pic_2.jpg"_s,
         u"https://img.example.com/up/pic_2.jpg"_s},
        {"title on the wireless twin", u"https://a.example.com/x/pic.jpg"_s, titled, byWebFolder,
         u"新款 裙_A.jpg"_s, u"https://img.example.com/up/%E6%96%B0%E6%AC%BE%20%E8%A3%99_A.jpg"_s},
    };
    for (const auto& c : cases) {
        const TResult<TDescImageTarget> target = ReserveDescImageTarget(
            folder, c.source, u".jpg"_s, u"新款 裙"_s, u"612"_s, c.rule, c.link, FixedSources());
        ASSERT_TRUE(target) << c.name << target.ErrorText().toStdString();
        EXPECT_EQ(target.Value().file.path, folder + u'/' + c.fileName) << c.name;
        EXPECT_TRUE(QFileInfo::exists(target.Value().file.path)) << c.name;
        // The replacement address is built from the reserved name, not from the source address.
        EXPECT_EQ(target.Value().replacementAddress, c.address) << c.name;
    }
}

TEST(ImageNaming, RuleSetsReadTheirOwnOptions)
{
    TSettings settings;
    const TImageNamingRule mainDefaults =
        TImageNamingRule::FromSettings(settings, TImageRuleSet::Main);
    // With empty settings the main set names randomly, puts suffixes after the name, lets the
    // first image keep its name and does not replace characters.
    EXPECT_EQ(mainDefaults.mode, TNamingMode::Random);
    EXPECT_EQ(mainDefaults.position, TSuffixPosition::After);
    EXPECT_TRUE(mainDefaults.firstKeepsName);
    EXPECT_FALSE(mainDefaults.replaceCharacters);

    // The _Wap keys belong to the wireless set: 2 selects ItemNumber, 1 Capitals, and 99 is
    // clamped to kMaxSuffixWidth.
    settings.SetInt(TOption::ImageNominate_Wap, 2);
    settings.SetInt(TOption::ImageMulSeparate_Wap, 1);
    settings.SetInt(TOption::ImageMulCount_Wap, 99);
    // ImageNominate set to 17 still leaves the description set on Original.
    settings.SetInt(TOption::ImageNominate, 17);
    // The replacement switch and the two word lists are read by the sale set and not by the main
    // set.
    settings.SetBool(TOption::TbicharReplace2, true);
    settings.SetList(TWordList::Tbichar3List, {u"a"_s});
    settings.SetList(TWordList::Tbichar4List, {u"b"_s});
    const TImageNamingRule wireless =
        TImageNamingRule::FromSettings(settings, TImageRuleSet::Wireless);
    EXPECT_EQ(wireless.mode, TNamingMode::ItemNumber);
    EXPECT_EQ(wireless.suffixKind, TSuffixKind::Capitals);
    EXPECT_EQ(wireless.width, kMaxSuffixWidth);
    EXPECT_EQ(TImageNamingRule::FromSettings(settings, TImageRuleSet::Description).mode,
              TNamingMode::Original);
    const TImageNamingRule sale = TImageNamingRule::FromSettings(settings, TImageRuleSet::Sale);
    EXPECT_TRUE(sale.replaceCharacters);
    EXPECT_EQ(sale.findList, QStringList{u"a"_s});
    EXPECT_EQ(sale.replaceList, QStringList{u"b"_s});
    EXPECT_FALSE(TImageNamingRule::FromSettings(settings, TImageRuleSet::Main).replaceCharacters);
}

} // namespace
