#pragma once

namespace shopharvest {

class TSettings;

// The seller-tool layout of the save file (setting SaveDataType). The value is the number
// the settings file stores.
enum class TDataFormat
{
    SellerAssistant = 0,   // the seller assistant's "version 1.00" layout
    SellerAssistantV4 = 1, // the seller assistant's older layout
    Paipai = 2,
    Alibaba = 3,
};

// The chosen layout; a stored number out of range means the first.
TDataFormat DataFormatFrom(const TSettings& settings);

} // namespace shopharvest
