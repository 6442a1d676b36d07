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

// What a correct reader makes of an item's properties, by where they came from.
struct TExpectedProperties
{
    std::string fileCateProps; // from the page and the category's property file
    std::string fileInputPids;
    std::string fileInputValues;
    std::string apiCateProps; // from the open platform's answer
    std::string apiInputPids;
    std::string apiInputValues;
    std::string apiPropAlias;
    std::string apiSkuProps; // the SKU entries with their merchant codes
    std::string outerId;     // the item's merchant code
    std::string propAlias;   // the aliases the page shows (pid:vid:alias;)
};
TExpectedProperties ExpectedProperties(const TItemPage& page);

// The gateway's answer (UTF-8 XML) to a form posted to /router/rest. item finds an item of
// the world by its id (nullptr: none).
std::string GatewayAnswer(const std::string& form,
                          const std::function<const TItemPage*(const std::string&)>& item,
                          std::time_t now);

} // namespace shopharvest::market::world
