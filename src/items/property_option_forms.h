#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "config/option_registry.h"
#include "support/result.h"

namespace shopharvest {

class TSettings;

// The values of the property option windows, their checks and their item lists. A window binds
// its controls to one of these, loads it from the settings and saves it back; the settings
// change only when the values pass their check. Nothing here knows a widget.

// --- Sale properties -------------------------------------------------------------------

// The sale-property window ("下载销售属性 选项"): the swatch images, the SKU barcode and
// price, the SKUs with no stock, the aliases with their word list, and how many SKUs and
// colours are kept.
struct TSaleOptionForm
{
    int imageMode = 0;        // SaleImageMode: "全部下载", "空白不下载"
    int barcode = 0;          // SaleBarcode
    int salePrice = 0;        // SelectSalePriceBySale
    bool dropNoStock = false; // DeleteSaleNumZero
    int aliasSelect = 0;      // DeleteAliasSelect
    QString aliasLines;       // the alias word list, one per line
    bool keepSale = false;    // UDIsKeepSale: "最多只保留前面" n "组销售属性"
    int keepSaleCount = 20;
    bool keepColours = false; // UDIsKeepColorSale: "最多只保留前面" n "个颜色分类"
    int keepColourCount = 5;

    static TSaleOptionForm Load(const TSettings& settings);
    static QString Caption();
    static QStringList ImageItems();
    static QStringList BarcodeItems();
    static QStringList SalePriceItems();
    static QStringList AliasItems();
    // The largest number of SKUs or colours the boxes take; a limit that is on keeps at least
    // one.
    static constexpr int kMaxKeepCount = 9999;
    // The alias list is only read with "只删除部分别名".
    bool AliasListEnabled() const { return aliasSelect == 2; }
    TStatus Check() const;
    // The window's keys and the alias list (written on its own, beside the section).
    TStatus Save(TSettings& settings) const;
};

// --- Item properties -------------------------------------------------------------------

// The item-property window ("下载宝贝属性 选项"): whether the properties the seller typed in
// (inputPids, inputValues) are kept.
struct TPropOptionForm
{
    int userInput = 0; // PropUserInput: 0 kept, 1 left empty

    static TPropOptionForm Load(const TSettings& settings);
    static QString Caption();
    static QStringList UserInputItems();
    TStatus Check() const;
    TStatus Save(TSettings& settings) const;
};

// --- Property files --------------------------------------------------------------------

enum class TPropertyFileKind
{
    Item, // PropFileOption: the category's property file
    Sale, // PropFile2Option: the category's sale-property file
};

// One source of the files: its switch and its retries after the first try.
struct TPropertySourceBox
{
    bool enabled = false;
    int retries = 1; // 0..999

    bool operator==(const TPropertySourceBox&) const = default;
};

// The property-file window of the item or the sale-property files: the sources in the order
// they are tried, whether the maker's server refreshes its copy first, and when a file is
// downloaded.
struct TPropertyFileOptionForm
{
    TPropertyFileKind kind = TPropertyFileKind::Item;
    std::vector<TPropertySourceBox> sources; // every source, shown or not
    bool updateBeforeDown = false;
    int forceIndex = 0;

    static TPropertyFileOptionForm Load(const TSettings& settings, TPropertyFileKind kind);
    // "下载宝贝属性文件 选项", "下载销售属性文件 选项".
    static QString Caption(TPropertyFileKind kind);
    // The server a source is named after ("淘宝服务器", "星禾服务器"), and whether the window
    // shows it (the second marketplace tool page of the item files is kept, not shown).
    QString SourceName(int source) const;
    bool ShowsSource(int source) const;
    static QString RetriesCaption(); // "失败重试次数"
    static QString UpdateBeforeDownCaption();
    static QStringList ForceItems();
    static constexpr int kMaxRetries = 999;
    TStatus Check() const;
    TStatus Save(TSettings& settings) const;
};

} // namespace shopharvest
