#include "output/seller_tool_layout.h"

#include <span>
#include <string_view>

#include "config/settings.h"
#include "support/money.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using F = TColumnField;
constexpr TCellQuoting kPlain = TCellQuoting::Plain;
constexpr TCellQuoting kQuoted = TCellQuoting::Quoted;

enum class TCellSource : std::uint8_t
{
    Field,    // a column field of the record
    Member,   // a working value of the record
    Fixed,    // the same text in every row
    Pictures, // the five picture cells of the Paipai layout
};

// One column of a layout. The key and caption default to the field's own (item_record's
// table); a layout names them only where its words differ.
struct TLayoutColumn
{
    TCellSource source = TCellSource::Field;
    TColumnField field = TColumnField::title;
    QString TDetailVar::*member = nullptr;
    TCellQuoting quoting = kPlain;
    std::u16string_view caption = {};
    std::u16string_view key = {};
    std::u16string_view fixed = {};
};

constexpr TLayoutColumn Col(TColumnField field, TCellQuoting quoting)
{
    return {.field = field, .quoting = quoting};
}

constexpr TLayoutColumn Col(TColumnField field, TCellQuoting quoting, std::u16string_view caption)
{
    return {.field = field, .quoting = quoting, .caption = caption};
}

constexpr TLayoutColumn Keyed(std::u16string_view key, TColumnField field, TCellQuoting quoting,
                              std::u16string_view caption = {})
{
    return {.field = field, .quoting = quoting, .caption = caption, .key = key};
}

constexpr TLayoutColumn Keyed(std::u16string_view key, QString TDetailVar::*member,
                              TCellQuoting quoting, std::u16string_view caption)
{
    return {.source = TCellSource::Member,
            .member = member,
            .quoting = quoting,
            .caption = caption,
            .key = key};
}

// "version 1.00": a version line, the key line and the caption line.
constexpr TLayoutColumn kSellerAssistantColumns[] = {
    Col(F::title, kQuoted),
    Col(F::cid, kPlain),
    Col(F::seller_cids, kQuoted),
    Col(F::stuff_status, kPlain),
    Col(F::location_state, kQuoted),
    Col(F::location_city, kQuoted),
    Col(F::item_type, kPlain),
    Col(F::price, kPlain),
    Col(F::auction_increment, kQuoted),
    Col(F::num, kPlain),
    Col(F::valid_thru, kPlain),
    Col(F::freight_payer, kPlain),
    Col(F::post_fee, kPlain),
    Col(F::ems_fee, kPlain),
    Col(F::express_fee, kPlain),
    Col(F::has_invoice, kPlain),
    Col(F::has_warranty, kPlain),
    Col(F::approve_status, kPlain),
    Col(F::has_showcase, kPlain),
    Col(F::list_time, kQuoted),
    Col(F::description, kQuoted),
    Col(F::cateProps, kQuoted),
    Col(F::postage_id, kPlain),
    Col(F::has_discount, kPlain),
    Col(F::modified, kQuoted),
    Col(F::upload_fail_msg, kQuoted),
    Col(F::picture_status, kQuoted),
    Col(F::auction_point, kPlain),
    Col(F::picture, kQuoted),
    Col(F::video, kQuoted),
    Col(F::skuProps, kQuoted),
    Col(F::inputPids, kQuoted),
    Col(F::inputValues, kQuoted),
    Col(F::outer_id, kQuoted),
    Col(F::propAlias, kQuoted),
    Col(F::auto_fill, kPlain),
    Col(F::num_id, kPlain),
    Col(F::local_cid, kPlain),
    Col(F::navigation_type, kPlain),
    Col(F::user_name, kPlain),
    Col(F::syncStatus, kPlain),
    Col(F::is_lighting_consigment, kPlain),
    Col(F::is_xinpin, kPlain),
    Col(F::foodparame, kPlain),
    Col(F::features, kPlain),
    Col(F::buyareatype, kPlain),
    Col(F::global_stock_type, kPlain),
    Col(F::global_stock_country, kPlain),
    Col(F::sub_stock_type, kPlain),
    Col(F::item_size, kPlain),
    Col(F::item_weight, kPlain),
    Col(F::sell_promise, kPlain),
    Col(F::custom_design_flag, kPlain),
    Col(F::wireless_desc, TCellQuoting::Doubled),
    Col(F::barcode, kPlain),
    Col(F::sku_barcode, kPlain),
    Col(F::newprepay, kPlain),
    Col(F::subtitle, kQuoted),
    Col(F::cpv_memo, kQuoted),
    Col(F::input_custom_cpv, kQuoted),
    Col(F::qualification, kQuoted),
    Col(F::add_qualification, kPlain),
    Col(F::o2o_bind_service, kPlain),
};

