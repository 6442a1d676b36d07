/*
 * Registers every option window by passing one registry through each group's Add function in turn.
 */
#include "app/option_window_list.h"

#include "app/aux_windows.h"
#include "app/desc_windows.h"
#include "app/image_windows.h"
#include "app/option_window.h"
#include "app/rule_windows.h"
#include "app/template_windows.h"

namespace shopharvest {

// A later group reusing a name replaces the earlier factory.
void AddOptionWindows(TOptionWindows& windows)
{
    AddImageWindows(windows);
    AddDescWindows(windows);
    AddRuleWindows(windows);
    AddTemplateWindows(windows);
    AddAuxWindows(windows);
}

} // namespace shopharvest
