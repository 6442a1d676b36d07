/*
 * Builds fetch client settings from the stored options and checks the proxy choice before a job
 * starts. FetchSettingsFrom reads the time-outs as seconds, the proxy mode, server, port and
 * credentials, and the login cookie. It also gathers the certificate authority files from the
 * option and the environment variable without duplicates. ProxySettingsProblem returns a message
 * only when mode 2 lacks a server or a positive port.
 */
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
    // toInt returns 0 for text that is not a number, so "80a" gives port 0.
    fetch.proxy.port = settings.Text(TOption::PPort).trimmed().toInt();
    fetch.proxy.user = settings.Text(TOption::PUser);
    fetch.proxy.password = settings.Text(TOption::PPassW);
    fetch.loginCookie = settings.Text(TOption::LoginCookie);
    fetch.loginCookieWanted = std::move(loginCookieWanted);
    // Both are used when both are set: the setting for the user's own proxy, the variable for
    // a run a script starts.
    for (const QString& file :
         {settings.Text(TOption::CaFile).trimmed(), qEnvironmentVariable(kCaFileVariable)}) {
        // Blank entries are skipped, and a file named by both sources is added only once.
        if (!file.isEmpty() && !fetch.caFiles.contains(file))
            fetch.caFiles.append(file);
    }
    return fetch;
}

QString ProxySettingsProblem(const TSettings& settings)
{
    // Only mode 2, the user's own proxy, needs a server and a port; every other mode passes.
    if (settings.Int(TOption::UseProxy) != 2)
        return {};
    // A server of only spaces, or a port of "0" or "abc", makes the settings refuse.
    if (settings.Text(TOption::PServer).trimmed().isEmpty() ||
        settings.Text(TOption::PPort).trimmed().toInt() <= 0) {
        return QStringLiteral("已选择使用自定义代理服务器，但没有填写代理服务器的地址或端口，"
                              "请在“代理设置”里面填写后再下载！");
    }
    return {};
}

} // namespace shopharvest
