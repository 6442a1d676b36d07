/*
 * Holds the values behind the custom-fields and added-columns windows. Load reads each value from
 * TSettings, the window edits the plain fields, and Save checks the values and then writes them
 * back. The tables here drive both directions. kRangeFilters fixes the order of the range rows,
 * OverrideTable and AddFieldTable give each choice field its caption and items, kTimeKeys maps
 * each time filter to its setting keys, and kProvinces supplies the province and city lists. A
 * time row writes its keys directly, while a number row is turned into range text and saved
 * through TRangeForm.
 */
#include "rules/custom_fields_form.h"

#include <array>

#include "config/settings.h"
#include "rules/rule_models.h"
#include "support/money.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// These are the eight setting keys of one time filter: both operators, the join, and the date and
// time of each bound.
struct TTimeKeys
{
    TItemFilter filter;
    TOption op1;
    TOption join;
    TOption op2;
    TOption date1;
    TOption time1;
    TOption date2;
    TOption time2;
};

// The prefix is pasted onto each key name: Createtime gives TOption::Createtime_op1 through
// TOption::Createtime_Time2.
#define SHOPHARVEST_TIME_KEYS(filter, prefix)                                                      \
    {                                                                                              \
        filter, TOption::prefix##_op1, TOption::prefix##_join, TOption::prefix##_op2,              \
            TOption::prefix##_Date1, TOption::prefix##_Time1, TOption::prefix##_Date2,             \
            TOption::prefix##_Time2                                                                \
    }

const std::array<TTimeKeys, 4> kTimeKeys = {{
    SHOPHARVEST_TIME_KEYS(TItemFilter::Created, Createtime),
    SHOPHARVEST_TIME_KEYS(TItemFilter::Listed, listtime),
    SHOPHARVEST_TIME_KEYS(TItemFilter::Modified, modified),
    SHOPHARVEST_TIME_KEYS(TItemFilter::Delisted, Delisttime),
}};

#undef SHOPHARVEST_TIME_KEYS

// A linear search. It returns null for a filter with no time keys, such as Sold, Price or Stock,
// and TRangeRowForm::Save takes that as the number path.
const TTimeKeys* TimeKeysOf(TItemFilter filter)
{
    for (const TTimeKeys& keys : kTimeKeys) {
        if (keys.filter == filter)
            return &keys;
    }
    return nullptr;
}

// The four time filters come first, then the three number filters; TCustomFieldsForm::Load builds
// ranges in this order.
const std::array<TItemFilter, 7> kRangeFilters = {
    TItemFilter::Created, TItemFilter::Listed, TItemFilter::Modified, TItemFilter::Delisted,
    TItemFilter::Sold,    TItemFilter::Price,  TItemFilter::Stock,
};

// "源数据" is put at index 0, so the given choices start at 1. For UserDetail, 0 is "源数据", 1 is "空白"
// and 2 is "宝贝链接".
QStringList SourceAnd(std::initializer_list<QString> choices)
{
    QStringList items{u"源数据"_s};
    for (const QString& choice : choices)
        items << choice;
    return items;
}

