/*
 * Finds an item page's main-image and sale-property-image addresses, cuts and reorders the main
 * list by the settings, and normalizes each address before download. SizeLadder gives the rungs a
 * download walks through, and RungAddress turns a normalized address into each rung's sized
 * address. TMainPictureValue and the swatch helpers build and edit the stored picture values,
 * whose entries begin with an image address or file name followed by ":". The remaining functions
 * compose the log lines and failure texts of a pass.
 */
#include "imaging/main_images.h"

#include <algorithm>

#include <QUrl>

#include "config/settings.h"
#include "rules/rule_random.h"
#include "support/host_tokens.h"
#include "support/pattern.h"
#include "support/text.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// In the background pattern group 1 is the optional "-image", so the address is group 2, hence the
// "$2" templates below.
constexpr QStringView kBackgroundTest = u"background(-image)?:\\s*url";
constexpr QStringView kBackgroundUrl = u"background(-image)?:\\s*url\\(['\"]?(.*?)['\"]?\\)";
constexpr QStringView kSrc = u"src=\"(.*?)\"";
constexpr QStringView kBoothImage = u"id=\"J_ImgBooth\".*?src=\"(.*?)\"";

// Every match of the pattern through the template, line breaks removed inside each.
QStringList AllMatches(QStringView subject, QStringView pattern, QStringView tmpl = u"$1")
{
    QStringList pieces = ExtractPieces(subject, pattern, tmpl);
    for (QString& piece : pieces)
        piece = RemoveBreaks(piece);
    return pieces;
}

QString FirstMatch(QStringView subject, QStringView pattern)
{
    return ExtractByPattern(subject, pattern, u"$1", kFirstOnly);
}

void RemoveEmpty(QStringList& list)
{
    list.removeIf([](const QString& line) { return line.isEmpty(); });
}

// Two page layouts: with "data-property" the block is the list of the property named with "颜色"
// within ten characters, else the list after "key-item img".
QString SaleBlock(QStringView page)
{
    if (page.contains(u"data-property"))
        return FirstMatch(page, u"data-property=\".{0,10}?颜色(.*?)</ul>");
    return FirstMatch(page, u"key-item\\s*img(.*?)</ul>");
}

// The sale-picture value as its entries, each without its closing ";".
QStringList SwatchEntries(QStringView salePicture)
{
    return salePicture.toString().split(u';', Qt::SkipEmptyParts);
}

QString JoinSwatchEntries(const QStringList& entries)
{
    QString value;
    for (const QString& entry : entries)
        value += entry + u';';
    return value;
}

// The entry must continue with ":" right after the address, so an address that is only a prefix of
// another entry's address does not match; an empty address never matches.
bool IsSwatchOf(const QString& entry, QStringView originalAddress)
{
    return !originalAddress.isEmpty() && entry.size() > originalAddress.size() &&
           entry.startsWith(originalAddress) && entry.at(originalAddress.size()) == u':';
}

} // namespace

QString PassKindWord(TImagePass pass)
{
    return pass == TImagePass::Main ? u"宝贝"_s : u"销售属性"_s;
}

int MainImageModeFrom(int stored)
{
    return std::clamp(stored, 0, kMainImagesNotDownloaded);
}

// Empty addresses are removed first, so the modes count real images: 0 keeps all, 1 the first
// five, 2 the first three, 3 the first, 4 the second (a lone image is kept), 5 drops the first, 6
// drops the first only when at least two remain, and any mode beyond 6 clears the list. For
// example, mode 4 turns [a, b, c] into [a, b] and then into [b].
QStringList CutMainImagesByMode(QStringList addresses, int mode)
{
    RemoveEmpty(addresses);
    switch (MainImageModeFrom(mode)) {
    case 0:
        break;
    case 1:
        addresses = addresses.mid(0, 5);
        break;
    case 2:
        addresses = addresses.mid(0, 3);
        break;
    case 3:
        addresses = addresses.mid(0, 1);
        break;
    case 4:
        addresses = addresses.mid(0, 2);
        if (addresses.size() == 2)
            addresses.removeFirst();
        break;
    case 5:
        if (!addresses.isEmpty())
            addresses.removeFirst();
        break;
    case 6:
        if (addresses.size() >= 2)
            addresses.removeFirst();
        break;
    default:
        addresses.clear();
        break;
    }
    RemoveEmpty(addresses);
    return addresses;
}

