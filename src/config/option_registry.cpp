/*
 * Builds the section and option tables at compile time from one list file, included twice with
 * different macro bodies, and answers lookups over them. The first inclusion keeps only SECTION
 * lines to fill kSections. The second turns OPTION, OPTION_AS and the two filter macros into
 * TOptionDef rows in kOptions. Static asserts tie both tables to the enums built from the same
 * list, so an enum value is its row's index and each section's options form one run. Name lookups
 * trim and ignore case, and DescribeAllowedValues turns a definition into text for error messages.
 */
#include "config/option_registry.h"

#include <array>
#include <limits>

namespace shopharvest {

namespace {

constexpr TRange Range(double min, double max)
{
    return TRange{min, max};
}
// Bounds for an index into a list of count choices: Index(3) gives 0 to 2.
constexpr TRange Index(int count)
{
    return TRange{0, static_cast<double>(count - 1)};
}
// A default TRange has min 1 above max 0, so IsBounded is false and neither a check nor a
// description uses bounds.
constexpr TRange kNoRange{};
constexpr TRange kFlag{0, 1};
// The upper bound is the largest 32-bit int, which NumberText prints in full as 2147483647.
constexpr TRange kCount{0, std::numeric_limits<std::int32_t>::max()};
constexpr TRange kAmount{0, 1e9};
constexpr TRange kAnyAmount{-1e9, 1e9};
constexpr TRange kRatio{0.0001, 1e6};

constexpr TSectionDef kSections[] = {
#define SECTION(name, scope) {TSection::name, u"" #name, TSectionScope::scope},
#define OPTION_AS(id, section, key, type, def, range, flags)
#define OPTION(section, key, type, def, range)
#define TIME_FILTER(name)
#define NUMBER_FILTER(name, type)
#include "config/option_list.inc"
#undef SECTION
#undef OPTION_AS
#undef OPTION
#undef TIME_FILTER
#undef NUMBER_FILTER
};

// Expands to one row with a trailing comma, so the filter macros can chain several rows into the
// kOptions initializer.
#define SHOPHARVEST_DEF(id, section, key, type, def, range, flags)                                 \
    TOptionDef{TOption::id,   TSection::section,  key, TOptionType::type, TDefault(def),           \
               TRange(range), std::uint8_t(flags)},

// Each TIME_FILTER name yields seven USERDEFINE rows (join, two operators, two dates, two times)
// and each NUMBER_FILTER five, with keys built as the name plus a suffix. This order must match
// the TOption expansion in the header, which IdsInOrder checks.
constexpr TOptionDef kOptions[] = {
#define SECTION(name, scope)
#define OPTION_AS(id, section, key, type, def, range, flags)                                       \
    SHOPHARVEST_DEF(id, section, u"" #key, type, def, range, flags)
#define OPTION(section, key, type, def, range)                                                     \
    SHOPHARVEST_DEF(key, section, u"" #key, type, def, range, 0)
#define TIME_FILTER(name)                                                                          \
    SHOPHARVEST_DEF(name##_join, USERDEFINE, u"" #name "_join", Int, 0, kCount, 0)                 \
    SHOPHARVEST_DEF(name##_op1, USERDEFINE, u"" #name "_op1", Int, 0, kCount, 0)                   \
    SHOPHARVEST_DEF(name##_op2, USERDEFINE, u"" #name "_op2", Int, 0, kCount, 0)                   \
    SHOPHARVEST_DEF(name##_Date1, USERDEFINE, u"" #name "_Date1", Date, TDefaultKind::Now,         \
                    kNoRange, 0)                                                                   \
    SHOPHARVEST_DEF(name##_Date2, USERDEFINE, u"" #name "_Date2", Date, TDefaultKind::Now,         \
                    kNoRange, 0)                                                                   \
    SHOPHARVEST_DEF(name##_Time1, USERDEFINE, u"" #name "_Time1", Time, TDefaultKind::Now,         \
                    kNoRange, 0)                                                                   \
    SHOPHARVEST_DEF(name##_Time2, USERDEFINE, u"" #name "_Time2", Time, TDefaultKind::Now,         \
                    kNoRange, 0)
#define NUMBER_FILTER(name, type)                                                                  \
    SHOPHARVEST_DEF(name##_join, USERDEFINE, u"" #name "_join", Int, 0, kCount, 0)                 \
    SHOPHARVEST_DEF(name##_op1, USERDEFINE, u"" #name "_op1", Int, 0, kCount, 0)                   \
    SHOPHARVEST_DEF(name##_op2, USERDEFINE, u"" #name "_op2", Int, 0, kCount, 0)                   \
    SHOPHARVEST_DEF(name##_num1, USERDEFINE, u"" #name "_num1", type, 0, kNoRange, 0)              \
    SHOPHARVEST_DEF(name##_num2, USERDEFINE, u"" #name "_num2", type, 0, kNoRange, 0)
#include "config/option_list.inc"
#undef SECTION
#undef OPTION_AS
#undef OPTION
#undef TIME_FILTER
#undef NUMBER_FILTER
};

#undef SHOPHARVEST_DEF

// Both enums come from the same list, so a row added to one expansion but not the other fails to
// compile here.
static_assert(std::size(kSections) == kSectionCount);
static_assert(std::size(kOptions) == kOptionCount);

// OptionDef and SectionDef index the arrays by enum value; this proves that row i holds id i.
constexpr bool IdsInOrder()
{
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        if (static_cast<std::size_t>(kOptions[i].id) != i)
            return false;
    }
    for (std::size_t i = 0; i < std::size(kSections); ++i) {
        if (static_cast<std::size_t>(kSections[i].id) != i)
            return false;
    }
    return true;
}
static_assert(IdsInOrder());

// The options of one section are contiguous in the list; SectionOptions relies on it.
constexpr bool SectionsContiguous()
{
    // Section ids must never decrease along the list; options of a section that reappear after
    // another section fail here.
    for (std::size_t i = 1; i < std::size(kOptions); ++i) {
        if (kOptions[i].section < kOptions[i - 1].section)
            return false;
    }
    return true;
}
static_assert(SectionsContiguous());

// Names compare after trimming, with ASCII letters folded; every name of the file is ASCII.
QStringView Trimmed(QStringView name)
{
    return name.trimmed();
}

// Twelve significant digits print the table bounds without an exponent: 1e9 prints as 1000000000
// and 0.0001 as 0.0001.
QString NumberText(double value)
{
    return QString::number(value, 'g', 12);
}

} // namespace

std::span<const TOptionDef> AllOptions()
{
    return kOptions;
}

std::span<const TSectionDef> AllSections()
{
    return kSections;
}

const TOptionDef& OptionDef(TOption option)
{
    return kOptions[static_cast<std::size_t>(option)];
}

const TSectionDef& SectionDef(TSection section)
{
    return kSections[static_cast<std::size_t>(section)];
}

std::span<const TOptionDef> SectionOptions(TSection section)
{
    // Computed once, on the first call. Walking backward, the first row seen for a section sets
    // its end, and each earlier row moves its start down. For rows 5, 6 and 7 of one section, i=7
    // sets the end to 8 and the start settles at 5, giving subspan(5, 3). A section with no
    // options keeps {0, 0} and gets an empty span.
    static const auto kBounds = [] {
        std::array<std::pair<std::size_t, std::size_t>, kSectionCount> bounds{};
        for (auto& bound : bounds)
            bound = {0, 0};
        for (std::size_t i = std::size(kOptions); i-- > 0;) {
            auto& bound = bounds[static_cast<std::size_t>(kOptions[i].section)];
            // i + 1 is never 0, so a nonzero end shows that the section's last row has already
            // been seen.
            if (bound.second == 0)
                bound.second = i + 1;
            bound.first = i;
        }
        return bounds;
    }();
    const auto& bound = kBounds[static_cast<std::size_t>(section)];
    return std::span<const TOptionDef>(kOptions).subspan(bound.first, bound.second - bound.first);
}

bool SameSettingName(QStringView a, QStringView b)
{
    return Trimmed(a).compare(Trimmed(b), Qt::CaseInsensitive) == 0;
}

// Linear scan in table order; the first matching section is returned.
std::optional<TSection> FindSection(QStringView name)
{
    for (const TSectionDef& def : kSections) {
        if (SameSettingName(def.Name(), name))
            return def.id;
    }
    return std::nullopt;
}

std::optional<TOption> FindOption(TSection section, QStringView key)
{
    // Only the given section's run is searched, so a key shared by several sections resolves to
    // that section's own option.
    for (const TOptionDef& def : SectionOptions(section)) {
        if (SameSettingName(def.Key(), key))
            return def.id;
    }
    return std::nullopt;
}

QStringView OptionTypeName(TOptionType type)
{
    switch (type) {
    case TOptionType::Int:
        return u"int";
    case TOptionType::Bool:
        return u"bool";
    case TOptionType::Real:
        return u"real";
    case TOptionType::Text:
        return u"text";
    case TOptionType::Date:
        return u"date";
    case TOptionType::Time:
        return u"time";
    case TOptionType::Set:
        return u"set";
    }
    // Reached only for a value outside the enumerators.
    return u"?";
}

QString DescribeAllowedValues(const TOptionDef& def)
{
    // Bool and Set share the wording because Set is stored like Bool. A bounded Text option is
    // described as a whole number or nothing. An Int with range 1 to 20 reads "an integer from 1
    // to 20".
    switch (def.type) {
    case TOptionType::Bool:
    case TOptionType::Set:
        return QStringLiteral("1 or 0 (also true/false, yes/no, on/off)");
    case TOptionType::Int:
        if (def.range.IsBounded())
            return QStringLiteral("an integer from %1 to %2")
                .arg(NumberText(def.range.min), NumberText(def.range.max));
        return QStringLiteral("an integer");
    case TOptionType::Real:
        if (def.range.IsBounded())
            return QStringLiteral("a number with up to four decimals from %1 to %2")
                .arg(NumberText(def.range.min), NumberText(def.range.max));
        return QStringLiteral("a number with up to four decimals");
    case TOptionType::Text:
        if (def.range.IsBounded())
            return QStringLiteral("a whole number from %1 to %2, or nothing")
                .arg(NumberText(def.range.min), NumberText(def.range.max));
        return QStringLiteral("any text on one line");
    case TOptionType::Date:
        return QStringLiteral("a date such as 2024-05-06");
    case TOptionType::Time:
        return QStringLiteral("a time such as 08:30:00");
    }
    // A type outside the enumerators gives empty text.
    return {};
}

} // namespace shopharvest