// The table is built on the first call and kept, so the span OverrideFields returns stays valid.
// UDPrice alone has no "源数据" entry: its choice 0 is "一口价".
const std::vector<TOverrideField>& OverrideTable()
{
    static const std::vector<TOverrideField> table = {
        {TOption::UserDetail, u"宝贝描述："_s, SourceAnd({u"空白"_s, u"宝贝链接"_s})},
        {TOption::UserWireless, u"手机端描述："_s, SourceAnd({u"空白"_s})},
        {TOption::UserCategory, u"宝贝类目："_s, SourceAnd({u"空白"_s})},
        {TOption::ShipCost, u"运费："_s,
         SourceAnd({u"卖家承担"_s, u"买家承担"_s, u"运费模板(只支持同一间店铺)"_s})},
        {TOption::UDValiDate, u"有效期："_s, SourceAnd({u"7天"_s, u"14天"_s})},
        {TOption::UDdiscount, u"会员打折："_s, SourceAnd({u"否"_s, u"是"_s})},
        {TOption::UDguarantee, u"保修："_s, SourceAnd({u"无"_s, u"有"_s})},
        {TOption::UDinvoice, u"发票："_s, SourceAnd({u"无"_s, u"有"_s})},
        {TOption::UDshopwindow, u"橱窗推荐："_s, SourceAnd({u"否"_s, u"是"_s})},
        {TOption::UDNewOld, u"新旧程度："_s, SourceAnd({u"全新"_s, u"二手"_s})},
        {TOption::UDPayMethod, u"付款方式："_s, SourceAnd({u"付款发货"_s, u"货到付款"_s})},
        {TOption::UDSevenDays, u"七天退换："_s, SourceAnd({u"否"_s, u"是"_s})},
        {TOption::UDSellPromise, u"退换货承诺："_s, SourceAnd({u"否"_s, u"是"_s})},
        {TOption::UDOneThree, u"假一赔三："_s, SourceAnd({u"否"_s, u"是"_s})},
        {TOption::UDAutoCreate, u"自动重发："_s, SourceAnd({u"否"_s, u"是"_s})},
        {TOption::UDapprovestatus, u"上架状态："_s,
         SourceAnd({u"立即上架"_s, u"定时上架"_s, u"进仓库"_s})},
        {TOption::UDOuterid, u"商家编码："_s,
         SourceAnd(
             {u"宝贝编号"_s, u"宝贝货号(只支持部分带货号的类目)"_s, u"userid"_s, u"空白不下载"_s})},
        {TOption::UDBarcode, u"条形码："_s, SourceAnd({u"用13个0填充"_s, u"空白不下载"_s})},
        {TOption::UDSubTitle, u"副标题："_s, SourceAnd({u"空白"_s})},
        {TOption::UDPrice,
         u"宝贝价格："_s,
         {u"一口价"_s, u"促销价(包括以下几种促销形式的价格)"_s, u"限时折扣价"_s, u"卖家促销价"_s,
          u"淘宝Vip价"_s, u"店铺Vip价"_s, u"宝贝卖点价格"_s, u"无"_s}},
        {TOption::UDBabyNumberSel, u"宝贝数量："_s, SourceAnd({u"自定义数量"_s})},
        {TOption::UDSaleNumberSel, u"销售属性数量："_s, SourceAnd({u"自定义数量"_s})},
    };
    return table;
}

// Choice 0 of each field is "关闭". BabyLink_Add has three choices, 0 to 2, and the others have two.
const std::vector<TOverrideField>& AddFieldTable()
{
    static const std::vector<TOverrideField> table = {
        {TOption::BabyLink_Add, u"宝贝链接："_s, {u"关闭"_s, u"源链接"_s, u"跳转后链接"_s}},
        {TOption::SellOut_Add, u"已售出数量："_s, {u"关闭"_s, u"打开"_s}},
        {TOption::BabyPrice_Add, u"另一种宝贝价格："_s, {u"关闭"_s, u"打开"_s}},
        {TOption::WangWang_Add, u"旺旺："_s, {u"关闭"_s, u"打开"_s}},
    };
    return table;
}

// The provinces offered for the item's location, each with its cities.
struct TProvince
{
    const char16_t* name;
    const char16_t* cities; // separated by "|"
};

