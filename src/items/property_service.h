#pragma once

#include <memory>

#include <QString>

#include "items/open_platform.h"
#include "items/property_files.h"

namespace shopharvest {

class TItemContext;
class TKeyPool;

// How a run uses the open platform, as the item start decided it.
struct TOpenPlatformUse
{
    bool use = false; // the interface serves this run's item properties
    // The options' pair (id 0). Empty when its test failed and the spare pairs serve instead.
    TAppKey mainKey;
    QString gateway;
};

// What the property steps of one item run share: the run's property files and sale-property
// files (downloaded once per category, cached), the open platform's gateway and pairs, and
// the rotation of the spare pairs of the key pool (prepared by the item start). Made by the
// item run on the main thread before the workers start; every item worker uses it, each
// part guarding itself.
class TItemPropertyService final
{
public:
    // pool may be null: no spare pairs.
    TItemPropertyService(TPropertyFileOptions propertyFiles, TPropertyFileOptions saleFiles,
                         TOpenPlatformUse api, TKeyPool* pool);
    TItemPropertyService(const TItemPropertyService&) = delete;
    TItemPropertyService& operator=(const TItemPropertyService&) = delete;

    TPropertyFiles& PropertyFiles() { return m_propertyFiles; }
    TSalePropertyFiles& SaleFiles() { return m_saleFiles; }
    const TOpenPlatformUse& Api() const { return m_api; }
    // Null without a key pool.
    TApiKeyRotation* Rotation() { return m_rotation.get(); }

private:
    TPropertyFiles m_propertyFiles;
    TSalePropertyFiles m_saleFiles;
    TOpenPlatformUse m_api;
    std::unique_ptr<TApiKeyRotation> m_rotation;
};

// One item worker's open-platform state for its run: the pair it calls with and whether the
// interface still serves it (cleared for the rest of the run once every pair failed).
struct TApiWorkerState
{
    TAppKey key;
    bool available = false;
};

// The property step of the item download: the item's properties from the open platform when
// the run uses it and the worker's pair still works, else from the page's attribute lines and
// the category's property file, then the sale values the page shows (cateProps, inputPids,
// inputValues, aliases, where they came from). Without a property service it does nothing.
// False ends the attempt with its message.
bool UpdateItemProperties(TItemContext& item);

// The sale-property-file step: the category's sale-property file (the run's copy or a
// download) gives the sale properties the category accepts, and the aliases and custom
// values are checked against it unless the open platform answered the item. Without a
// property service it does nothing.
bool ReadSalePropertyFile(TItemContext& item);

} // namespace shopharvest
