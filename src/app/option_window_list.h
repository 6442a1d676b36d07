#pragma once

#include <QStringView>

namespace shopharvest {

class TOptionWindows;

// The name of the address-list window, opened from the address box's menu.
inline constexpr QStringView kAddressListWindow = u"AddrMgrBMI";

// Registers every option window of the program under its name.
void AddOptionWindows(TOptionWindows& windows);

} // namespace shopharvest