// Provinces() lists these names after "源数据", in this order. Cities() splits each city string at
// '|'.
constexpr TProvince kProvinces[] = {
    {u"北京", u"北京"},
    {u"上海", u"上海"},
    {u"天津", u"天津"},
    {u"重庆", u"重庆"},
    {u"河北", u"石家庄|唐山|秦皇岛|邯郸|邢台|保定|张家口|承德|沧州|廊坊|衡水"},
    {u"山西", u"太原|大同|阳泉|长治|晋城|朔州|晋中|运城|忻州|临汾|吕梁"},
    {u"内蒙古", u"呼和浩特|包头|乌海|赤峰|通辽|鄂尔多斯|呼伦贝尔|巴彦淖尔|乌兰察布"},
    {u"辽宁", u"沈阳|大连|鞍山|抚顺|本溪|丹东|锦州|营口|阜新|辽阳|盘锦|铁岭|朝阳|葫芦岛"},
    {u"吉林", u"长春|吉林|四平|辽源|通化|白山|松原|白城|延边"},
    {u"黑龙江", u"哈尔滨|齐齐哈尔|鸡西|鹤岗|双鸭山|大庆|伊春|佳木斯|七台河|牡丹江|黑河|绥化"},
    {u"江苏", u"南京|无锡|徐州|常州|苏州|南通|连云港|淮安|盐城|扬州|镇江|泰州|宿迁"},
    {u"浙江", u"杭州|宁波|温州|嘉兴|湖州|绍兴|金华|衢州|舟山|台州|丽水"},
    {u"安徽", u"合肥|芜湖|蚌埠|淮南|马鞍山|淮北|铜陵|安庆|黄山|滁州|阜阳|宿州|六安|亳州|池州|宣城"},
    {u"福建", u"福州|厦门|莆田|三明|泉州|漳州|南平|龙岩|宁德"},
    {u"江西", u"南昌|景德镇|萍乡|九江|新余|鹰潭|赣州|吉安|宜春|抚州|上饶"},
    {u"山东", u"济南|青岛|淄博|枣庄|东营|烟台|潍坊|济宁|泰安|威海|日照|临沂|德州|聊城|滨州|菏泽"},
    {u"河南",
     u"郑州|开封|洛阳|平顶山|安阳|鹤壁|新乡|焦作|濮阳|许昌|漯河|三门峡|南阳|商丘|信阳|周口|驻马店"},
    {u"湖北", u"武汉|黄石|十堰|宜昌|襄阳|鄂州|荆门|孝感|荆州|黄冈|咸宁|随州|恩施"},
    {u"湖南", u"长沙|株洲|湘潭|衡阳|邵阳|岳阳|常德|张家界|益阳|郴州|永州|怀化|娄底|湘西"},
    {u"广东", u"广州|深圳|珠海|汕头|佛山|韶关|湛江|肇庆|江门|茂名|惠州|梅州|汕尾|河源|阳江|清远|"
              u"东莞|中山|潮州|揭阳|云浮"},
    {u"广西", u"南宁|柳州|桂林|梧州|北海|防城港|钦州|贵港|玉林|百色|贺州|河池|来宾|崇左"},
    {u"海南", u"海口|三亚|三沙|儋州"},
    {u"四川", u"成都|自贡|攀枝花|泸州|德阳|绵阳|广元|遂宁|内江|乐山|南充|眉山|宜宾|广安|达州|雅安|"
              u"巴中|资阳"},
    {u"贵州", u"贵阳|六盘水|遵义|安顺|毕节|铜仁"},
    {u"云南", u"昆明|曲靖|玉溪|保山|昭通|丽江|普洱|临沧|大理|红河|西双版纳"},
    {u"西藏", u"拉萨|日喀则|昌都|林芝|山南|那曲"},
    {u"陕西", u"西安|铜川|宝鸡|咸阳|渭南|延安|汉中|榆林|安康|商洛"},
    {u"甘肃", u"兰州|嘉峪关|金昌|白银|天水|武威|张掖|平凉|酒泉|庆阳|定西|陇南"},
    {u"青海", u"西宁|海东|海西"},
    {u"宁夏", u"银川|石嘴山|吴忠|固原|中卫"},
    {u"新疆", u"乌鲁木齐|克拉玛依|吐鲁番|哈密|昌吉|伊犁|阿克苏|喀什|和田"},
    {u"香港", u"香港"},
    {u"澳门", u"澳门"},
    {u"台湾", u"台北|高雄|台中|台南"},
};

// Both empty text and "源数据" count as no choice; Save stores "源数据" as empty text, so a loaded empty
// value compares equal.
bool IsSource(const QString& text)
{
    return text.isEmpty() || text == u"源数据"_s;
}

// Negative amounts are refused. The message quotes the text as typed, before trimming, after a
// caption that ends in "：".
TStatus CheckMoney(const QString& typed, const QString& caption)
{
    const std::optional<TMoney> amount = ParseMoney(typed.trimmed());
    if (!amount || amount->units < 0)
        return Fail(TFailure::Refused, caption + u"“"_s + typed + u"”不是有效的金额"_s);
    return {};
}

