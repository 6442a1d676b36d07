/*
 * Moves the proxy window's five values between a settings snapshot and the form: Load copies them
 * out, and Save trims and checks them on a copy that replaces the caller's settings only after
 * every value was accepted.
 */
#include "engine/proxy_form.h"

#include "config/settings.h"

using namespace Qt::StringLiterals;

namespace shopharvest {

TProxyForm TProxyForm::Load(const TSettings& settings)
{
    TProxyForm form;
    form.useProxy = settings.Int(TOption::UseProxy);
    form.server = settings.Text(TOption::PServer);
    form.port = settings.Text(TOption::PPort);
    form.user = settings.Text(TOption::PUser);
    form.password = settings.Text(TOption::PPassW);
    return form;
}

QStringList TProxyForm::Choices()
{
    return {u"不使用代理服务器"_s, u"使用IE代理服务器"_s, u"使用自定义代理服务器"_s};
}

QString TProxyForm::PortPattern()
{
    return u"[0-9]{0,5}"_s;
}

TStatus TProxyForm::Save(TSettings& settings) const
{
    TSettings edited = settings;
    // An index outside 0..2 is stored as 0.
    edited.SetInt(TOption::UseProxy, useProxy >= 0 && useProxy < 3 ? useProxy : 0);
    edited.SetText(TOption::PServer, server.trimmed());
    const QString trimmedPort = port.trimmed();
    // An empty port is stored as empty text; any other goes through the option's own text parsing,
    // and a refusal returns with the field's label in front.
    if (trimmedPort.isEmpty())
        edited.SetText(TOption::PPort, trimmedPort);
    else if (const TConfigStatus set = edited.SetFromText(TOption::PPort, trimmedPort); !set)
        return Fail(u"端  口："_s + set.ErrorText());
    edited.SetText(TOption::PUser, user.trimmed());
    edited.SetText(TOption::PPassW, password.trimmed());
    settings = edited;
    return {};
}

} // namespace shopharvest
