#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <QString>
#include <QStringView>

namespace shopharvest {

// Where a section is stored: the main settings file, or the settings file of one
// description-editing template (its own folder under "settings").
enum class TSectionScope : std::uint8_t
{
    Main,
    Template,
};

enum class TSection : std::uint16_t
{
#define SECTION(name, scope) name,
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
    Count
};

// Every option of the settings file. The enumerator is the key name, or Section_key where
// the same key exists in several sections (DownLoadImageType_jpg, DeleteImageType_Wap_png).
enum class TOption : std::uint16_t
{
#define SECTION(name, scope)
#define OPTION_AS(id, section, key, type, def, range, flags) id,
#define OPTION(section, key, type, def, range) key,
#define TIME_FILTER(name)                                                                          \
    name##_join, name##_op1, name##_op2, name##_Date1, name##_Date2, name##_Time1, name##_Time2,
#define NUMBER_FILTER(name, type) name##_join, name##_op1, name##_op2, name##_num1, name##_num2,
#include "config/option_list.inc"
#undef SECTION
#undef OPTION_AS
#undef OPTION
#undef TIME_FILTER
#undef NUMBER_FILTER
    Count
};

inline constexpr int kSectionCount = static_cast<int>(TSection::Count);
inline constexpr int kOptionCount = static_cast<int>(TOption::Count);

// How a value is written and read. Set is one member of a small set, stored like Bool.
enum class TOptionType : std::uint8_t
{
    Int,
    Bool,
    Real, // fixed point with four decimals (TMoney), written with a "."
    Text,
    Date, // written yyyy-MM-dd
    Time, // written HH:mm:ss
    Set,
};

// Defaults that are not a constant of the table.
enum class TDefaultKind : std::uint8_t
{
    Literal,
    Now,           // today or the current time when the defaults are made
    CurrentFolder, // the working folder
    UserDocuments, // the user's documents folder (a folder the user owns, wherever started)
    ProgramFolder, // the folder of the running program
    MakerSite,     // the address prefix of replaced description images
    DefaultSound,  // the sound played when an item job ends
    TemplateTips,  // "★普通替换" + OrderID + "★"
    ByDataFormat,  // 5 when SaveDataType is 3, else 0
};

struct TDefault
{
    TDefaultKind kind = TDefaultKind::Literal;
    double number = 0;
    const char16_t* text = u"";

    constexpr TDefault(int value) : number(value) {}
    constexpr TDefault(bool value) : number(value ? 1 : 0) {}
    constexpr TDefault(double value) : number(value) {}
    constexpr TDefault(const char16_t* value) : text(value) {}
    constexpr TDefault(TDefaultKind special) : kind(special) {}
};

// Inclusive bounds of an Int or Real value; no bounds when min > max.
struct TRange
{
    double min = 1;
    double max = 0;

    constexpr bool IsBounded() const { return min <= max; }
};

enum TOptionFlag : std::uint8_t
{
    kSecret = 1,   // kept in the secret store, never in the settings file
    kReadOnly = 2, // read from the file, never written back
};

struct TOptionDef
{
    TOption id;
    TSection section;
    const char16_t* key; // spelled exactly as stored
    TOptionType type;
    TDefault fallback;
    TRange range;
    std::uint8_t flags;

    QStringView Key() const { return QStringView(key); }
    bool IsSecret() const { return flags & kSecret; }
    bool IsReadOnly() const { return flags & kReadOnly; }
    bool IsNumeric() const { return type == TOptionType::Int || type == TOptionType::Real; }
};

struct TSectionDef
{
    TSection id;
    const char16_t* name; // spelled exactly as stored
    TSectionScope scope;

    QStringView Name() const { return QStringView(name); }
};

// The registry, in file order; OptionDef(id).id == id for every option.
std::span<const TOptionDef> AllOptions();
std::span<const TSectionDef> AllSections();
const TOptionDef& OptionDef(TOption option);
const TSectionDef& SectionDef(TSection section);
// The options of one section, in file order.
std::span<const TOptionDef> SectionOptions(TSection section);

// Names as the settings file matches them: letter case and surrounding spaces ignored.
std::optional<TSection> FindSection(QStringView name);
std::optional<TOption> FindOption(TSection section, QStringView key);
// True when two section or key names are the same name for the settings file.
bool SameSettingName(QStringView a, QStringView b);

QStringView OptionTypeName(TOptionType type);
// The allowed values of an option for an error message: "an integer from 1 to 20", "0 or 1".
QString DescribeAllowedValues(const TOptionDef& def);

// The address prefix of replaced description images when the user has set none.
inline constexpr QStringView kMakerSiteAddress = u"https://shopharvest.example.com/img/";

} // namespace shopharvest
