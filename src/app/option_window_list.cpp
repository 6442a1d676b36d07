#include "app/option_window_list.h"

#include "app/option_window.h"
#include "app/template_windows.h"

namespace shopharvest {

void AddOptionWindows(TOptionWindows& windows)
{
    (void)windows;
    AddTemplateWindows(windows);
}

} // namespace shopharvest
