#include "app/option_window_list.h"

#include "app/option_window.h"

namespace shopharvest {

void AddOptionWindows(TOptionWindows& windows)
{
    (void)windows;
}

} // namespace shopharvest
