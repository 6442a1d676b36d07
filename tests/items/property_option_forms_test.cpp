// The property option windows' values: each saves exactly its own keys and loads them back,
// refuses values out of range without touching the settings, and a run reads what was saved.
#include "items/property_option_forms.h"

#include <gtest/gtest.h>

#include "common/changed_options.h"
#include "config/settings.h"
#include "items/property_files.h"

using namespace shopharvest;
using namespace Qt::StringLiterals;

namespace {

// Sorts the expected keys so they compare against ChangedOptions in the order the tests expect.
QStringList Keys(std::initializer_list<const char16_t*> keys)
{
    QStringList list;
    for (const char16_t* key : keys)
        list.append(QString::fromUtf16(key));
    list.sort();
    return list;
}

// Each item list's position is the number a form stores. For example, barcode 1 means thirteen
// zeros and aliasSelect 2 means deleting only some aliases. The range checks below refuse numbers
// past the end of each list.
TEST(PropertyOptionForms, CaptionsAndItems)
{
    EXPECT_EQ(TSaleOptionForm::Caption(), u"下载销售属性 选项"_s);
    EXPECT_EQ(TPropOptionForm::Caption(), u"下载宝贝属性 选项"_s);
    EXPECT_EQ(TPropertyFileOptionForm::Caption(TPropertyFileKind::Item),
              u"下载宝贝属性文件 选项"_s);
    EXPECT_EQ(TPropertyFileOptionForm::Caption(TPropertyFileKind::Sale),
              u"下载销售属性文件 选项"_s);
    EXPECT_EQ(TSaleOptionForm::ImageItems(), (QStringList{u"全部下载"_s, u"空白不下载"_s}));
    EXPECT_EQ(TSaleOptionForm::BarcodeItems(),
              (QStringList{u"源数据"_s, u"用13个0填充"_s, u"空白不下载"_s}));
    EXPECT_EQ(TSaleOptionForm::SalePriceItems(),
              (QStringList{u"不改变"_s, u"最低价"_s, u"最高价"_s}));
    EXPECT_EQ(TSaleOptionForm::AliasItems(),
              (QStringList{u"不删除保留源数据"_s, u"删除全部别名"_s, u"只删除部分别名"_s}));
    EXPECT_EQ(TPropertyFileOptionForm::ForceItems(),
              (QStringList{u"仅当属性文件不存在时才下载"_s,
                           u"每次点“下载宝贝”都重新下载属性文件(强制更新)"_s}));
}

// Every field is moved off its default so that all of the window's keys change. The comparison
// then proves that nothing outside these nine keys is written.
TEST(PropertyOptionForms, SaleWindowSavesExactlyItsKeysAndTheAliasList)
{
    const TSettings before;
    TSettings settings = before;
    TSaleOptionForm form = TSaleOptionForm::Load(settings);
    // Defaults before any save are 20 SKU groups and 5 colours.
    EXPECT_EQ(form.keepSaleCount, 20);
    EXPECT_EQ(form.keepColourCount, 5);
    // The alias list is editable only when aliasSelect is 2, the "delete only some aliases" item.
    EXPECT_FALSE(form.AliasListEnabled());
    form.imageMode = 1;
    form.barcode = 1;
    form.salePrice = 2;
    form.dropNoStock = true;
    form.aliasSelect = 2;
    form.aliasLines = u"尺码\n\n颜色"_s;
    form.keepSale = true;
    form.keepSaleCount = 8;
    form.keepColours = true;
    form.keepColourCount = 3;
    EXPECT_TRUE(form.AliasListEnabled());
    ASSERT_TRUE(form.Save(settings));
    // The alias lines are not among these keys. They are saved to the DeleteAlias word list,
    // checked next.
    EXPECT_EQ(
        ChangedOptions(before, settings),
        Keys({u"SaleOption/SaleImageMode", u"SaleOption/SaleBarcode",
              u"SaleOption/SelectSalePriceBySale", u"SaleOption/DeleteSaleNumZero",
              u"SaleOption/DeleteAliasSelect", u"SaleOption/UDIsKeepSale", u"SaleOption/UDKeepSale",
              u"SaleOption/UDIsKeepColorSale", u"SaleOption/UDKeepColorSale"}));
    // Empty lines are kept, as the list file keeps them.
    EXPECT_EQ(settings.List(TWordList::DeleteAlias),
              (QStringList{u"尺码"_s, QString(), u"颜色"_s}));

    // Loading the saved settings returns every value, including the alias lines with their empty
    // line.
    const TSaleOptionForm loaded = TSaleOptionForm::Load(settings);
    EXPECT_EQ(loaded.imageMode, 1);
    EXPECT_EQ(loaded.barcode, 1);
    EXPECT_EQ(loaded.salePrice, 2);
    EXPECT_TRUE(loaded.dropNoStock);
    EXPECT_EQ(loaded.aliasSelect, 2);
    EXPECT_EQ(loaded.aliasLines, form.aliasLines);
    EXPECT_EQ(loaded.keepSaleCount, 8);
    EXPECT_EQ(loaded.keepColourCount, 3);
}

// Each case breaks one field of an otherwise valid form. Save must fail with that field's message
// and leave the settings equal to a default TSettings.
TEST(PropertyOptionForms, SaleWindowRefusesValuesOutOfRange)
{
    const struct
    {
        const char* name;
        void (*spoil)(TSaleOptionForm&);
        QString message;
    } cases[] = {
        {"image mode", [](TSaleOptionForm& f) { f.imageMode = 2; },
         u"请选择销售属性图片的下载方式"_s},
        {"barcode", [](TSaleOptionForm& f) { f.barcode = -1; },
         u"请选择销售属性条形码的下载方式"_s},
        {"price", [](TSaleOptionForm& f) { f.salePrice = 3; }, u"请选择销售属性的价格"_s},
        {"alias", [](TSaleOptionForm& f) { f.aliasSelect = 3; }, u"请选择销售属性别名的删除方式"_s},
        {"no SKU kept",
         [](TSaleOptionForm& f) {
             // A count of 0 is refused only when the limit is switched on; the test below shows 0
             // survives while the limit is off.
             f.keepSale = true;
             f.keepSaleCount = 0;
         },
         u"保留的销售属性组数应在1到9999之间"_s},
        {"too many colours", [](TSaleOptionForm& f) { f.keepColourCount = 10000; },
         u"保留的颜色分类个数应在1到9999之间"_s},
        {"no colour kept",
         [](TSaleOptionForm& f) {
             f.keepColours = true;
             f.keepColourCount = 0;
         },
         u"保留的颜色分类个数应在1到9999之间"_s},
    };
    // SCOPED_TRACE labels any failure inside the loop with the case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSettings before;
        TSettings settings = before;
        TSaleOptionForm form = TSaleOptionForm::Load(settings);
        // dropNoStock is changed first, so any partial write before the refusal would show in the
        // equality check.
        form.dropNoStock = true;
        c.spoil(form);
        const TStatus saved = form.Save(settings);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.ErrorText(), c.message);
        EXPECT_TRUE(settings == before);
    }
}

