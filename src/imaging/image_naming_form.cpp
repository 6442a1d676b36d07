/*
 * Converts one image naming rule set between its stored settings and the values of its naming
 * window, and builds the example memo that window shows. Load reads through
 * TImageNamingRule::FromSettings, so its values arrive already in range. Save writes them back
 * only after Check passes. Rule() rebuilds a rule from the values, and Example hands that rule to
 * ExampleImageNames. ExampleImageNames runs the real ImageBaseName and ClaimImageName against a
 * folder kept in memory, so the memo lists the names a run would give the first images of a fixed
 * sample item.
 */
#include "imaging/image_naming_form.h"

#include <array>
#include <set>

#include "config/settings.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// The example item of the memo: a typical title (with a space, which a name keeps), a
// twelve-digit item number and three image addresses that differ only in their file names,
// so that mode 0 shows three names and the other modes show their suffixes.
constexpr char16_t kExampleTitle[] = u"2024夏季新款 雪纺连衣裙";
constexpr char16_t kExampleItemNumber[] = u"612345678901";
constexpr std::array<const char16_t*, 3> kExampleAddresses = {
    u"https://img.alicdn.com/imgextra/i1/2200001/O1CN01ExampleA.jpg",
    u"https://img.alicdn.com/imgextra/i2/2200001/O1CN01ExampleB.jpg",
    u"https://img.alicdn.com/imgextra/i3/2200001/O1CN01ExampleC.jpg",
};
constexpr char16_t kExampleExtension[] = u".jpg";

} // namespace

// The integer fields are the enum values cast, so they equal the positions of ModeItems,
// SuffixKindItems and PositionItems. The replacement table is loaded from the table keys of this
// rule set alone.
TImageNamingForm TImageNamingForm::Load(const TSettings& settings, TImageRuleSet set)
{
    const TImageNamingRule rule = TImageNamingRule::FromSettings(settings, set);
    TImageNamingForm form;
    form.set = set;
    form.mode = static_cast<int>(rule.mode);
    form.suffixKind = static_cast<int>(rule.suffixKind);
    form.position = static_cast<int>(rule.position);
    form.width = rule.width;
    form.firstKeepsName = rule.firstKeepsName;
    form.replacement = TReplaceTableForm::Load(settings, ImageRuleKeys(set).table);
    return form;
}

QString TImageNamingForm::Caption(TImageRuleSet set)
{
    switch (set) {
    case TImageRuleSet::Main:
        return u"宝贝主图 命名选项"_s;
    case TImageRuleSet::Sale:
        return u"销售属性图片 命名选项"_s;
    case TImageRuleSet::Description:
        return u"宝贝描述图片 命名选项"_s;
    case TImageRuleSet::Wireless:
        // Wireless breaks out of the switch to the caption below, and so does any value outside
        // the enum, so every path returns a caption.
        break;
    }
    return u"手机端宝贝详情图片 命名选项"_s;
}

QStringList TImageNamingForm::ModeItems()
{
    return {u"保留原名"_s, u"宝贝标题"_s, u"宝贝编号"_s, u"随机码"_s, u"日期时间"_s};
}

QStringList TImageNamingForm::SuffixKindItems()
{
    return {u"数字序号"_s, u"大写字母"_s, u"小写字母"_s};
}

QStringList TImageNamingForm::PositionItems()
{
    return {u"放前面"_s, u"放后面"_s};
}

QStringList TImageNamingForm::WidthItems()
{
    QStringList items;
    // The items run "1" to "10", so combo index i stands for width i + 1.
    for (int width = kMinSuffixWidth; width <= kMaxSuffixWidth; ++width)
        items.append(QString::number(width));
    return items;
}

TStatus TImageNamingForm::Check() const
{
    if (mode < 0 || mode > 4)
        return Fail(TFailure::Refused, u"请选择图片的命名方式"_s);
    if (suffixKind < 0 || suffixKind > 2 || position < 0 || position > 1)
        return Fail(TFailure::Refused, u"请选择多张图片的区分方式"_s);
    if (width < kMinSuffixWidth || width > kMaxSuffixWidth)
        return Fail(TFailure::Refused, u"字母(数字)最少要保留的位数应在1到10之间"_s);
    return {};
}

