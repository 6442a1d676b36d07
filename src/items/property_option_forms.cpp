/*
 * Holds the values behind the property option windows. Load reads the settings and turns any
 * stored combo index outside its list into the first item. Check refuses indices outside their
 * lists and counts outside their limits, and Save writes back only after Check passes, so a
 * refused form changes no setting. The property-file form serves both file kinds through tables of
 * setting keys, one entry per source in the order a run tries them. Loading, naming, showing and
 * saving a source all index the same table.
 */
#include "items/property_option_forms.h"

#include <array>
#include <span>

#include "config/settings.h"
#include "config/word_lists.h"
#include "rules/rule_models.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Inclusive at both ends.
bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

// A stored combo index outside the combo's items reads as its first item.
int ComboIndex(int stored, qsizetype items)
{
    // With 3 items, a stored 5 or -1 reads as 0. With no items the range is empty, so the result
    // is always 0.
    return Within(stored, 0, int(items) - 1) ? stored : 0;
}

// One source's settings: its switch and retry-count keys, its name and whether the window shows
// it.
struct TSourceKeys
{
    TOption enabled, retries;
    const char16_t* name;
    bool shown;
};

// The sources in the order a run tries them.
constexpr std::array<TSourceKeys, 3> kItemSources = {{
    {TOption::IsDownItemCat1, TOption::CatFileRetryCount1, u"淘宝服务器", true},
    {TOption::IsDownItemCat2, TOption::CatFileRetryCount2, u"淘宝服务器2", false},
    {TOption::IsDownItemCat3, TOption::CatFileRetryCount3, u"星禾服务器", true},
}};
// Same order as SalePropertyFileOptionsFrom appends them, with the maker's server first.
constexpr std::array<TSourceKeys, 2> kSaleSources = {{
    {TOption::IsDownItemCat21, TOption::CatFileRetryCount21, u"星禾服务器", true},
    {TOption::IsDownItemCat22, TOption::CatFileRetryCount22, u"淘宝服务器", true},
}};

// Any kind other than Item gets the sale table.
std::span<const TSourceKeys> SourceKeys(TPropertyFileKind kind)
{
    if (kind == TPropertyFileKind::Item)
        return kItemSources;
    return kSaleSources;
}

// The item and sale windows keep their refresh and force switches under separate keys, so each
// form touches only its own.
TOption UpdateBeforeDownKey(TPropertyFileKind kind)
{
    return kind == TPropertyFileKind::Item ? TOption::IsUpdateBeforeDown
                                           : TOption::IsUpdateBeforeDown2;
}

TOption ForceKey(TPropertyFileKind kind)
{
    return kind == TPropertyFileKind::Item ? TOption::ForceIndex : TOption::ForceIndex2;
}

} // namespace

// --- TSaleOptionForm -------------------------------------------------------------------

TSaleOptionForm TSaleOptionForm::Load(const TSettings& settings)
{
    TSaleOptionForm form;
    // Each index is checked against its own list's length, so an out-of-range value loads as the
    // first item instead of failing Check later.
    form.imageMode = ComboIndex(settings.Int(TOption::SaleImageMode), ImageItems().size());
    form.barcode = ComboIndex(settings.Int(TOption::SaleBarcode), BarcodeItems().size());
    form.salePrice =
        ComboIndex(settings.Int(TOption::SelectSalePriceBySale), SalePriceItems().size());
    form.dropNoStock = settings.Bool(TOption::DeleteSaleNumZero);
    form.aliasSelect = ComboIndex(settings.Int(TOption::DeleteAliasSelect), AliasItems().size());
    // The list is stored as words and edited as one newline-joined text; Save splits it back with
    // MemoLines.
    form.aliasLines = settings.List(TWordList::DeleteAlias).join(u'\n');
    form.keepSale = settings.Bool(TOption::UDIsKeepSale);
    // The counts load as stored, without clamping, so a stored count out of range loads but Save
    // refuses it until it is changed.
    form.keepSaleCount = settings.Int(TOption::UDKeepSale);
    form.keepColours = settings.Bool(TOption::UDIsKeepColorSale);
    form.keepColourCount = settings.Int(TOption::UDKeepColorSale);
    return form;
}

