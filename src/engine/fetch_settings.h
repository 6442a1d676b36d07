#pragma once

#include <functional>

#include "engine/page_fetcher.h"

namespace shopharvest {

class TSettings;

// The client settings of the page fetcher from the program's settings: time-outs, proxy and
// login cookie. loginCookieWanted tells, at every request, whether the current address kind
// is one that needs the login.
TFetchSettings FetchSettingsFrom(const TSettings& settings,
                                 std::function<bool()> loginCookieWanted = {});

} // namespace shopharvest
