#pragma once

#include <QString>
#include <QStringList>

#include "support/result.h"

namespace shopharvest {

class TSettings;

// The proxy window's values (section ProxyOption) as its controls hold them, their check and
// the settings a job and the connection test use from them. Nothing here knows a widget.
struct TProxyForm
{
    int useProxy = 0; // UseProxy: the index of Choices()
    QString server;   // PServer
    QString port;     // PPort, as typed (digits only)
    QString user;     // PUser
    QString password; // PPassW: a secret, never logged

    static TProxyForm Load(const TSettings& settings);
    // "不使用代理服务器", "使用IE代理服务器" (the system's proxy of the environment),
    // "使用自定义代理服务器".
    static QStringList Choices();
    // The pattern the port edit accepts: digits only.
    static QString PortPattern();
    // The server, port, user and password edits are for the third choice only.
    bool ServerEditable() const { return useProxy == 2; }
    // Every edit trimmed; a port outside 1..65535 is refused with the allowed values named and
    // the settings stay as they were.
    TStatus Save(TSettings& settings) const;
};

} // namespace shopharvest