// The seller assistant's older layout: one caption line.
constexpr TLayoutColumn kSellerAssistantV4Columns[] = {
    Col(F::title, kQuoted),
    Col(F::cid, kPlain),
    Col(F::seller_cids, kQuoted),
    Col(F::stuff_status, kPlain),
    Col(F::location_state, kQuoted),
    Col(F::location_city, kQuoted),
    Col(F::item_type, kQuoted),
    Col(F::price, kPlain),
    Col(F::auction_increment, kPlain),
    Col(F::num, kPlain),
    Col(F::valid_thru, kPlain),
    Col(F::freight_payer, kPlain),
    Col(F::post_fee, kPlain),
    Col(F::ems_fee, kPlain),
    Col(F::express_fee, kPlain),
    Col(F::PaymentMethod, kPlain),
    Col(F::Alipay, kPlain),
    Col(F::has_invoice, kPlain),
    Col(F::has_warranty, kPlain),
    Col(F::AutoRepost, kPlain),
    Col(F::approve_status, kPlain),
    Col(F::has_showcase, kPlain),
    Col(F::list_time, kQuoted),
    Col(F::MoodStory, kPlain),
    Col(F::description, kQuoted),
    Col(F::LegacyPicture, kPlain),
    Col(F::cateProps, kQuoted),
    Col(F::GroupPrice, kPlain),
    Col(F::GroupMinCount, kPlain),
    Col(F::postage_id, kPlain),
    Col(F::has_discount, kPlain),
    Col(F::modified, kQuoted),
    Col(F::upload_fail_msg, kPlain),
    Col(F::picture_status, kPlain),
    Col(F::auction_point, kPlain),
    Col(F::picture, kQuoted),
    Col(F::video, kQuoted),
    Col(F::skuProps, kQuoted),
    Col(F::inputPids, kQuoted),
    Col(F::inputValues, kQuoted),
    Col(F::outer_id, kQuoted),
    Col(F::propAlias, kQuoted),
    Col(F::auto_fill, kPlain),
    Col(F::num_id, kQuoted, u"宝贝编号"),
    Col(F::num_id, kPlain),
};