// The text is trimmed before parsing, so " 12 " passes, while "1.5" or a negative count is
// refused.
TStatus CheckCount(const QString& typed, const QString& caption)
{
    bool ok = false;
    const int count = typed.trimmed().toInt(&ok);
    if (!ok || count < 0)
        return Fail(TFailure::Refused, caption + u"“"_s + typed + u"”不是有效的数量"_s);
    return {};
}

} // namespace

// A time row fills only the two times and leaves the number strings empty. A number row fills only
// the strings, through FormatMoney, and leaves the times invalid.
TRangeRowForm TRangeRowForm::Load(const TSettings& settings, TItemFilter filter)
{
    TRangeRowForm row;
    row.filter = filter;
    if (IsTimeFilter(filter)) {
        const TTimeRange range = TimeRangeFrom(settings, filter);
        row.op1 = range.op1;
        row.join = range.join;
        row.op2 = range.op2;
        row.firstTime = range.first;
        row.secondTime = range.second;
        return row;
    }
    const TNumberRange range = NumberRangeFrom(settings, filter);
    row.op1 = range.op1;
    row.join = range.join;
    row.op2 = range.op2;
    row.first = FormatMoney(range.first);
    row.second = FormatMoney(range.second);
    return row;
}

QString TRangeRowForm::Caption() const
{
    return FilterLabel(filter);
}

TStatus TRangeRowForm::Save(TSettings& settings) const
{
    // The allowed ranges are op1 0–4, join 0–2 and op2 0–1.
    if (op1 < 0 || op1 > 4 || join < 0 || join > 2 || op2 < 0 || op2 > 1)
        return Fail(TFailure::Refused, Caption() + u"请选择有效的条件"_s);
    // A join without a first operator, or a second operator without a join, is stored as 0,
    // matching ShowsJoin and ShowsSecond. For example, op1=0, join=1, op2=1 is stored as 0, 0, 0.
    const int storedJoin = op1 > 0 ? join : 0;
    const int storedOp2 = storedJoin > 0 ? op2 : 0;

    if (const TTimeKeys* keys = TimeKeysOf(filter)) {
        // A time is required only where a stored operator uses it.
        if (op1 > 0 && !firstTime.isValid())
            return Fail(TFailure::Refused, Caption() + u"请设置有效的日期和时间"_s);
        if (storedJoin > 0 && !secondTime.isValid())
            return Fail(TFailure::Refused, Caption() + u"请设置有效的日期和时间"_s);
        settings.SetInt(keys->op1, op1);
        settings.SetInt(keys->join, storedJoin);
        settings.SetInt(keys->op2, storedOp2);
        // A valid time is written even when its condition is off, so a picked time is kept.
        if (firstTime.isValid()) {
            settings.SetDate(keys->date1, firstTime.date());
            settings.SetTime(keys->time1, firstTime.time());
        }
        if (secondTime.isValid()) {
            settings.SetDate(keys->date2, secondTime.date());
            settings.SetTime(keys->time2, secondTime.time());
        }
        return {};
    }

    // Numbers go through the seller's range text, so the window and the command line store a
    // range the same way.
    TNumberRange range;
    range.op1 = op1;
    range.join = storedJoin;
    range.op2 = storedOp2;
    // An unused bound is not parsed, so an empty or invalid text there does not refuse the row;
    // range keeps its default for it.
    if (op1 > 0) {
        const std::optional<TMoney> low = ParseMoney(first.trimmed());
        if (!low)
            return Fail(TFailure::Refused, Caption() + u"“"_s + first + u"”不是有效的数值"_s);
        range.first = *low;
    }
    if (storedJoin > 0) {
        const std::optional<TMoney> high = ParseMoney(second.trimmed());
        if (!high)
            return Fail(TFailure::Refused, Caption() + u"“"_s + second + u"”不是有效的数值"_s);
        range.second = *high;
    }
    // Whether the range is accepted, and how it is stored, is then decided by TRangeForm::Save.
    return TRangeForm{filter, NumberRangeText(range)}.Save(settings);
}