// In the J_thumpic layout mode 3 narrows the block to the selected thumbnail. In the J_UlThumb
// layout the booth image comes first before the lazy-load list, and it is the fallback when the
// background or src matches find nothing; an empty booth match is removed by the cut.
QStringList ExtractMainImages(QStringView page, int mode)
{
    QStringList addresses;
    if (page.contains(u"id=\"J_thumpic\"")) {
        QString block = FirstMatch(page, u"<ul.*?J_thumpic.*?>(.*?)</ul>");
        if (!block.isEmpty()) {
            if (MainImageModeFrom(mode) == 3)
                block = FirstMatch(block, u"<li.*?class=\"sel\".*?>(.*?)</li>");
            addresses = AllMatches(block, kSrc);
        }
    } else {
        const QString block = FirstMatch(page, u"<ul id=\"J_UlThumb\".*?>(.*?)</ul>");
        const auto booth = [page] { return QStringList{FirstMatch(page, kBoothImage)}; };
        if (block.contains(u"data-ks-lazyload")) {
            addresses = booth() + AllMatches(block, u"data-ks-lazyload=\"(.*?)\"");
        } else if (MatchesPattern(block, kBackgroundTest)) {
            addresses = AllMatches(block, kBackgroundUrl, u"$2");
            if (addresses.isEmpty())
                addresses = booth();
        } else {
            addresses = AllMatches(block, kSrc);
            if (addresses.isEmpty())
                addresses = booth();
        }
    }
    return CutMainImagesByMode(std::move(addresses), mode);
}

// Each of 1..6 must appear in the six slots, which makes the order a permutation; anything else,
// such as a duplicate or a 0, gives the default order.
TFixedOrder ValidFixedOrder(const TFixedOrder& order)
{
    for (int value = 1; value <= 6; ++value) {
        if (std::find(order.begin(), order.end(), value) == order.end())
            return kDefaultFixedOrder;
    }
    return order;
}

// Reads from the unchanged input, so filled slots never feed later ones. Values above the image
// count are skipped, and positions past the filled slots keep their images: [a, b, c] with order
// 3,5,1,6,2,4 becomes [c, a, b].
QStringList ApplyFixedOrder(const QStringList& addresses, const TFixedOrder& order)
{
    QStringList out = addresses;
    qsizetype slot = 0;
    for (int value : ValidFixedOrder(order)) {
        if (value <= addresses.size())
            out[slot++] = addresses.at(value - 1);
    }
    return out;
}

// The first pick is limited to positions 1..count-1, so the first image never stays first; every
// later image is drawn evenly from those left, one draw each. This makes count draws in all, e.g.
// three for three images.
QStringList ApplyShuffledOrder(const QStringList& addresses, TRandomSource& random)
{
    const int count = static_cast<int>(addresses.size());
    if (count < 2)
        return addresses;
    // Drawn so that every permutation not starting with the first image is equally likely,
    // with a bounded number of draws whatever the source gives.
    QList<int> left;
    for (int position = 0; position < count; ++position)
        left.append(position);
    QStringList out;
    const int first = random.Between(1, count - 1);
    out.append(addresses.at(first));
    left.removeAt(first);
    while (!left.isEmpty()) {
        const int pick = random.Between(0, static_cast<int>(left.size()) - 1);
        out.append(addresses.at(left.at(pick)));
        left.removeAt(pick);
    }
    return out;
}

// An order value that is neither fixed nor shuffled keeps the page order.
QStringList ReorderMainImages(const QStringList& addresses, const TSettings& settings,
                              TRandomSource& random)
{
    if (addresses.size() < 2)
        return addresses;
    switch (static_cast<TImageOrder>(settings.Int(TOption::LogoOrderSelect))) {
    case TImageOrder::Fixed:
        return ApplyFixedOrder(
            addresses,
            {settings.Int(TOption::LogoOrderFixOne), settings.Int(TOption::LogoOrderFixTwo),
             settings.Int(TOption::LogoOrderFixThree), settings.Int(TOption::LogoOrderFixFour),
             settings.Int(TOption::LogoOrderFixFive), settings.Int(TOption::LogoOrderFixSix)});
    case TImageOrder::Shuffled:
        return ApplyShuffledOrder(addresses, random);
    default:
        return addresses;
    }
}