TStatus TImageNamingForm::Save(TSettings& settings) const
{
    // Check runs first, so no key is written when any value is out of range; otherwise all five
    // options and the replacement table are written.
    if (TStatus checked = Check(); !checked)
        return checked;
    const TImageRuleKeys keys = ImageRuleKeys(set);
    settings.SetInt(keys.mode, mode);
    settings.SetInt(keys.suffixKind, suffixKind);
    settings.SetInt(keys.position, position);
    settings.SetInt(keys.width, width);
    settings.SetBool(keys.firstKeepsName, firstKeepsName);
    replacement.Save(settings);
    return {};
}

TImageNamingRule TImageNamingForm::Rule() const
{
    TImageNamingRule rule;
    rule.set = set;
    rule.mode = static_cast<TNamingMode>(mode);
    rule.suffixKind = static_cast<TSuffixKind>(suffixKind);
    rule.position = static_cast<TSuffixPosition>(position);
    rule.width = width;
    rule.firstKeepsName = firstKeepsName;
    rule.replaceCharacters = replacement.enabled;
    rule.switches = replacement.switches;
    // The memo texts become the rule's find and replace lists, one entry per line.
    rule.findList = MemoLines(replacement.findLines);
    rule.replaceList = MemoLines(replacement.replaceLines);
    return rule;
}

QString TImageNamingForm::Example(const TNamingSources& sources) const
{
    QString memo = u"前三张图片命名效果示例："_s;
    // A failed check leaves only the heading, since Rule() would cast out-of-range integers into
    // the enums.
    if (!Check())
        return memo;
    for (const QString& name : ExampleImageNames(Rule(), int(kExampleAddresses.size()), sources))
        memo += u'\n' + name;
    return memo;
}

// Only the first of the three example addresses is given out.
TExampleItem ExampleItem()
{
    return {QString::fromUtf16(kExampleTitle), QString::fromUtf16(kExampleItemNumber),
            QString::fromUtf16(kExampleAddresses[0])};
}

QStringList ExampleImageNames(const TImageNamingRule& rule, int count,
                              const TNamingSources& sources)
{
    // The images come from one folder of their own, claimed in memory.
    std::set<QString> taken;
    // std::set::insert reports whether the name was new, so a second claim of the same file name
    // reads as Taken, as it would in a real folder. This is what makes ClaimImageName move to the
    // next suffix or to name_1, name_2.
    const TNameClaimer claim = [&taken](const QString& fileName) -> TResult<TNameClaim> {
        return taken.insert(fileName).second ? TNameClaim::Claimed : TNameClaim::Taken;
    };
    // The clock is read once, so each image's time follows from this start and its index.
    const QDateTime start = sources.now ? sources.now() : QDateTime::currentDateTime();
    const QString extension = QString::fromUtf16(kExampleExtension);
    QStringList names;
    for (int image = 0; image < count; ++image) {
        // Images are stored one after another, a second apart in the example.
        TNamingSources imageSources = sources;
        // Each image gets its own clock: with a start of 12:00:00, images 0, 1 and 2 read
        // 12:00:00, 12:00:01 and 12:00:02, so time-mode names differ.
        imageSources.now = [start, image] { return start.addSecs(image); };
        const QString address =
            QString::fromUtf16(kExampleAddresses[image % kExampleAddresses.size()]);
        const QString baseName =
            ImageBaseName(rule, address, QString::fromUtf16(kExampleTitle),
                          QString::fromUtf16(kExampleItemNumber), imageSources);
        const TResult<QString> name =
            ClaimImageName(baseName, extension, rule, claim, imageSources);
        // The claimed name has no extension, so it is appended here; if the claim fails, the
        // unsuffixed base name is shown instead.
        names.append(name.ValueOr(baseName) + extension);
    }
    return names;
}

} // namespace shopharvest
