/*
 * Tests the option registry: each option's section, key, type, default, range and secrecy, the
 * loose lookup of names read from files, and the messages TSettings::SetFromText gives when it
 * refuses text. Defaults are read from a default-constructed TSettings, so these cases fix the
 * values that existing files and other code depend on. Several tests walk AllSections,
 * SectionOptions and AllOptions, so every registered option is held to the same rules, not just
 * the ones listed.
 */
#include "config/option_registry.h"

#include <set>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "test_support.h"

using namespace shopharvest;

namespace {

// Defaults other parts of the program rely on.
TEST(OptionRegistryTest, DefaultsOtherPartsRelyOn)
{
    // Each case fixes where an option lives in the file and the text its default is stored as. A
    // renamed key or section would no longer match what earlier saves wrote.
    struct TCase
    {
        TOption option;
        const char16_t* section;
        const char16_t* key;
        const char16_t* stored;
    };
    const TCase cases[] = {
        {TOption::DBListThreadNum, u"UPDATEINFO", u"DBListThreadNum", u"5"},
        {TOption::DBThreadNum, u"UPDATEINFO", u"DBThreadNum", u"5"},
        {TOption::PageTimeout, u"UPDATEINFO", u"PageTimeout", u"60"},
        {TOption::ImageTimeout, u"UPDATEINFO", u"ImageTimeout", u"120"},
        {TOption::StartPage, u"UPDATEINFO", u"StartPage", u"1"},
        {TOption::EndPage, u"UPDATEINFO", u"EndPage", u"100000"},
        {TOption::BabyError, u"UPDATEINFO", u"BabyError", u"5"},
        {TOption::MessAll, u"UPDATEINFO", u"MessAll", u"1"},
        {TOption::PostalCost, u"USERDEFINE", u"PostalCost", u"10"},
        {TOption::EMSCost, u"USERDEFINE", u"EMSCost", u"20"},
        {TOption::UDValiDate, u"USERDEFINE", u"UDValiDate", u"0"},
        {TOption::Baby_num1, u"USERDEFINE", u"Baby_num1", u"0"},
        {TOption::SellOut_num2, u"USERDEFINE", u"SellOut_num2", u"0"},
        {TOption::DescImagefolderSelect, u"SAVEIMAGE", u"DescImagefolderSelect", u"3"},
        {TOption::DownLoadImageType_Wap_none, u"DownLoadImageType_Wap", u"none", u"1"},
        {TOption::DeleteImageProperty_Wap_background, u"DeleteImageProperty_Wap", u"background",
         u"1"},
        {TOption::DLImageESelect_Wap, u"DownLoadImageRange_Wap", u"DLImageESelect_Wap", u"1"},
        {TOption::UDImageSize_Wap, u"DESCIMAGEOPTION_Wap", u"UDImageSize_Wap", u"1"},
        {TOption::UDMinWidth_Wap, u"DESCIMAGEOPTION_Wap", u"UDMinWidth_Wap", u"480"},
        {TOption::UDMaxWidth_Wap, u"DESCIMAGEOPTION_Wap", u"UDMaxWidth_Wap", u"620"},
        {TOption::UDMaxHeight_Wap, u"DESCIMAGEOPTION_Wap", u"UDMaxHeight_Wap", u"960"},
        {TOption::UDMaxHeight, u"DESCIMAGEOPTION", u"UDMaxHeight", u"100000"},
        {TOption::ImageScale, u"DESCIMAGEOPTION", u"ImageScale", u"8"},
        {TOption::Imagechar_Wap_DXX, u"RENAMEIMAGE_Wap", u"Imagechar_Wap_DXX", u"1"},
        {TOption::TbiNominate1, u"RENAMETBI", u"TbiNominate1", u"3"},
        {TOption::LImageQuality, u"LOGOIMAGEFAI", u"LImageQuality", u"-1"},
        {TOption::LogoOrderFixOne, u"LOGOORDEROPTION", u"LogoOrderFixOne", u"6"},
        {TOption::FailDownLoad_Wap, u"DESCIMAGEFAIL_Wap", u"FailDownLoad_Wap", u"3"},
        {TOption::CatFileRetryCount21, u"PropFile2Option", u"CatFileRetryCount21", u"3"},
        {TOption::IsDownItemCat2, u"PropFileOption", u"IsDownItemCat2", u"0"},
        {TOption::UseProxy, u"ProxyOption", u"UseProxy", u"0"},
        {TOption::PPassW, u"ProxyOption", u"PPassW", u""},
        {TOption::Tips, u"DESCEDIT", u"Tips", u"★普通替换1★"},
        {TOption::ReplaceAddr, u"ReplaceOption", u"ReplaceAddr", kMakerSiteAddress.utf16()},
    };
    // A default-constructed TSettings holds every default, and FormatValue renders each one as the
    // file would store it, so the expected text is compared directly.
    const TSettings defaults;
    for (const TCase& c : cases) {
        const TOptionDef& def = OptionDef(c.option);
        // The loop alone does not show which case failed, so SCOPED_TRACE tags each failure with
        // its key.
        SCOPED_TRACE(QString::fromUtf16(c.key).toStdString());
        EXPECT_EQ(SectionDef(def.section).Name(), QStringView(c.section));
        EXPECT_EQ(def.Key(), QStringView(c.key));
        EXPECT_EQ(defaults.FormatValue(c.option), QString::fromUtf16(c.stored));
    }
}

// Date and time options have no fixed default; a new TSettings takes the current date and time.
// Only the date is compared exactly, because the clock moves between construction and the check,
// so the time is only checked for validity.
TEST(OptionRegistryTest, DatesAndTimesDefaultToNow)
{
    const TSettings defaults;
    EXPECT_EQ(defaults.Date(TOption::Createtime_Date1), QDate::currentDate());
    EXPECT_TRUE(defaults.Time(TOption::UDapproveTime).isValid());
    EXPECT_EQ(OptionDef(TOption::Delisttime_Time2).type, TOptionType::Time);
    EXPECT_EQ(OptionDef(TOption::Baby_num1).type, TOptionType::Real);
    EXPECT_EQ(OptionDef(TOption::Number_num1).type, TOptionType::Int);
}

// FindSection and FindOption ignore case and trim surrounding spaces, so "RENAMEimage" finds
// RENAMEIMAGE. "JPG" under DeleteImageType_wap resolves to DeleteImageType_Wap_jpg, while "jpg"
// under downloadimagetype resolves to DownLoadImageType_jpg. The same key thus names a different
// option in each section.
TEST(OptionRegistryTest, NamesMatchIgnoringCaseAndSurroundingSpaces)
{
    struct TCase
    {
        const char16_t* section;
        const char16_t* key;
        TOption expected;
    };
    const TCase cases[] = {
        {u"RENAMEimage", u"imageFirstOrgin", TOption::ImageFirstOrgin},
        {u"SALENUMBER", u"SaleNumber ", TOption::SaleNumber},
        {u"RENAMEBABYTITLE", u" BabyTitlecharReplace", TOption::BabyTITLEcharReplace},
        {u" proxyoption ", u"PPASSW", TOption::PPassW},
        {u"DeleteImageType_wap", u"JPG", TOption::DeleteImageType_Wap_jpg},
        {u"downloadimagetype", u"jpg", TOption::DownLoadImageType_jpg},
    };
    for (const TCase& c : cases) {
        const auto section = FindSection(QStringView(c.section));
        ASSERT_TRUE(section) << QString::fromUtf16(c.section).toStdString();
        EXPECT_EQ(FindOption(*section, QStringView(c.key)), c.expected)
            << QString::fromUtf16(c.key).toStdString();
    }
    // An unknown section gives an empty optional. PServer belongs to ProxyOption, so looking it up
    // under UPDATEINFO finds nothing: lookups never cross sections.
    EXPECT_FALSE(FindSection(u"NoSuchSection"));
    EXPECT_FALSE(FindOption(TSection::UPDATEINFO, u"PServer"));
}

// Names are compared lower-cased, matching the case-insensitive lookup. Two names differing only
// in case would leave one of them unreachable. Each section must also list at least one option,
// and only options whose section field points back to it.
TEST(OptionRegistryTest, EveryNameIsUniqueWithinItsSection)
{
    std::set<QString> sections;
    for (const TSectionDef& section : AllSections()) {
        EXPECT_TRUE(sections.insert(section.Name().toString().toLower()).second)
            << section.Name().toString().toStdString();
        std::set<QString> keys;
        for (const TOptionDef& def : SectionOptions(section.id)) {
            EXPECT_EQ(def.section, section.id);
            EXPECT_TRUE(keys.insert(def.Key().toString().toLower()).second)
                << def.Key().toString().toStdString();
        }
        EXPECT_FALSE(keys.empty()) << section.Name().toString().toStdString();
    }
}

// Exactly these three options are secret, and each is Text. The file tests check that they stay
// out of the settings file and go to the secret store.
TEST(OptionRegistryTest, SecretsAreTheProxyPasswordCookieAndAppSecret)
{
    std::set<TOption> secrets;
    for (const TOptionDef& def : AllOptions()) {
        if (def.IsSecret()) {
            secrets.insert(def.id);
            EXPECT_EQ(def.type, TOptionType::Text);
        }
    }
    EXPECT_EQ(secrets,
              (std::set<TOption>{TOption::PPassW, TOption::LoginCookie, TOption::App_Secret}));
}

// Only numeric options with a bounded range are checked. Int and Real defaults are both compared
// as double against range.min and range.max.
TEST(OptionRegistryTest, DefaultsLieInsideTheirRanges)
{
    const TSettings defaults;
    for (const TOptionDef& def : AllOptions()) {
        if (!def.range.IsBounded() || !def.IsNumeric())
            continue;
        const double value =
            def.type == TOptionType::Int ? defaults.Int(def.id) : defaults.Real(def.id);
        EXPECT_GE(value, def.range.min) << def.Key().toString().toStdString();
        EXPECT_LE(value, def.range.max) << def.Key().toString().toStdString();
    }
}

// A refused SetFromText must report Refused, name the allowed values in its message and keep the
// old value, compared through FormatValue before and after. One settings object is reused across
// all cases, so a partly applied failure would also break the cases after it.
TEST(OptionRegistryTest, AllowedValuesAreNamedInErrors)
{
    TSettings settings;
    struct TCase
    {
        TOption option;
        const char16_t* text;
        const char16_t* message;
    };
    const TCase cases[] = {
        {TOption::DBThreadNum, u"21", u"an integer from 1 to 20"},
        {TOption::DBThreadNum, u"five", u"an integer from 1 to 20"},
        {TOption::UseProxy, u"3", u"an integer from 0 to 2"},
        {TOption::AutoDetectMul, u"maybe", u"1 or 0"},
        {TOption::PostalCost, u"-1", u"a number with up to four decimals from 0"},
        {TOption::UDapproveDate, u"someday", u"a date"},
        {TOption::UDKeyWord, u"two\nlines", u"one line"},
        {TOption::PPort, u"0", u"a whole number from 1 to 65535, or nothing"},
        {TOption::PPort, u"-1", u"a whole number from 1 to 65535, or nothing"},
        {TOption::PPort, u"65536", u"a whole number from 1 to 65535, or nothing"},
        {TOption::PPort, u"abc", u"a whole number from 1 to 65535, or nothing"},
    };
    for (const TCase& c : cases) {
        const QString before = settings.FormatValue(c.option);
        const TConfigStatus set = settings.SetFromText(c.option, QStringView(c.text));
        ASSERT_FALSE(set) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(set.ErrorKind(), TConfigError::Refused);
        EXPECT_TRUE(set.ErrorText().contains(QStringView(c.message)))
            << set.ErrorText().toStdString();
        EXPECT_EQ(settings.FormatValue(c.option), before);
    }
    // Accepted text is trimmed, so " 20 " gives 20. An empty port is accepted and "off" counts as
    // false. "1,5" takes the comma as the decimal mark; with four decimals 1.5 is 1.5 × 10000 =
    // 15000 units.
    EXPECT_TRUE(settings.SetFromText(TOption::DBThreadNum, u" 20 "));
    EXPECT_TRUE(settings.SetFromText(TOption::PPort, u" 8080 "));
    // The port is read back through Text, trimmed, although its input is checked as a whole
    // number.
    EXPECT_EQ(settings.Text(TOption::PPort), u"8080"_s);
    EXPECT_TRUE(settings.SetFromText(TOption::PPort, u""));
    EXPECT_EQ(settings.Int(TOption::DBThreadNum), 20);
    EXPECT_TRUE(settings.SetFromText(TOption::AutoDetectMul, u"off"));
    EXPECT_FALSE(settings.Bool(TOption::AutoDetectMul));
    EXPECT_TRUE(settings.SetFromText(TOption::NormalPrice, u"1,5"));
    EXPECT_EQ(settings.Money(TOption::NormalPrice), TMoney::FromUnits(15000));
}

// Refusal text for a secret option leaves out the refused value, checked here by the value's first
// part.
TEST(OptionRegistryTest, SecretValuesStayOutOfErrors)
{
    TSettings settings;
    const TConfigStatus set = settings.SetFromText(TOption::PPassW, u"sec\nret");
    ASSERT_FALSE(set);
    EXPECT_FALSE(set.ErrorText().contains(u"sec"));
}

} // namespace
