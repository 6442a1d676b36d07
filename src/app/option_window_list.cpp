#include "app/option_window_list.h"

#include "app/aux_windows.h"
#include "app/option_window.h"

namespace shopharvest {

void AddOptionWindows(TOptionWindows& windows)
{
    AddAuxWindows(windows);
}

} // namespace shopharvest