TCustomFieldsForm TCustomFieldsForm::Load(const TSettings& settings)
{
    TCustomFieldsForm form;
    for (TItemFilter filter : kRangeFilters)
        form.ranges.push_back(TRangeRowForm::Load(settings, filter));
    form.freightFree = settings.Int(TOption::UDFreightFree);
    for (const TOverrideField& field : OverrideTable())
        form.choices[field.option] = settings.Int(field.option);
    form.province = settings.Text(TOption::UDProvince);
    form.city = settings.Text(TOption::UDCity);
    form.postalCost = FormatMoney(settings.Money(TOption::PostalCost));
    form.expressCost = FormatMoney(settings.Money(TOption::ExpressCost));
    form.emsCost = FormatMoney(settings.Money(TOption::EMSCost));
    form.approveTime = QDateTime(settings.Date(TOption::approvestatus_Date),
                                 settings.Time(TOption::approvestatus_Time));
    form.babyNumber = QString::number(settings.Int(TOption::UDBabyNumber));
    form.saleNumber = QString::number(settings.Int(TOption::UDSaleNumber));
    form.auctionPoint = settings.Int(TOption::UDAuctionPoint);
    return form;
}

std::span<const TItemFilter> TCustomFieldsForm::RangeFilters()
{
    return kRangeFilters;
}

std::span<const TOverrideField> TCustomFieldsForm::OverrideFields()
{
    return OverrideTable();
}

QStringList TCustomFieldsForm::FreightFreeItems()
{
    return {u"全部下载"_s, u"仅下载包邮的宝贝"_s, u"仅下载不包邮的宝贝"_s};
}

QStringList TCustomFieldsForm::Provinces()
{
    QStringList names{u"源数据"_s};
    for (const TProvince& province : kProvinces)
        names << QString::fromUtf16(province.name);
    return names;
}

QStringList TCustomFieldsForm::Cities(const QString& province)
{
    for (const TProvince& known : kProvinces) {
        if (province == QString::fromUtf16(known.name))
            return QString::fromUtf16(known.cities).split(u'|');
    }
    return {};
}

bool TCustomFieldsForm::FeesApply() const
{
    const auto found = choices.find(TOption::ShipCost);
    // ShipCost choices 2 ("买家承担") and 3 ("运费模板(只支持同一间店铺)") are counted; 0 "源数据" and 1 "卖家承担" are
    // not.
    return found != choices.end() && found->second >= 2;
}

bool TCustomFieldsForm::ApproveTimeApplies() const
{
    const auto found = choices.find(TOption::UDapprovestatus);
    // Index 2 of UDapprovestatus is "定时上架".
    return found != choices.end() && found->second == 2;
}

TStatus TCustomFieldsForm::Check() const
{
    // Rows are saved into throwaway settings, so a failing row leaves the real settings untouched.
    TSettings scratch;
    for (const TRangeRowForm& row : ranges) {
        if (TStatus saved = row.Save(scratch); !saved)
            return saved;
    }
    // freightFree must index FreightFreeItems(), so it must be 0 to 2.
    if (freightFree < 0 || freightFree >= FreightFreeItems().size())
        return Fail(TFailure::Refused, u"请选择有效的包邮过滤"_s);
    // A stored choice beyond the list (the validity the Alibaba format defaults to) is kept.
    for (const TOverrideField& field : OverrideTable()) {
        const auto found = choices.find(field.option);
        if (found != choices.end() && found->second < 0)
            return Fail(TFailure::Refused, u"请选择有效的"_s + field.caption.chopped(1));
    }
    // The province and the city must either both be chosen or both be left as "源数据".
    if (IsSource(province) != IsSource(city))
        return Fail(TFailure::Refused, u"请同时选择所在省份和城市"_s);
    // A city the lists give to another province is a mismatch; a place they do not name at
    // all is kept, since the seller's settings may hold one.
    const auto listedElsewhere = [this] {
        for (const QString& other : Provinces()) {
            if (other != province && Cities(other).contains(city))
                return true;
        }
        return false;
    };
    // With province 浙江 and city 南京, 南京 is not in 浙江's list but is in 江苏's, so the values are
    // refused. A city that no list names passes.
    if (!IsSource(province) && !Cities(province).contains(city) && listedElsewhere())
        return Fail(TFailure::Refused, u"“"_s + city + u"”不是“"_s + province + u"”的城市"_s);
    for (const auto& [typed, caption] :
         {std::pair{postalCost, u"平邮费用："_s}, std::pair{expressCost, u"快递费用："_s},
          std::pair{emsCost, u"EMS费用："_s}}) {
        if (TStatus checked = CheckMoney(typed, caption); !checked)
            return checked;
    }
    if (TStatus checked = CheckCount(babyNumber, u"自定义宝贝数量："_s); !checked)
        return checked;
    if (TStatus checked = CheckCount(saleNumber, u"自定义销售属性数量："_s); !checked)
        return checked;
    // The value must be 0 to 500 and a multiple of 5: 15 passes, 12 and 505 are refused.
    if (auctionPoint < 0 || auctionPoint > kAuctionPointMax || auctionPoint % kAuctionPointStep)
        return Fail(TFailure::Refused, u"返点比例应为0到500之间5的倍数"_s);
    // A valid listing time is required even when ApproveTimeApplies() is false.
    if (!approveTime.isValid())
        return Fail(TFailure::Refused, u"请设置有效的定时上架日期和时间"_s);
    return {};
}

