#include "support/host_tokens.h"

#include <array>

namespace shopharvest {

namespace {

struct THostEntry
{
    THost host;
    const char16_t* token;
    QString value;
};

// The real deployment values.
std::array<THostEntry, 10>& Hosts()
{
    static std::array<THostEntry, 10> hosts{{
        {THost::Market, u"⟨market⟩", QStringLiteral("taobao")},
        {THost::Mall, u"⟨mall⟩", QStringLiteral("tmall")},
        {THost::Pharmacy, u"⟨pharmacy⟩", QStringLiteral("95095")},
        {THost::Cdn, u"⟨cdn⟩", QStringLiteral("alicdn")},
        {THost::CdnOld, u"⟨cdn-old⟩", QStringLiteral("taobaocdn")},
        {THost::CdnStatic, u"⟨cdn-static⟩", QStringLiteral("tbcdn")},
        {THost::CdnImg, u"⟨cdn-img⟩", QStringLiteral("aliimg")},
        {THost::B2b, u"⟨b2b⟩", QStringLiteral("alibaba")},
        {THost::Messenger, u"⟨messenger⟩", QStringLiteral("alisoft")},
        {THost::PartnerSearch, u"⟨partner-search⟩", QStringLiteral("etao")},
    }};
    return hosts;
}

THostEntry& Entry(THost host)
{
    return Hosts()[size_t(host)];
}

QString Expand(QStringView text, bool inPattern)
{
    QString out = text.toString();
    if (!out.contains(u'⟨'))
        return out;
    for (const THostEntry& entry : Hosts()) {
        QString value = entry.value;
        if (inPattern)
            value.replace(u'.', QStringLiteral("\\."));
        out.replace(QString::fromUtf16(entry.token), value);
    }
    return out;
}

} // namespace

QString HostToken(THost host)
{
    return QString::fromUtf16(Entry(host).token);
}

QString HostValue(THost host)
{
    return Entry(host).value;
}

void SetHostValue(THost host, const QString& value)
{
    Entry(host).value = value;
}

QString ExpandHosts(QStringView text)
{
    return Expand(text, false);
}

QString ExpandHostsInPattern(QStringView pattern)
{
    return Expand(pattern, true);
}

} // namespace shopharvest
