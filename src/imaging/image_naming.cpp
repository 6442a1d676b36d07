/*
 * Chooses and reserves the file names that stored item images are written under. A rule read from
 * settings says how a base name is made (from the source address, the title, the item number, a
 * random unique name or the time) and how clashes are resolved (letter or number suffixes, or
 * "_1", "_2" numbering). ClaimImageName offers candidate names to a claimer in turn; FolderClaimer
 * claims a name by creating the empty file exclusively, so a reserved name already exists on disk
 * when its path is returned. ReservePictureFile chains base name and claim, and
 * ReserveDescImageTarget adds the address that replaces the image's link.
 */
#include "imaging/image_naming.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <variant>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "config/settings.h"
#include "support/formatters.h"

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

// Enough for every suffix an item's images can use; a folder that has even more names of one
// base gets a unique name instead of a longer search.
constexpr int kMaxNameTries = 10000;
// Unique names clash only when a file was given one on purpose.
constexpr int kMaxUniqueTries = 16;

// The stored value when it lies in 0..last, else the option's default.
int ChoiceOf(const TSettings& settings, TOption option, int last)
{
    // The option's default must hold an int, or std::get throws.
    const int value = settings.Int(option);
    if (value >= 0 && value <= last)
        return value;
    return std::get<int>(settings.DefaultValue(option));
}

QString WithoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a name that only starts with a dot whole: ".cache" stays ".cache", while
    // "a.b.jpg" becomes "a.b".
    return dot > 0 ? name.left(dot) : name;
}

QString UniqueName(const TNamingSources& sources)
{
    // A supplied generator wins, so the fallback to unique names can be made predictable.
    return sources.uniqueName ? sources.uniqueName() : MakeUniqueName();
}

QString TimeName(const TNamingSources& sources)
{
    const QDateTime now = sources.now ? sources.now() : QDateTime::currentDateTime();
    // Seventeen digits from year down to milliseconds; two images named within the same
    // millisecond get the same base and are told apart by the claim.
    return now.toString(u"yyyyMMddHHmmsszzz"_s);
}

bool IsSuffixed(TNamingMode mode)
{
    // Only these two modes use letter or number suffixes; the other modes clash into "_1", "_2"
    // numbering instead.
    return mode == TNamingMode::Title || mode == TNamingMode::ItemNumber;
}

bool IsWide(const TImageNamingRule& rule)
{
    // Sale images start their suffix one place wider than the rule's width.
    return rule.set == TImageRuleSet::Sale;
}

// Suffixes in turn until a name is claimed; nothing when none fits or all are taken.
TResult<std::optional<QString>> ClaimSuffixed(const QString& baseName, const QString& extension,
                                              const TImageNamingRule& rule,
                                              const TNameClaimer& claim)
{
    QString suffix = StartSuffix(rule);
    // With firstKeepsName the bare base name is offered first, and the suffix is not advanced
    // after it, so the next candidate still carries the start suffix: "shirt", "shirt_01",
    // "shirt_02" for two-digit numbers after the name.
    bool bareTried = rule.firstKeepsName;
    QString candidate = bareTried ? baseName : CombineSuffix(baseName, suffix, rule.position);
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
        // A candidate too long for the file system ends the search without an error, so the caller
        // falls back to unique names.
        if (!FitsFileName(QString(candidate + extension)))
            return std::optional<QString>();
        const TResult<TNameClaim> claimed = claim(candidate + extension);
        // A claimer failure, such as a folder that cannot be made, stops the search at once.
        if (!claimed)
            return claimed.Error();
        if (claimed.Value() == TNameClaim::Claimed)
            return std::optional<QString>(candidate);
        if (bareTried)
            bareTried = false;
        else
            suffix = NextSuffix(suffix, rule);
        candidate = CombineSuffix(baseName, suffix, rule.position);
    }
    return std::optional<QString>();
}

// The name, then name_1, name_2, ... until one is claimed.
TResult<std::optional<QString>> ClaimNumbered(const QString& baseName, const QString& extension,
                                              const TNameClaimer& claim)
{
    // The bare name is offered first, then "_1" up to "_9999": ten thousand candidates in all,
    // since the name built in the last round is never tried.
    QString candidate = baseName;
    for (int number = 1; number <= kMaxNameTries; ++number) {
        if (!FitsFileName(QString(candidate + extension)))
            return std::optional<QString>();
        const TResult<TNameClaim> claimed = claim(candidate + extension);
        if (!claimed)
            return claimed.Error();
        if (claimed.Value() == TNameClaim::Claimed)
            return std::optional<QString>(candidate);
        candidate = baseName + u'_' + QString::number(number);
    }
    return std::optional<QString>();
}

} // namespace

