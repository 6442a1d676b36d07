#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "world_model.h"

namespace shopharvest::market::world {

// An open-platform App key pair the world's gateway knows, and the error it answers every call
// of that pair with (0: it answers the item).
struct TWorldAppKey
{
    const char* key;
    const char* secret;
    int error;
};

// The good pair first, then spare good pairs, then a pair whose calls are limited (error 7,
// worth moving to the next pair) and one whose calls stop the item (error 530). Any other
// key is unknown to the gateway (29); a call without a key gets 28; a wrong signature 25; a
// time stamp more than ten minutes from China time 43.
inline constexpr TWorldAppKey kWorldAppKeys[] = {
    {"12345678", "S3cr3t", 0},
    {"22222222", "spare-secret-2", 0},
    {"33333333", "spare-secret-3", 0},
    {"70000007", "limited-secret-7", 7},
    {"53000530", "stopping-secret-530", 530},
};

// The upper-case hexadecimal MD5 digest of the bytes.
std::string Md5Hex(const std::string& bytes);

// A category's property file as the marketplace's property tools write it (UTF-8).
std::string PropertyFileText(long long categoryId);
// A category's sale-property file: the publish page's sale-property blocks and colour data.
std::string SalePropertyFileText(long long categoryId);

// The attribute list of an item page (Taobao: "attributes-list", Tmall: "J_AttrUL").
std::string AttributeList(const TItemPage& page);
// The name a sale value shows on the item page: its alias where the seller gave one.
std::string ShownSaleName(const TItemPage& page, size_t saleIndex);

// Whether the category's sale-property file lists the colour values; where it lists none the
// seller types the colours (the file still carries the marketplace's colour data).
bool ColourListsValues(long long categoryId);

// The text cut to at most maxBytes bytes of its GBK form (a Chinese character counts two),
// never inside a character; UTF-8 in and out.
std::string CutToGbkBytes(const std::string& text, size_t maxBytes);

// What a correct reader makes of an item's properties, by where they came from. The sale
// values end as the category's sale-property file accepts them: a value the seller typed
// becomes a user-defined value (pid:-1001, -1002, ... in every column that names it) where
// the file lists no values of its property, and leaves every column where it does; an alias
// of a property whose file entry takes none becomes a value note.
struct TExpectedProperties
{
    std::string fileCateProps; // from the page and the category's property file
    std::string fileInputPids;
    std::string fileInputValues;
    std::string filePropAlias;    // the aliases the page shows (pid:vid:alias) that remain
    std::string fileCustomValues; // input_custom_cpv
    std::string fileMemo;         // cpv_memo
    std::string fileSkuProps;
    std::string apiCateProps; // from the open platform's answer
    std::string apiInputPids;
    std::string apiInputValues;
    std::string apiAnswerAlias; // the property_alias the gateway answers
    std::string apiPropAlias;   // the propAlias column the answer gives
    std::string apiMemo;
    std::string apiSkuProps; // the SKU entries with their merchant codes
    std::string outerId;     // the item's merchant code
};
TExpectedProperties ExpectedProperties(const TItemPage& page);

// The gateway's answer (UTF-8 XML) to a form posted to /router/rest. item finds an item of
// the world by its id (nullptr: none).
std::string GatewayAnswer(const std::string& form,
                          const std::function<const TItemPage*(const std::string&)>& item,
                          std::time_t now);

} // namespace shopharvest::market::world
