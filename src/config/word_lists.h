#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

#include "config/config_result.h"
#include "config/option_registry.h"
#include "support/text_list.h"

namespace shopharvest {

// The word lists of the "settings" folder: the file is the name plus ".txt"; a list is loaded
// and saved with its section, or on its own (address history, nick and sale-type lists).
#define SHOPHARVEST_WORD_LISTS(X)                                                                  \
    X(AddressList, std::nullopt)                                                                   \
    X(ImageFilterList, TSection::DownLoadImageRange)                                               \
    X(ImageFilterList_Wap, TSection::DownLoadImageRange_Wap)                                       \
    X(ImageDeleteList, TSection::DeleteImageRange)                                                 \
    X(ImageDeleteList_Wap, TSection::DeleteImageRange_Wap)                                         \
    X(PriceFilterList, TSection::PRICE)                                                            \
    X(SalePriceFilterList, TSection::SALEPRICE)                                                    \
    X(NumberFilterList, TSection::NUMBER)                                                          \
    X(SaleNumberFilterList, TSection::SALENUMBER)                                                  \
    X(DeleteAlias, std::nullopt)                                                                   \
    X(DeleteSaleType, std::nullopt)                                                                \
    X(DownNick, std::nullopt)                                                                      \
    X(NotDownNick, std::nullopt)                                                                   \
    X(NotDownTitle, TSection::NotDownTitle)                                                        \
    X(Imagechar1List, TSection::RENAMEIMAGE)                                                       \
    X(Imagechar2List, TSection::RENAMEIMAGE)                                                       \
    X(Imagechar1List_Wap, TSection::RENAMEIMAGE_Wap)                                               \
    X(Imagechar2List_Wap, TSection::RENAMEIMAGE_Wap)                                               \
    X(Tbichar1List, TSection::RENAMETBI)                                                           \
    X(Tbichar2List, TSection::RENAMETBI)                                                           \
    X(Tbichar3List, TSection::RENAMETBI)                                                           \
    X(Tbichar4List, TSection::RENAMETBI)                                                           \
    X(Titlechar1List, TSection::RENAMETITLE)                                                       \
    X(Titlechar2List, TSection::RENAMETITLE)                                                       \
    X(Titlechar1List_Wap, TSection::RENAMETITLE_Wap)                                               \
    X(Titlechar2List_Wap, TSection::RENAMETITLE_Wap)                                               \
    X(BabyTITLEchar1List, TSection::RENAMEBABYTITLE)                                               \
    X(BabyTITLEchar2List, TSection::RENAMEBABYTITLE)

// The lists of one description-editing template, in the template's own folder.
#define SHOPHARVEST_TEMPLATE_LISTS(X)                                                              \
    X(PT1ReplaceList)                                                                              \
    X(PT2ReplaceList)                                                                              \
    X(TZ1ReplaceList)                                                                              \
    X(TZ2ReplaceList)                                                                              \
    X(TZ3ReplaceList)                                                                              \
    X(DelContent1List)                                                                             \
    X(DelContent2List)                                                                             \
    X(AddContent1List)                                                                             \
    X(AddContent2List)                                                                             \
    X(NewContentList)                                                                              \
    X(ZZ1ReplaceList)                                                                              \
    X(ZZ2ReplaceList)

enum class TWordList : std::uint8_t
{
#define SHOPHARVEST_ENUM(name, section) name,
    SHOPHARVEST_WORD_LISTS(SHOPHARVEST_ENUM)
#undef SHOPHARVEST_ENUM
        Count
};

enum class TTemplateList : std::uint8_t
{
#define SHOPHARVEST_ENUM(name) name,
    SHOPHARVEST_TEMPLATE_LISTS(SHOPHARVEST_ENUM)
#undef SHOPHARVEST_ENUM
        Count
};

inline constexpr int kWordListCount = static_cast<int>(TWordList::Count);
inline constexpr int kTemplateListCount = static_cast<int>(TTemplateList::Count);

struct TWordListDef
{
    TWordList id;
    const char16_t* fileName;
    std::optional<TSection> section; // none: loaded and saved on its own

    QString FileName() const { return QString::fromUtf16(fileName); }
};

std::span<const TWordListDef> AllWordLists();
const TWordListDef& WordListDef(TWordList list);
QString TemplateListFileName(TTemplateList list);
// The lists kept with a section, in table order.
std::vector<TWordList> SectionWordLists(TSection section);

// The lines of the file, empty lines and surrounding spaces kept; a line break ending the
// last line does not add an empty line. A missing file gives an empty list and success; a
// file that cannot be read fails with the reason. Text: a byte-order mark or valid UTF-8 as
// UTF-8, else GB18030.
TResult<QStringList, TConfigError> LoadWordList(const QString& path);
// Writes the lines each followed by CR LF as UTF-8, whole or not at all, when the file exists
// or the list is not empty; otherwise does nothing (an empty list creates no file).
TConfigStatus SaveWordList(const QString& path, const QStringList& list);

// The find/replace pair lists and the options that govern each.
enum class TPairList : std::uint8_t
{
    DescImageName,         // Imagechar1List / Imagechar2List
    DescImageNameWireless, // Imagechar1List_Wap / Imagechar2List_Wap
    MainImageName,         // Tbichar1List / Tbichar2List
    SaleImageName,         // Tbichar3List / Tbichar4List
    FolderTitle,           // Titlechar1List / Titlechar2List
    FolderTitleWireless,   // Titlechar1List_Wap / Titlechar2List_Wap
    ItemTitle,             // BabyTITLEchar1List / BabyTITLEchar2List
    Count
};

struct TPairListDef
{
    TPairList id;
    TWordList findList;
    TWordList replaceList;
    TOption enabled;      // the switch that turns the replacement on
    TOption ignoreCase;   // _DXX
    TOption ignoreWidth;  // _QBJ
    TOption ignoreSpaces; // _KG
};

const TPairListDef& PairListDef(TPairList list);

struct TReplacePair
{
    QString find;
    QString replacement;
};

// Line i of find pairs with line i of replace; a find line without a replace line pairs with
// empty text (the found text is deleted); empty find lines are skipped.
std::vector<TReplacePair> MakeReplacePairs(const QStringList& find, const QStringList& replace);

} // namespace shopharvest