TImageRuleKeys ImageRuleKeys(TImageRuleSet set)
{
    switch (set) {
    case TImageRuleSet::Main:
        // Each set has its own keys and its own find/replace table.
        return {TOption::TbiNominate1, TOption::tbiMulSeparate1, TOption::tbiMulPosition1,
                TOption::tbiMulCount1, TOption::tbiFirstOrgin1,  TPairList::MainImageName};
    case TImageRuleSet::Sale:
        return {TOption::TbiNominate2, TOption::tbiMulSeparate2, TOption::tbiMulPosition2,
                TOption::tbiMulCount2, TOption::tbiFirstOrgin2,  TPairList::SaleImageName};
    case TImageRuleSet::Description:
        return {TOption::ImageNominate, TOption::ImageMulSeparate, TOption::ImageMulPosition,
                TOption::ImageMulCount, TOption::ImageFirstOrgin,  TPairList::DescImageName};
    case TImageRuleSet::Wireless:
        // Wireless leaves the switch for the final return, which also serves any value outside the
        // listed sets.
        break;
    }
    return {TOption::ImageNominate_Wap,    TOption::ImageMulSeparate_Wap,
            TOption::ImageMulPosition_Wap, TOption::ImageMulCount_Wap,
            TOption::ImageFirstOrgin_Wap,  TPairList::DescImageNameWireless};
}

TImageNamingRule TImageNamingRule::FromSettings(const TSettings& settings, TImageRuleSet set)
{
    const TImageRuleKeys keys = ImageRuleKeys(set);
    const TPairListDef& table = PairListDef(keys.table);
    TImageNamingRule rule;
    rule.set = set;
    // Stored values outside 0..4, 0..2 and 0..1 fall back to each option's default instead of
    // producing an unnamed enum value.
    rule.mode = static_cast<TNamingMode>(ChoiceOf(settings, keys.mode, 4));
    rule.suffixKind = static_cast<TSuffixKind>(ChoiceOf(settings, keys.suffixKind, 2));
    rule.position = static_cast<TSuffixPosition>(ChoiceOf(settings, keys.position, 1));
    // The width is clamped rather than defaulted, so 0 becomes kMinSuffixWidth.
    rule.width = std::clamp(settings.Int(keys.width), kMinSuffixWidth, kMaxSuffixWidth);
    rule.firstKeepsName = settings.Bool(keys.firstKeepsName);
    rule.replaceCharacters = settings.Bool(table.enabled);
    rule.switches = {settings.Bool(table.ignoreCase), settings.Bool(table.ignoreWidth),
                     settings.Bool(table.ignoreSpaces)};
    rule.findList = settings.List(table.findList);
    rule.replaceList = settings.List(table.replaceList);
    return rule;
}

QString SafeFileName(QStringView text)
{
    QString name;
    name.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'&') {
            // "&...;" goes whole, up to its first ";"; a lone "&" stays.
            const qsizetype end = text.indexOf(u';', i + 1);
            if (end >= 0) {
                i = end;
                continue;
            }
        }
        // Path separators, wildcards, quotes, "%" and control characters are dropped, not
        // replaced.
        if (QStringView(u"\\/*?\":<>|%").contains(c) || c.category() == QChar::Other_Control)
            continue;
        name += c;
    }
    qsizetype begin = 0;
    qsizetype end = name.size();
    // Spaces and dots are stripped from both ends: "..name. " becomes "name".
    while (begin < end && (name[begin].isSpace() || name[begin] == u'.'))
        ++begin;
    while (end > begin && (name[end - 1].isSpace() || name[end - 1] == u'.'))
        --end;
    return name.mid(begin, end - begin);
}

bool FitsFileName(QStringView fileName)
{
    // The limit counts UTF-8 bytes, so a name of Chinese characters, three bytes each, reaches it
    // with a third as many characters.
    return !fileName.isEmpty() && fileName.toUtf8().size() <= kMaxFileNameBytes;
}