// The Paipai seller assistant: one caption line; every value quoted.
constexpr TLayoutColumn kPaipaiColumns[] = {
    {.source = TCellSource::Fixed, .caption = u"id", .fixed = u"-1"},
    Col(F::title, kQuoted, u"商品名称"),
    Col(F::item_type, kQuoted),
    Col(F::cid, kQuoted, u"商品类目"),
    Col(F::seller_cids, kQuoted),
    Col(F::num, kQuoted, u"商品数量"),
    Col(F::PaipaiWeight, kQuoted),
    Col(F::valid_thru, kQuoted),
    Col(F::list_time, kQuoted, u"定时上架"),
    Col(F::stuff_status, kQuoted),
    Col(F::price, kQuoted, u"价格"),
    Col(F::auction_increment, kQuoted),
    Col(F::location_state, kQuoted),
    Col(F::location_city, kQuoted, u"市"),
    Col(F::freight_payer, kQuoted),
    Col(F::post_fee, kQuoted),
    Col(F::express_fee, kQuoted),
    Col(F::ems_fee, kQuoted),
    Col(F::PaipaiBuyLimit, kQuoted),
    Col(F::PaymentMethod, kQuoted),
    Col(F::PaipaiMarketPrice, kQuoted),
    Col(F::has_invoice, kQuoted, u"有发票"),
    Col(F::has_warranty, kQuoted, u"有保修"),
    Col(F::PaipaiTenpay, kQuoted),
    Col(F::AutoRepost, kQuoted),
    Col(F::PaipaiErrorReason, kQuoted),
    {.source = TCellSource::Pictures, .field = F::picture, .quoting = kQuoted, .caption = u"图片"},
    Col(F::description, kQuoted, u"商品详情"),
    Col(F::approve_status, kQuoted, u"上架选项"),
    Col(F::PaipaiSkin, kQuoted),
    Col(F::cateProps, kQuoted, u"属性"),
    Col(F::newprepay, kQuoted, u"诚保"),
    Col(F::PaipaiFakeCompensation, kQuoted),
    Col(F::has_showcase, kQuoted, u"橱窗"),
    Keyed({}, &TDetailVar::PaipaiStockText, kQuoted, u"库存属性"),
    Col(F::PaipaiProductId, kQuoted),
    Col(F::outer_id, kQuoted),
    Col(F::PaipaiSizeChart, kQuoted),
    Col(F::PaipaiVersion, kQuoted),
    Col(F::PaipaiCodTemplate, kQuoted),
    Col(F::PaipaiFastDelivery, kQuoted),
    Col(F::PaipaiFreeReturn, kQuoted),
};

// The Alibaba seller assistant: an application line, the key line and the caption line.
constexpr TLayoutColumn kAlibabaColumns[] = {
    Keyed(u"offerId", F::num_id, kPlain, u"产品ID"),
    Keyed(u"subject", F::title, kQuoted, u"标题"),
    Keyed(u"postCategryId", F::cid, kPlain, u"类目"),
    Keyed(u"imageList", F::picture, kQuoted, u"产品图片"),
    Col(F::sendGoodsAddressId, kPlain),
    Col(F::freightTemplateId, kPlain),
    Keyed(u"termOfferProcess", F::valid_thru, kPlain),
    Keyed(u"details", F::description, kQuoted, u"产品详情"),
    Keyed(u"details(sub)", F::DetailsSub, kQuoted),
    Keyed(u"productFeatureList", F::cateProps, kQuoted, u"产品属性"),
    Keyed(u"customizedFeatureList", F::inputPids, kQuoted, u"自定义类目属性"),
    Keyed(u"skuArray", &TDetailVar::AlibabaSkuArray, kQuoted, u"SKU属性"),
    Keyed(u"skuPics", &TDetailVar::AlibabaSkuPics, kQuoted, u"SKU图片"),
    Col(F::productUnitWeight, kPlain),
    Col(F::amount, kPlain),
    Keyed(u"amountOnSale", F::num, kPlain, u"可售数量"),
    Keyed(u"priceRanges", &TDetailVar::AlibabaPriceRanges, kQuoted, u"价格区间"),
    Keyed(u"unitPrice", F::price, kPlain, u"单价"),
    Col(F::isSupportOnlineTrade, kPlain),
    Col(F::isSupportMix, kPlain),
    Col(F::isSkuOffer, kPlain),
    Col(F::isSkuTradeSupported, kPlain),
    Col(F::isProcessingOffer, kPlain),
    Col(F::isPicAuthOffer, kPlain),
    Col(F::isPriceAuthOffer, kPlain),
};

struct TLayoutDef
{
    std::span<const TLayoutColumn> columns;
    std::u16string_view firstLine; // written before the other header lines when not empty
    bool keyLine = false;          // a line of column keys before the caption line
    bool trailingTab = false;      // a row ends with a TAB before its CR LF
};