TStatus TCustomFieldsForm::Save(TSettings& settings) const
{
    // The whole form is checked before any real setting is written, so a failing value changes
    // nothing.
    if (TStatus checked = Check(); !checked)
        return checked;
    for (const TRangeRowForm& row : ranges) {
        if (TStatus saved = row.Save(settings); !saved)
            return saved;
    }
    settings.SetInt(TOption::UDFreightFree, freightFree);
    // Every entry in choices is written, including any key that is not in OverrideTable.
    for (const auto& [option, choice] : choices)
        settings.SetInt(option, choice);
    settings.SetText(TOption::UDProvince, IsSource(province) ? QString() : province);
    settings.SetText(TOption::UDCity, IsSource(city) ? QString() : city);
    // The dereferences rely on Check having parsed each of these three fees.
    settings.SetMoney(TOption::PostalCost, *ParseMoney(postalCost.trimmed()));
    settings.SetMoney(TOption::ExpressCost, *ParseMoney(expressCost.trimmed()));
    settings.SetMoney(TOption::EMSCost, *ParseMoney(emsCost.trimmed()));
    // Both pairs of keys name the scheduled listing; they are kept equal.
    settings.SetDate(TOption::approvestatus_Date, approveTime.date());
    settings.SetTime(TOption::approvestatus_Time, approveTime.time());
    settings.SetDate(TOption::UDapproveDate, approveTime.date());
    settings.SetTime(TOption::UDapproveTime, approveTime.time());
    // Check has already accepted both counts, so toInt gives the typed value here.
    settings.SetInt(TOption::UDBabyNumber, babyNumber.trimmed().toInt());
    settings.SetInt(TOption::UDSaleNumber, saleNumber.trimmed().toInt());
    settings.SetInt(TOption::UDAuctionPoint, auctionPoint);
    return {};
}

TAddFieldsForm TAddFieldsForm::Load(const TSettings& settings)
{
    TAddFieldsForm form;
    for (const TOverrideField& field : AddFieldTable())
        form.choices[field.option] = settings.Int(field.option);
    return form;
}

QString TAddFieldsForm::WindowCaption()
{
    return u"添加新的字段"_s;
}

std::span<const TOverrideField> TAddFieldsForm::Fields()
{
    return AddFieldTable();
}

// Every choice is checked before any is written. A choice must index its field's items; for
// BabyLink_Add that is 0 to 2. chopped(1) drops the caption's trailing "：". A field that is absent
// from choices is neither checked nor written.
TStatus TAddFieldsForm::Save(TSettings& settings) const
{
    for (const TOverrideField& field : AddFieldTable()) {
        const auto found = choices.find(field.option);
        if (found != choices.end() && (found->second < 0 || found->second >= field.items.size()))
            return Fail(TFailure::Refused, u"请选择有效的"_s + field.caption.chopped(1));
    }
    for (const auto& [option, choice] : choices)
        settings.SetInt(option, choice);
    return {};
}

} // namespace shopharvest