QString FinishImageName(QStringView name, const TImageNamingRule& rule,
                        const TNamingSources& sources)
{
    QString finished = SafeFileName(name);
    if (rule.replaceCharacters) {
        // The replacement may bring back what the safe form removed ("/" as a replacement).
        finished = SafeFileName(
            ReplaceCharacters(finished, rule.findList, rule.replaceList, rule.switches));
    }
    // A name that becomes empty once made safe is replaced by a unique name, so the base name is
    // never empty.
    return finished.isEmpty() ? UniqueName(sources) : finished;
}

QString AddressFileName(QStringView address)
{
    const QStringView text = address.trimmed();
    const qsizetype paipai = text.indexOf(u"paipai/");
    if (paipai >= 0) {
        // 7 is the length of "paipai/"; the name is the text after it up to the next "/2000",
        // without its extension.
        const qsizetype from = paipai + 7;
        if (const qsizetype to = text.indexOf(u"/2000", from); to >= 0)
            return WithoutExtension(text.mid(from, to - from).toString());
    }
    QStringView path = text;
    // Query and fragment are cut before the last path segment is taken.
    if (const qsizetype end = path.indexOf(u'?'); end >= 0)
        path = path.left(end);
    if (const qsizetype end = path.indexOf(u'#'); end >= 0)
        path = path.left(end);
    // With no "/" at all, lastIndexOf gives -1 and the whole path is the segment.
    const QStringView segment = path.mid(path.lastIndexOf(u'/') + 1);
    // The address's escapes are its own: "%E4%B8%AD" names "中". Folders are never decoded.
    return WithoutExtension(QUrl::fromPercentEncoding(segment.toUtf8()));
}

QString StartSuffix(const TImageNamingRule& rule)
{
    // Numbers start at 1, zero-padded: width 3 gives "001", and for Sale "0010", one place wider.
    const int width = rule.width;
    if (rule.suffixKind == TSuffixKind::Numbers)
        return QString(width - 1, u'0') + (IsWide(rule) ? u"10"_s : u"1"_s);
    const QChar first = rule.suffixKind == TSuffixKind::Capitals ? u'A' : u'a';
    // Letters repeat the first letter: width 2 gives "aa", or "aaa" for Sale.
    return QString(IsWide(rule) ? width + 1 : width, first);
}

QString NextSuffix(QStringView suffix, const TImageNamingRule& rule)
{
    if (rule.suffixKind == TSuffixKind::Numbers) {
        const int width = IsWide(rule) ? rule.width + 1 : rule.width;
        // The suffix is read as a number, counted on by one and padded back: "009" becomes "010".
        return PadLeftWith(QString::number(suffix.toLongLong() + 1), u"0", width);
    }
    return NextLetterName(suffix, rule.suffixKind == TSuffixKind::SmallLetters);
}

QString CombineSuffix(QStringView name, QStringView suffix, TSuffixPosition position)
{
    // Before gives "01_shirt", after gives "shirt_01".
    if (position == TSuffixPosition::Before)
        return suffix + u'_' + name;
    return name + u'_' + suffix;
}

TResult<QString> ClaimImageName(const QString& baseName, const QString& extension,
                                const TImageNamingRule& rule, const TNameClaimer& claim,
                                const TNamingSources& sources)
{
    // Suffixed modes and numbered modes each search their own candidates first; only when those
    // run out or grow too long are random unique names tried.
    TResult<std::optional<QString>> chosen = IsSuffixed(rule.mode)
                                                 ? ClaimSuffixed(baseName, extension, rule, claim)
                                                 : ClaimNumbered(baseName, extension, claim);
    if (!chosen)
        return chosen.Error();
    if (chosen.Value())
        return *chosen.Value();
    for (int attempt = 0; attempt < kMaxUniqueTries; ++attempt) {
        const QString unique = UniqueName(sources);
        // A unique name too long to fit ends the tries and goes straight to the failure below.
        if (!FitsFileName(QString(unique + extension)))
            break;
        const TResult<TNameClaim> claimed = claim(unique + extension);
        if (!claimed)
            return claimed.Error();
        if (claimed.Value() == TNameClaim::Claimed)
            return unique;
    }
    // The failure names the base name and extension, not the last unique name tried.
    return Fail(TFailure::Io, u"找不到可用的图片文件名：" + baseName + extension);
}