// A stored 0 for a limit that is off loads as 0 and saves back as 0, without a range error.
TEST(PropertyOptionForms, SaleWindowKeepsTheNumberOfALimitThatIsOff)
{
    TSettings settings;
    settings.SetInt(TOption::UDKeepSale, 0);
    TSaleOptionForm form = TSaleOptionForm::Load(settings);
    EXPECT_EQ(form.keepSaleCount, 0);
    ASSERT_TRUE(form.Save(settings));
    EXPECT_EQ(settings.Int(TOption::UDKeepSale), 0);
}

// Any stored value above 0 loads as 1 and any value at or below 0 loads as 0. For example, 7 shows
// as 1 and -3 as 0.
TEST(PropertyOptionForms, ItemPropertyWindowReadsAnyValueAboveZeroAsLeftEmpty)
{
    const struct
    {
        int stored;
        int shown;
    } cases[] = {{0, 0}, {1, 1}, {7, 1}, {-3, 0}};
    for (const auto& c : cases) {
        TSettings settings;
        settings.SetInt(TOption::PropUserInput, c.stored);
        EXPECT_EQ(TPropOptionForm::Load(settings).userInput, c.shown) << c.stored;
    }

    const TSettings before;
    TSettings settings = before;
    // Only PropUserInput changes when this form saves 1.
    ASSERT_TRUE((TPropOptionForm{1}).Save(settings));
    EXPECT_EQ(ChangedOptions(before, settings), Keys({u"PropOption/PropUserInput"}));
    // 2 is outside the two choices, so Save refuses and PropUserInput keeps the 1 saved just
    // before.
    const TStatus refused = TPropOptionForm{2}.Save(settings);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.ErrorText(), u"请选择卖家自行输入的属性的下载方式"_s);
    EXPECT_EQ(settings.Int(TOption::PropUserInput), 1);
}