// The maker's host name that the Alibaba seller assistant expects after "loginid:".
constexpr std::u16string_view kAlibabaFirstLine =
    u"appname:alizhuli;version:6.2.20.33894;loginid:shopharvest";

constexpr int kPaipaiPictureCells = 5;

const TLayoutDef& LayoutOf(TDataFormat format)
{
    static const TLayoutDef kSellerAssistant{kSellerAssistantColumns, u"version 1.00", true, false};
    static const TLayoutDef kSellerAssistantV4{kSellerAssistantV4Columns, {}, false, true};
    static const TLayoutDef kPaipai{kPaipaiColumns, {}, false, true};
    static const TLayoutDef kAlibaba{kAlibabaColumns, kAlibabaFirstLine, true, false};
    switch (format) {
    case TDataFormat::SellerAssistantV4:
        return kSellerAssistantV4;
    case TDataFormat::Paipai:
        return kPaipai;
    case TDataFormat::Alibaba:
        return kAlibaba;
    case TDataFormat::SellerAssistant:
        break;
    }
    return kSellerAssistant;
}

QString ViewText(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

QString ColumnKey(const TLayoutColumn& column)
{
    if (!column.key.empty() || column.source != TCellSource::Field)
        return ViewText(column.key);
    return ViewText(ColumnFieldDef(column.field).key);
}

QStringList ColumnCaptions(const TLayoutColumn& column)
{
    const QString caption = column.caption.empty() ? ViewText(ColumnFieldDef(column.field).caption)
                                                   : ViewText(column.caption);
    if (column.source != TCellSource::Pictures)
        return {caption};
    QStringList captions{caption};
    for (int i = 2; i <= kPaipaiPictureCells; ++i)
        captions.append(caption + QString::number(i));
    return captions;
}

// The Paipai layout's picture names (one per line in the record), always five cells: a sixth
// picture would push every later column one place on.
QStringList PictureCells(const QString& names)
{
    QStringList cells;
    for (const QString& name : names.split(u'\n', Qt::SkipEmptyParts)) {
        if (cells.size() == kPaipaiPictureCells)
            break;
        cells.append(CsvCell(name, kQuoted));
    }
    while (cells.size() < kPaipaiPictureCells)
        cells.append(CsvCell({}, kQuoted));
    return cells;
}

} // namespace

QString CsvCell(QStringView value, TCellQuoting quoting)
{
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\t')
            text.append(u' ');
        else if (c != u'\r' && c != u'\n')
            text.append(c);
    }
    // A doubled cell that would begin with a quote would read as a quoted one: it is wrapped.
    if (quoting == kQuoted || (quoting == TCellQuoting::Doubled && text.startsWith(u'"')))
        return QuoteCsvField(text, true);
    if (quoting == TCellQuoting::Doubled)
        return text.replace(u"\""_s, u"\"\""_s);
    text.replace(u'"', u'\'');
    return text;
}

TCsvLayoutOptions CsvLayoutOptionsFrom(const TSettings& settings)
{
    return {.dataFormat = DataFormatFrom(settings),
            .linkColumn = settings.Int(TOption::BabyLink_Add),
            .soldColumn = settings.Int(TOption::SellOut_Add) == 1,
            .priceColumn = settings.Int(TOption::BabyPrice_Add) == 1,
            .priceChoice = settings.Int(TOption::UDPrice),
            .nickColumn = settings.Int(TOption::WangWang_Add) == 1};
}

TSellerToolLayout::TSellerToolLayout(const TCsvLayoutOptions& options) : m_options(options)
{
    if (options.linkColumn > 0)
        m_extras.append({u"宝贝"_s + u"链接"_s, &TSellerToolLayout::LinkCell});
    if (options.soldColumn)
        m_extras.append({u"月销量"_s, &TSellerToolLayout::SoldCell});
    if (options.priceColumn)
        m_extras.append(
            {options.priceChoice == 0 ? u"促销价"_s : u"一口价"_s, &TSellerToolLayout::PriceCell});
    if (options.nickColumn)
        m_extras.append({u"店铺"_s + u"旺旺"_s, &TSellerToolLayout::NickCell});
}

