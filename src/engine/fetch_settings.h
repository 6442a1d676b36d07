#pragma once

#include <functional>

#include "engine/page_fetcher.h"

namespace shopharvest {

class TSettings;

// Names a PEM file of a certificate authority trusted besides the system's own, as the
// setting ProxyOption/CaFile does.
inline constexpr char kCaFileVariable[] = "SHOPHARVEST_CA_FILE";

// The client settings of the page fetcher from the program's settings: time-outs, proxy,
// extra certificate authorities and login cookie. loginCookieWanted tells, at every request,
// whether the current address kind is one that needs the login.
TFetchSettings FetchSettingsFrom(const TSettings& settings,
                                 std::function<bool()> loginCookieWanted = {});

// Why a job cannot start on these proxy settings (a chosen proxy without its server or port),
// empty when it can: a job never goes straight to the marketplace when a proxy was asked for.
QString ProxySettingsProblem(const TSettings& settings);

} // namespace shopharvest
