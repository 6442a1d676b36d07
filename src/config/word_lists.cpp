/*
 * Builds the fixed tables behind the word-list, template-list and find/replace pair lookups, and
 * reads and writes list files line by line. The word and template tables expand from the same
 * header macros as their enums, so row i holds enum value i and each lookup indexes by the enum
 * value directly. LoadWordList treats a missing file as an empty list, and SaveWordList replaces a
 * file whole through WriteFileAtomically.
 */
#include "config/word_lists.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

#include "config/ini_file.h"
#include "config/legacy_text.h"

namespace shopharvest {

namespace {

// Each row's file name is the list name with ".txt" pasted on as a UTF-16 literal; for example,
// AddressList gives AddressList.txt.
constexpr TWordListDef kWordLists[] = {
#define SHOPHARVEST_ROW(name, section) {TWordList::name, u"" #name ".txt", section},
    SHOPHARVEST_WORD_LISTS(SHOPHARVEST_ROW)
#undef SHOPHARVEST_ROW
};
static_assert(std::size(kWordLists) == kWordListCount);

constexpr const char16_t* kTemplateFiles[] = {
#define SHOPHARVEST_ROW(name) u"" #name ".txt",
    SHOPHARVEST_TEMPLATE_LISTS(SHOPHARVEST_ROW)
#undef SHOPHARVEST_ROW
};
static_assert(std::size(kTemplateFiles) == kTemplateListCount);

// Written out by hand rather than from a macro, so PairListDef's index lookup depends on these
// rows staying in TPairList order; the assert below checks only the count.
constexpr TPairListDef kPairLists[] = {
    {TPairList::DescImageName, TWordList::Imagechar1List, TWordList::Imagechar2List,
     TOption::ImagecharReplace, TOption::Imagechar_DXX, TOption::Imagechar_QBJ,
     TOption::Imagechar_KG},
    {TPairList::DescImageNameWireless, TWordList::Imagechar1List_Wap, TWordList::Imagechar2List_Wap,
     TOption::ImagecharReplace_Wap, TOption::Imagechar_Wap_DXX, TOption::Imagechar_Wap_QBJ,
     TOption::Imagechar_Wap_KG},
    {TPairList::MainImageName, TWordList::Tbichar1List, TWordList::Tbichar2List,
     TOption::TbicharReplace1, TOption::tbichar1_DXX, TOption::tbichar1_QBJ, TOption::tbichar1_KG},
    {TPairList::SaleImageName, TWordList::Tbichar3List, TWordList::Tbichar4List,
     TOption::TbicharReplace2, TOption::tbichar2_DXX, TOption::tbichar2_QBJ, TOption::tbichar2_KG},
    {TPairList::FolderTitle, TWordList::Titlechar1List, TWordList::Titlechar2List,
     TOption::TitlecharReplace, TOption::Titlechar_DXX, TOption::Titlechar_QBJ,
     TOption::Titlechar_KG},
    {TPairList::FolderTitleWireless, TWordList::Titlechar1List_Wap, TWordList::Titlechar2List_Wap,
     TOption::TitlecharReplace_Wap, TOption::Titlechar_Wap_DXX, TOption::Titlechar_Wap_QBJ,
     TOption::Titlechar_Wap_KG},
    {TPairList::ItemTitle, TWordList::BabyTITLEchar1List, TWordList::BabyTITLEchar2List,
     TOption::BabyTITLEcharReplace, TOption::BabyTitlechar_DXX, TOption::BabyTitlechar_QBJ,
     TOption::BabyTitlechar_KG},
};
static_assert(std::size(kPairLists) == static_cast<std::size_t>(TPairList::Count));

} // namespace

std::span<const TWordListDef> AllWordLists()
{
    return kWordLists;
}

const TWordListDef& WordListDef(TWordList list)
{
    return kWordLists[static_cast<std::size_t>(list)];
}

QString TemplateListFileName(TTemplateList list)
{
    return QString::fromUtf16(kTemplateFiles[static_cast<std::size_t>(list)]);
}

// Scans the whole table, so the result keeps table order; lists with no section never match, and a
// section without lists gives an empty vector.
std::vector<TWordList> SectionWordLists(TSection section)
{
    std::vector<TWordList> lists;
    for (const TWordListDef& def : kWordLists) {
        if (def.section == section)
            lists.push_back(def.id);
    }
    return lists;
}

const TPairListDef& PairListDef(TPairList list)
{
    return kPairLists[static_cast<std::size_t>(list)];
}

TResult<QStringList, TConfigError> LoadWordList(const QString& path)
{
    const TResult<std::optional<QByteArray>, TConfigError> bytes =
        ReadWholeFile(path, u"the word list ");
    // A missing file arrives as an empty optional rather than an error and decodes to empty text,
    // giving an empty list.
    if (!bytes)
        return bytes.Error();
    QStringList list;
    const QString text = DecodeSettingsText(bytes.Value().value_or(QByteArray()));
    // CR, LF or CR LF each end a line. Trace of "a\r\nb\n": "a" ends at the CR, which together
    // with the LF counts as one break. "b" ends at the LF, start then equals the size and the loop
    // stops, so no empty last line is added.
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        list << text.mid(start, end - start);
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return list;
}

TConfigStatus SaveWordList(const QString& path, const QStringList& list)
{
    // An existing file with an empty list is still rewritten as zero bytes, so its old lines do
    // not survive.
    if (list.isEmpty() && !QFileInfo::exists(path))
        return {};
    QString text;
    // Every line, the last included, ends in CR LF, which LoadWordList reads back without an extra
    // empty line.
    for (const QString& line : list)
        text += line + u"\r\n";
    if (TConfigStatus written = WriteFileAtomically(path, text.toUtf8(), false); !written) {
        return Fail(written.ErrorKind(),
                    QStringLiteral("cannot write the word list: %1").arg(written.ErrorText()));
    }
    return {};
}

std::vector<TReplacePair> MakeReplacePairs(const QStringList& find, const QStringList& replace)
{
    std::vector<TReplacePair> pairs;
    // Lines are paired by index before skipping, so an empty find line also drops its replace
    // line; for example, find {x, "", z} with replace {1, 2} gives (x, 1) and (z, empty).
    for (qsizetype i = 0; i < find.size(); ++i) {
        if (find[i].isEmpty())
            continue;
        pairs.push_back({find[i], i < replace.size() ? replace[i] : QString()});
    }
    return pairs;
}

} // namespace shopharvest
