#include "engine/fetch_settings.h"

#include "config/settings.h"

namespace shopharvest {

TFetchSettings FetchSettingsFrom(const TSettings& settings, std::function<bool()> loginCookieWanted)
{
    TFetchSettings fetch;
    fetch.pageTimeout = std::chrono::seconds(settings.Int(TOption::PageTimeout));
    fetch.fileTimeout = std::chrono::seconds(settings.Int(TOption::ImageTimeout));
    fetch.proxy.useProxy = settings.Int(TOption::UseProxy);
    fetch.proxy.server = settings.Text(TOption::PServer).trimmed();
    fetch.proxy.port = settings.Text(TOption::PPort).trimmed().toInt();
    fetch.proxy.user = settings.Text(TOption::PUser);
    fetch.proxy.password = settings.Text(TOption::PPassW);
    fetch.loginCookie = settings.Text(TOption::LoginCookie);
    fetch.loginCookieWanted = std::move(loginCookieWanted);
    return fetch;
}

} // namespace shopharvest