QString ImageBaseName(const TImageNamingRule& rule, QStringView address, QStringView title,
                      QStringView itemNumber, const TNamingSources& sources)
{
    switch (rule.mode) {
    case TNamingMode::Original:
        // Description images keep the source name with no character replacement; main and sale
        // images go through the rule's replacement table.
        if (rule.set == TImageRuleSet::Description || rule.set == TImageRuleSet::Wireless) {
            // A description image keeps its source name as it is, only made safe.
            const QString safe = SafeFileName(AddressFileName(address));
            return safe.isEmpty() ? UniqueName(sources) : safe;
        }
        return FinishImageName(AddressFileName(address), rule, sources);
    case TNamingMode::Title:
        return FinishImageName(title, rule, sources);
    case TNamingMode::ItemNumber:
        return FinishImageName(itemNumber, rule, sources);
    case TNamingMode::Random:
        return FinishImageName(UniqueName(sources), rule, sources);
    case TNamingMode::Time:
        // Time, and any value outside the listed modes, reaches the final return.
        break;
    }
    return FinishImageName(TimeName(sources), rule, sources);
}

TNameClaimer FolderClaimer(const QString& folder)
{
    return [folder](const QString& fileName) -> TResult<TNameClaim> {
        const QDir dir(folder);
        const QString path = dir.filePath(fileName);
        const QByteArray encoded = QFile::encodeName(path);
        int fd = -1;
        // An item that found its folder empty may remove it while another item is about to
        // store into it: the folder is made again.
        for (int round = 0; round < 3 && fd < 0; ++round) {
            if (!dir.exists() && !QDir().mkpath(folder))
                return Fail(TFailure::Io, u"无法创建图片文件夹：" + folder);
            do {
                // O_EXCL makes claiming atomic, so two workers offered the same name cannot both
                // get it; EINTR only repeats the open.
                fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0 && errno != ENOENT)
                break;
        }
        if (fd < 0) {
            // An existing file is a taken name, not an error, so the caller moves on to its next
            // candidate. After three ENOENT rounds the error is reported here with errno's text.
            if (errno == EEXIST)
                return TNameClaim::Taken;
            return Fail(TFailure::Io, u"无法创建图片文件 " + path + u"：" +
                                          QString::fromLocal8Bit(std::strerror(errno)));
        }
        ::close(fd);
        // The created file stays, empty, as the reservation that the image is later written into.
        return TNameClaim::Claimed;
    };
}

TResult<TReservedImage> ReservePictureFile(const QString& folder, const QString& address,
                                           const QString& title, const QString& itemNumber,
                                           const QString& extension, const TImageNamingRule& rule,
                                           const TNamingSources& sources)
{
    const QString baseName = ImageBaseName(rule, address, title, itemNumber, sources);
    TResult<QString> name =
        ClaimImageName(baseName, extension, rule, FolderClaimer(folder), sources);
    if (!name)
        return name.Error();
    return TReservedImage{name.Value(), QDir(folder).filePath(name.Value() + extension)};
}

TImageLinkOption TImageLinkOption::FromSettings(const TSettings& settings, bool wireless)
{
    return {settings.Int(wireless ? TOption::ReplaceType_Wap : TOption::ReplaceType),
            settings.Text(wireless ? TOption::ReplaceAddr_Wap : TOption::ReplaceAddr)};
}

QString ImageReplacementAddress(const QString& path, const TImageLinkOption& link)
{
    // Type 1 points at the web folder: trailing slashes are dropped and the file name is
    // percent-encoded, so "a b.jpg" becomes "a%20b.jpg". Every other type links the local file.
    if (link.replaceType == 1) {
        QString webFolder = link.webFolder.trimmed();
        while (webFolder.endsWith(u'/'))
            webFolder.chop(1);
        const QString fileName = QFileInfo(path).fileName();
        return webFolder + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    }
    // A quote would end the attribute the address stands in.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
        .toString(QUrl::FullyEncoded)
        .replace(u'\'', u"%27"_s);
}

TResult<TDescImageTarget>
ReserveDescImageTarget(const QString& folder, const QString& sourceFileName,
                       const QString& extension, const QString& title, const QString& itemNumber,
                       const TImageNamingRule& rule, const TImageLinkOption& link,
                       const TNamingSources& sources)
{
    TResult<TReservedImage> file =
        ReservePictureFile(folder, sourceFileName, title, itemNumber, extension, rule, sources);
    if (!file)
        return file.Error();
    const QString address = ImageReplacementAddress(file.Value().path, link);
    return TDescImageTarget{std::move(file).Value(), address};
}

} // namespace shopharvest