QString TSellerToolLayout::LinkCell(const TSellerToolLayout& layout, const TDetailVar& record)
{
    switch (layout.m_options.linkColumn) {
    case 1:
        return CsvCell(record.listedLink, kQuoted);
    case 2:
        return CsvCell(record.link, kQuoted);
    default:
        return CsvCell({}, kQuoted);
    }
}

QString TSellerToolLayout::SoldCell(const TSellerToolLayout&, const TDetailVar& record)
{
    return QString::number(record.SoldCount);
}

QString TSellerToolLayout::PriceCell(const TSellerToolLayout&, const TDetailVar& record)
{
    return FormatMoney(record.ExtraPriceAmount);
}

QString TSellerToolLayout::NickCell(const TSellerToolLayout&, const TDetailVar& record)
{
    return CsvCell(record.sellerNick, kQuoted);
}

QString TSellerToolLayout::WriteCsvHeader() const
{
    const TLayoutDef& layout = LayoutOf(m_options.dataFormat);
    QStringList captions;
    QStringList keys;
    for (const TLayoutColumn& column : layout.columns) {
        const QStringList columnCaptions = ColumnCaptions(column);
        captions.append(columnCaptions);
        for (qsizetype i = 0; i < columnCaptions.size(); ++i)
            keys.append(ColumnKey(column));
    }
    for (const TExtraColumn& extra : m_extras) {
        captions.append(extra.caption);
        keys.append(extra.caption);
    }

    QString header;
    if (!layout.firstLine.empty())
        header += ViewText(layout.firstLine) + u"\r\n";
    if (layout.keyLine)
        header += keys.join(u'\t') + u"\r\n";
    header += captions.join(u'\t') + u"\r\n";
    return header;
}

QString TSellerToolLayout::BuildCsvRow(const TDetailVar& record) const
{
    const TLayoutDef& layout = LayoutOf(m_options.dataFormat);
    QStringList cells;
    cells.reserve(ColumnCount());
    for (const TLayoutColumn& column : layout.columns) {
        switch (column.source) {
        case TCellSource::Field:
            cells.append(CsvCell(record[column.field], column.quoting));
            break;
        case TCellSource::Member:
            cells.append(CsvCell(record.*column.member, column.quoting));
            break;
        case TCellSource::Fixed:
            cells.append(CsvCell(ViewText(column.fixed), column.quoting));
            break;
        case TCellSource::Pictures:
            cells.append(PictureCells(record[column.field]));
            break;
        }
    }
    for (const TExtraColumn& extra : m_extras)
        cells.append(extra.value(*this, record));

    QString row = cells.join(u'\t');
    if (layout.trailingTab)
        row += u'\t';
    return row + u"\r\n";
}

int TSellerToolLayout::ColumnCount() const
{
    int count = int(m_extras.size());
    for (const TLayoutColumn& column : LayoutOf(m_options.dataFormat).columns)
        count += column.source == TCellSource::Pictures ? kPaipaiPictureCells : 1;
    return count;
}

std::unique_ptr<TCsvLayout> MakeCsvLayout(const TSettings& settings)
{
    return std::make_unique<TSellerToolLayout>(CsvLayoutOptionsFrom(settings));
}

TCsvLayoutFactory SellerToolLayouts()
{
    return [](const TSettings& settings) { return MakeCsvLayout(settings); };
}

QString PictureExtension(TDataFormat format)
{
    switch (format) {
    case TDataFormat::Paipai:
        return u".jpg"_s;
    case TDataFormat::Alibaba:
        return u".ali"_s;
    case TDataFormat::SellerAssistant:
    case TDataFormat::SellerAssistantV4:
        break;
    }
    return u".tbi"_s;
}

} // namespace shopharvest