QString TSaleOptionForm::Caption()
{
    return u"下载销售属性 选项"_s;
}

QStringList TSaleOptionForm::ImageItems()
{
    return {u"全部下载"_s, u"空白不下载"_s};
}

QStringList TSaleOptionForm::BarcodeItems()
{
    return {u"源数据"_s, u"用13个0填充"_s, u"空白不下载"_s};
}

QStringList TSaleOptionForm::SalePriceItems()
{
    return {u"不改变"_s, u"最低价"_s, u"最高价"_s};
}

QStringList TSaleOptionForm::AliasItems()
{
    return {u"不删除保留源数据"_s, u"删除全部别名"_s, u"只删除部分别名"_s};
}

TStatus TSaleOptionForm::Check() const
{
    // The bounds come from the item lists, so adding an item to a list widens the accepted range.
    if (!Within(imageMode, 0, int(ImageItems().size()) - 1))
        return Fail(TFailure::Refused, u"请选择销售属性图片的下载方式"_s);
    if (!Within(barcode, 0, int(BarcodeItems().size()) - 1))
        return Fail(TFailure::Refused, u"请选择销售属性条形码的下载方式"_s);
    if (!Within(salePrice, 0, int(SalePriceItems().size()) - 1))
        return Fail(TFailure::Refused, u"请选择销售属性的价格"_s);
    if (!Within(aliasSelect, 0, int(AliasItems().size()) - 1))
        return Fail(TFailure::Refused, u"请选择销售属性别名的删除方式"_s);
    // A limit that is off keeps its number, which a run does not read; 0 is what an older
    // file may hold.
    if (!Within(keepSaleCount, keepSale ? 1 : 0, kMaxKeepCount))
        return Fail(TFailure::Refused, u"保留的销售属性组数应在1到9999之间"_s);
    if (!Within(keepColourCount, keepColours ? 1 : 0, kMaxKeepCount))
        return Fail(TFailure::Refused, u"保留的颜色分类个数应在1到9999之间"_s);
    return {};
}

TStatus TSaleOptionForm::Save(TSettings& settings) const
{
    // Check runs first, so a failing form writes no key.
    if (TStatus checked = Check(); !checked)
        return checked;
    settings.SetInt(TOption::SaleImageMode, imageMode);
    settings.SetInt(TOption::SaleBarcode, barcode);
    settings.SetInt(TOption::SelectSalePriceBySale, salePrice);
    settings.SetBool(TOption::DeleteSaleNumZero, dropNoStock);
    settings.SetInt(TOption::DeleteAliasSelect, aliasSelect);
    settings.SetList(TWordList::DeleteAlias, MemoLines(aliasLines));
    settings.SetBool(TOption::UDIsKeepSale, keepSale);
    settings.SetInt(TOption::UDKeepSale, keepSaleCount);
    settings.SetBool(TOption::UDIsKeepColorSale, keepColours);
    settings.SetInt(TOption::UDKeepColorSale, keepColourCount);
    return {};
}

// --- TPropOptionForm -------------------------------------------------------------------

TPropOptionForm TPropOptionForm::Load(const TSettings& settings)
{
    // Any value above 0 leaves the typed properties empty.
    return {settings.Int(TOption::PropUserInput) > 0 ? 1 : 0};
}

QString TPropOptionForm::Caption()
{
    return u"下载宝贝属性 选项"_s;
}

QStringList TPropOptionForm::UserInputItems()
{
    return {u"下载卖家自行输入的属性"_s, u"不下载卖家自行输入的属性"_s};
}