// The item kind has three source boxes, and the sale kind has two, in the reverse order of names.
// Index 1 of the item kind is loaded and saved but not shown.
TEST(PropertyOptionForms, FileWindowsShowTheirSourcesInTheOrderARunTriesThem)
{
    const TSettings defaults;
    const TPropertyFileOptionForm item =
        TPropertyFileOptionForm::Load(defaults, TPropertyFileKind::Item);
    ASSERT_EQ(item.sources.size(), 3u);
    EXPECT_EQ(item.SourceName(0), u"淘宝服务器"_s);
    EXPECT_EQ(item.SourceName(2), u"星禾服务器"_s);
    EXPECT_TRUE(item.ShowsSource(0));
    EXPECT_FALSE(item.ShowsSource(1)); // the second tool page is kept, not shown
    EXPECT_TRUE(item.ShowsSource(2));
    // A box is {enabled, retries}. By default the first item source is on with 1 retry and the
    // hidden one is off.
    EXPECT_EQ(item.sources[0], (TPropertySourceBox{true, 1}));
    EXPECT_EQ(item.sources[1], (TPropertySourceBox{false, 1}));

    const TPropertyFileOptionForm sale =
        TPropertyFileOptionForm::Load(defaults, TPropertyFileKind::Sale);
    ASSERT_EQ(sale.sources.size(), 2u);
    EXPECT_EQ(sale.SourceName(0), u"星禾服务器"_s);
    EXPECT_EQ(sale.SourceName(1), u"淘宝服务器"_s);
    // The sale kind's first box defaults to on with 3 retries.
    EXPECT_EQ(sale.sources[0], (TPropertySourceBox{true, 3}));
    EXPECT_FALSE(sale.ShowsSource(2));
}

// Both kinds make the same edits, and each kind must change only its own four keys. The options a
// run builds then reflect the edits.
TEST(PropertyOptionForms, FileWindowsSaveExactlyTheirKeysAndARunReadsThem)
{
    const struct
    {
        TPropertyFileKind kind;
        QStringList changed;
    } cases[] = {
        {TPropertyFileKind::Item,
         Keys({u"PropFileOption/IsDownItemCat1", u"PropFileOption/CatFileRetryCount3",
               u"PropFileOption/IsUpdateBeforeDown", u"PropFileOption/ForceIndex"})},
        {TPropertyFileKind::Sale,
         Keys({u"PropFile2Option/IsDownItemCat21", u"PropFile2Option/CatFileRetryCount22",
               u"PropFile2Option/IsUpdateBeforeDown2", u"PropFile2Option/ForceIndex2"})},
    };
    for (const auto& c : cases) {
        const TSettings before;
        TSettings settings = before;
        TPropertyFileOptionForm form = TPropertyFileOptionForm::Load(settings, c.kind);
        // Turning off the first source leaves only the last source enabled. For the item kind the
        // hidden middle box is already off by default.
        form.sources.front().enabled = false;
        form.sources.back().retries = 7;
        form.updateBeforeDown = true;
        form.forceIndex = 1;
        ASSERT_TRUE(form.Save(settings));
        // Only keys whose values moved appear: the first box's switch, the last box's retries, the
        // update flag and the force index.
        EXPECT_EQ(ChangedOptions(before, settings), c.changed);

        const TPropertyFileOptionForm loaded = TPropertyFileOptionForm::Load(settings, c.kind);
        EXPECT_EQ(loaded.sources, form.sources);
        EXPECT_TRUE(loaded.updateBeforeDown);
        EXPECT_EQ(loaded.forceIndex, 1);

        // A run now tries the last source alone, with the retries saved, and downloads again.
        const TPropertyFileOptions run =
            c.kind == TPropertyFileKind::Item
                ? PropertyFileOptionsFrom(settings, u"/cache"_s, u"http://server"_s)
                : SalePropertyFileOptionsFrom(settings, u"/cache"_s, u"http://server"_s);
        // Disabled sources are left out of a run, so one source remains with the 7 retries saved.
        // A forceIndex of 1 turns into force.
        ASSERT_EQ(run.sources.size(), 1);
        EXPECT_EQ(run.sources.front().retries, 7);
        EXPECT_TRUE(run.force);
    }
}

// Retries must lie in 0..999. Both -1 and 1000 are refused, and the settings keep their defaults.
TEST(PropertyOptionForms, FileWindowsRefuseRetriesOutOfRange)
{
    for (const int retries : {-1, 1000}) {
        const TSettings before;
        TSettings settings = before;
        TPropertyFileOptionForm form =
            TPropertyFileOptionForm::Load(settings, TPropertyFileKind::Sale);
        // forceIndex is changed first, so a write made before the retry check would break the
        // equality below.
        form.forceIndex = 1;
        form.sources[1].retries = retries;
        const TStatus saved = form.Save(settings);
        ASSERT_FALSE(saved) << retries;
        EXPECT_EQ(saved.ErrorText(), u"失败重试次数应在0到999之间"_s);
        EXPECT_TRUE(settings == before);
    }
}

} // namespace