// The size suffixes are stripped first: "a.jpg_400x400q90.jpg_.webp" becomes "a.jpg" and
// "a.400x400.jpg" becomes "a.jpg". A "#" followed by any character other than "!" cuts the rest of
// the address.
TResult<QString> NormalizeImageAddress(QStringView address)
{
    QString out = ReplaceByPattern(address, u"_\\d+x\\d+(q\\d+)?(\\.jpg)?(_\\.webp)?", u"", false);
    out = ReplaceByPattern(out, u"_\\.webp$", u"", false);
    out = ReplaceByPattern(out, u"\\.\\d+x\\d+(q\\d+)?(\\.jpg)?", u".jpg", false);
    out = UnescapePatternText(DecodeNamedEntities(out));
    out = RemoveSpaces(out);
    out = ReplaceText(out, ExpandHosts(u"⟨market⟩.com?"), ExpandHosts(u"⟨market⟩.com/?"));
    out = ReplaceText(out, u"\\x2F", u"/");
    out = ReplaceByPattern(out, u"#[^!].*?$", u"", false).trimmed();
    if (out.isEmpty())
        return Fail(TFailure::Refused, u"图片地址为空"_s);

    // A protocol-relative address gets https; an address without a scheme gets http, and the
    // lookahead keeps "host:80/a.jpg" from being read as scheme "host".
    if (out.startsWith(u"//"))
        out.prepend(u"https:");
    else if (!MatchesPattern(out, u"^[A-Za-z][A-Za-z0-9+.\\-]*:(?!\\d)"))
        out.prepend(u"http://");
    const QUrl url(out, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only absolute http or https addresses with a host pass; the refusal quotes the address as it
    // was given.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return Fail(TFailure::Refused, u"不是网页图片地址：" + address.toString());

    // Removing the PTAG parameter can leave "?&" or a bare "?", which are tidied so the query
    // stays well formed.
    if (MatchesPattern(out, u"PTAG=\\d+.\\d+.\\d+")) {
        out = ReplaceByPattern(out, u"&?PTAG=\\d+.\\d+.\\d+", u"", false);
        out = ReplaceText(out, u"?&", u"?");
        if (out.endsWith(u'?'))
            out.chop(1);
    }
    return out;
}

// Seven rungs in the window's order: original (empty label), the custom WxH size, then 720, 640,
// 460, 400 and 200. Each rung reads the main-image or sale-image keys of its pass.
QList<TSizeRung> SizeLadder(const TSettings& settings, TImagePass pass)
{
    const bool main = pass == TImagePass::Main;
    const auto rung = [&](QString label, TOption mainSel, TOption mainRetries, TOption saleSel,
                          TOption saleRetries) {
        return TSizeRung{std::move(label), settings.Bool(main ? mainSel : saleSel),
                         settings.Int(main ? mainRetries : saleRetries)};
    };
    const int width = settings.Int(main ? TOption::LMyImageSize1 : TOption::SMyImageSize1);
    const int height = settings.Int(main ? TOption::LMyImageSize2 : TOption::SMyImageSize2);
    using enum TOption;
    return {
        rung({}, LImage1Sel, LImage1RT, SImage1Sel, SImage1RT),
        rung(QString::number(width) + u'x' + QString::number(height), LImage7Sel, LImage7RT,
             SImage7Sel, SImage7RT),
        rung(u"720x720"_s, LImage2Sel, LImage2RT, SImage2Sel, SImage2RT),
        rung(u"640x640"_s, LImage3Sel, LImage3RT, SImage3Sel, SImage3RT),
        rung(u"460x460"_s, LImage4Sel, LImage4RT, SImage4Sel, SImage4RT),
        rung(u"400x400"_s, LImage5Sel, LImage5RT, SImage5Sel, SImage5RT),
        rung(u"200x200"_s, LImage6Sel, LImage6RT, SImage6Sel, SImage6RT),
    };
}

bool AnyRungEnabled(const QList<TSizeRung>& ladder)
{
    return std::any_of(ladder.begin(), ladder.end(), [](const TSizeRung& r) { return r.enabled; });
}

// With the "720x720" rung, "a.jpg" becomes "a.jpg_720x720.jpg"; the original rung keeps the
// address unchanged.
QString RungAddress(const QString& normalizedAddress, const TSizeRung& rung)
{
    if (rung.label.isEmpty())
        return normalizedAddress;
    return normalizedAddress + u'_' + rung.label + u".jpg";
}

// The index is the number of files added before this one, starting at 0. Two files "p" and "q" in
// SellerAssistant format give "p:1:0:|;q:1:1:|;". Only Paipai uses the extension, and it puts one
// file per line.
void TMainPictureValue::Add(const QString& fileName, const QString& extension)
{
    const QString index = QString::number(m_count);
    switch (m_format) {
    case TDataFormat::SellerAssistantV4:
        m_value += fileName + u":0:" + index + u":|;";
        break;
    case TDataFormat::Paipai:
        if (m_count > 0)
            m_value += u'\n';
        m_value += fileName + extension;
        break;
    case TDataFormat::SellerAssistant:
    case TDataFormat::Alibaba:
        m_value += fileName + u":1:" + index + u":|;";
        break;
    }
    ++m_count;
}

QString TMainPictureValue::Value() const
{
    return m_value;
}

// In the data-property layout only background-image addresses are taken, so swatches given by src
// there yield nothing.
QStringList ExtractSaleImages(QStringView page)
{
    const QString block = SaleBlock(page);
    QStringList addresses;
    if (page.contains(u"data-property")) {
        if (MatchesPattern(block, kBackgroundTest))
            addresses = AllMatches(block, kBackgroundUrl, u"$2");
    } else {
        addresses = AllMatches(block, kSrc);
    }
    RemoveEmpty(addresses);
    return addresses;
}

// Each list entry contributes its address, a flag, "0" and its data-value; the flag is 2 only for
// SellerAssistant and 1 for every other format.
QString BuildSalePicture(QStringView page, TDataFormat format)
{
    const bool first = format == TDataFormat::SellerAssistant;
    QString value;
    for (const QString& entry : AllMatches(SaleBlock(page), u"<li(.*?)</li>")) {
        if (MatchesPattern(entry, kBackgroundTest)) {
            value += ExtractByPattern(
                entry, u"data-value=\"(.*?)\".*?background(-image)?:\\s*url\\(['\"]?(.*?)['\"]?\\)",
                first ? u"$3:2:0:$1|;" : u"$3:1:0:$1|;", kFirstOnly);
        } else {
            value += ExtractByPattern(entry, u"data-value=\"(.*?)\".*?src=\"(.*?)\"",
                                      first ? u"$2:2:0:$1|;" : u"$2:1:0:$1|;", kFirstOnly);
        }
    }
    return value;
}

// "u:2:0:v|;" with original "u" and file name "f" becomes "f:2:0:v|;". Every entry regains its ";"
// and empty entries are dropped.
QString ReplaceSwatchAddress(QStringView salePicture, QStringView originalAddress,
                             QStringView fileName)
{
    QStringList entries = SwatchEntries(salePicture);
    for (QString& entry : entries) {
        if (IsSwatchOf(entry, originalAddress))
            entry = fileName + entry.mid(originalAddress.size());
    }
    return JoinSwatchEntries(entries);
}

QString DropSwatch(QStringView salePicture, QStringView originalAddress)
{
    QStringList entries = SwatchEntries(salePicture);
    entries.removeIf([&](const QString& entry) { return IsSwatchOf(entry, originalAddress); });
    return JoinSwatchEntries(entries);
}

// The percentage rounded half up to hundredths, with trailing zeros removed: 1 of 3 gives 3333
// hundredths, "33.33"; 1 of 8 gives 1250, "12.5"; 1 of 16 gives 625, "6.25"; 2 of 2 gives "100".
QString ProgressPercent(int index, int count)
{
    if (count <= 0)
        return u"0"_s;
    const qint64 hundredths = (qint64(index) * 20000 + count) / (qint64(count) * 2);
    QString text = QString::number(hundredths / 100);
    const qint64 fraction = hundredths % 100;
    if (fraction % 10 != 0)
        text += u'.' + QString::number(fraction).rightJustified(2, u'0');
    else if (fraction != 0)
        text += u'.' + QString::number(fraction / 10);
    return text;
}

// The size label comes before the kind word, and the count and percentage show the image's place
// in the pass.
QString DownloadStartLine(const QString& sizeLabel, TImagePass pass, int index, int count,
                          const QString& address)
{
    return u" 正在下载" + sizeLabel + PassKindWord(pass) + u"图片 " + QString::number(index) +
           u'/' + QString::number(count) + u'(' + ProgressPercent(index, count) + u"%)：" +
           address + u"...";
}

QString RungSwitchLine(const QString& sizeLabel, const QString& address)
{
    return u" 切换下载" + sizeLabel + u"图片：" + address + u"...";
}

QString RetryLine(int attempt, const QString& error)
{
    return u" ...失败，重新下载图片，重试次数：" + QString::number(attempt) + u"，原因：" + error;
}

QString SuccessLine(bool afterRetries)
{
    return afterRetries ? u" 重新下载成功！"_s : u" 下载成功！"_s;
}

// After retries the text says the download still failed, so the log tells a first failure apart
// from a final one.
QString FailureLine(bool afterRetries, const QString& error)
{
    return (afterRetries ? u" ...仍然失败，原因："_s : u" ...失败，原因："_s) + error;
}

QString ImageSkippedLine(const QString& address)
{
    return u" 图片无法下载，失败链接：" + address;
}

QString PassFinishedLine(TImagePass pass)
{
    return u" 下载" + PassKindWord(pass) + u"图片完成！";
}

QString ImageUnavailableText(TImagePass pass, const QString& address)
{
    return PassKindWord(pass) + u"图片无法下载，失败链接：" + address;
}

QString PassFailedText(TImagePass pass, const QString& reason)
{
    return u"下载" + PassKindWord(pass) + u"图片失败，原因: " + reason;
}

} // namespace shopharvest