TStatus TPropOptionForm::Check() const
{
    if (!Within(userInput, 0, int(UserInputItems().size()) - 1))
        return Fail(TFailure::Refused, u"请选择卖家自行输入的属性的下载方式"_s);
    return {};
}

TStatus TPropOptionForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    // Saves 0 or 1; Load reads any value above 0 back as 1.
    settings.SetInt(TOption::PropUserInput, userInput);
    return {};
}

// --- TPropertyFileOptionForm -----------------------------------------------------------

TPropertyFileOptionForm TPropertyFileOptionForm::Load(const TSettings& settings,
                                                      TPropertyFileKind kind)
{
    TPropertyFileOptionForm form;
    form.kind = kind;
    // One box per table entry, sources the window hides included, so sources has the table's
    // length and positions.
    for (const TSourceKeys& keys : SourceKeys(kind))
        form.sources.push_back({settings.Bool(keys.enabled), settings.Int(keys.retries)});
    form.updateBeforeDown = settings.Bool(UpdateBeforeDownKey(kind));
    form.forceIndex = ComboIndex(settings.Int(ForceKey(kind)), ForceItems().size());
    return form;
}

QString TPropertyFileOptionForm::Caption(TPropertyFileKind kind)
{
    return kind == TPropertyFileKind::Item ? u"下载宝贝属性文件 选项"_s
                                           : u"下载销售属性文件 选项"_s;
}

QString TPropertyFileOptionForm::SourceName(int source) const
{
    const std::span<const TSourceKeys> keys = SourceKeys(kind);
    // An index outside the table gives an empty name.
    return Within(source, 0, int(keys.size()) - 1) ? QString::fromUtf16(keys[source].name)
                                                   : QString();
}

bool TPropertyFileOptionForm::ShowsSource(int source) const
{
    const std::span<const TSourceKeys> keys = SourceKeys(kind);
    return Within(source, 0, int(keys.size()) - 1) && keys[source].shown;
}

QString TPropertyFileOptionForm::RetriesCaption()
{
    return u"失败重试次数"_s;
}

QString TPropertyFileOptionForm::UpdateBeforeDownCaption()
{
    return u"每次先从淘宝服务器更新属性文件再下载"_s;
}

QStringList TPropertyFileOptionForm::ForceItems()
{
    return {u"仅当属性文件不存在时才下载"_s, u"每次点“下载宝贝”都重新下载属性文件(强制更新)"_s};
}

TStatus TPropertyFileOptionForm::Check() const
{
    // Save pairs boxes and keys by position, so a form whose box count differs from the table is
    // refused.
    if (sources.size() != SourceKeys(kind).size())
        return Fail(TFailure::Refused, u"属性文件的服务器不完整"_s);
    for (const TPropertySourceBox& source : sources) {
        // Every source's retries must be in 0..999, whether it is switched on or not.
        if (!Within(source.retries, 0, kMaxRetries))
            return Fail(TFailure::Refused, u"失败重试次数应在0到999之间"_s);
    }
    if (!Within(forceIndex, 0, int(ForceItems().size()) - 1))
        return Fail(TFailure::Refused, u"请选择属性文件的下载时机"_s);
    return {};
}

TStatus TPropertyFileOptionForm::Save(TSettings& settings) const
{
    if (TStatus checked = Check(); !checked)
        return checked;
    const std::span<const TSourceKeys> keys = SourceKeys(kind);
    // Box i is written to the keys of table entry i; Check has already ensured both have the same
    // length.
    for (std::size_t source = 0; source < keys.size(); ++source) {
        settings.SetBool(keys[source].enabled, sources[source].enabled);
        settings.SetInt(keys[source].retries, sources[source].retries);
    }
    settings.SetBool(UpdateBeforeDownKey(kind), updateBeforeDown);
    settings.SetInt(ForceKey(kind), forceIndex);
    return {};
}

} // namespace shopharvest
