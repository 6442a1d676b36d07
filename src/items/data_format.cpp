/*
 * Turns the stored SaveDataType number into a layout; any number below 0 or above Alibaba's 3
 * falls back to SellerAssistant.
 */
#include "items/data_format.h"

#include "config/settings.h"

namespace shopharvest {

TDataFormat DataFormatFrom(const TSettings& settings)
{
    const int stored = settings.Int(TOption::SaveDataType);
    if (stored < 0 || stored > static_cast<int>(TDataFormat::Alibaba))
        return TDataFormat::SellerAssistant;
    return static_cast<TDataFormat>(stored);
}

} // namespace shopharvest
