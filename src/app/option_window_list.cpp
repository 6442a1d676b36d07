#include "app/option_window_list.h"

#include "app/option_window.h"
#include "app/rule_windows.h"

namespace shopharvest {

void AddOptionWindows(TOptionWindows& windows)
{
    AddRuleWindows(windows);
}

} // namespace shopharvest
