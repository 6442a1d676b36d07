#include "support/host_tokens.h"

#include <array>

namespace shopharvest {

namespace {

struct THostEntry
{
    THost host;
    const char16_t* token;
    const char16_t* value;
};

// The real deployment values, constant for the program's life: workers on any thread expand
// addresses with them and never see one change.
constexpr std::array<THostEntry, 10> kHosts{{
    {THost::Market, u"⟨market⟩", u"taobao"},
    {THost::Mall, u"⟨mall⟩", u"tmall"},
    {THost::Pharmacy, u"⟨pharmacy⟩", u"95095"},
    {THost::Cdn, u"⟨cdn⟩", u"alicdn"},
    {THost::CdnOld, u"⟨cdn-old⟩", u"taobaocdn"},
    {THost::CdnStatic, u"⟨cdn-static⟩", u"tbcdn"},
    {THost::CdnImg, u"⟨cdn-img⟩", u"aliimg"},
    {THost::B2b, u"⟨b2b⟩", u"alibaba"},
    {THost::Messenger, u"⟨messenger⟩", u"alisoft"},
    {THost::PartnerSearch, u"⟨partner-search⟩", u"etao"},
}};

const THostEntry& Entry(THost host)
{
    return kHosts[size_t(host)];
}

QString Expand(QStringView text, bool inPattern)
{
    QString out = text.toString();
    if (!out.contains(u'⟨'))
        return out;
    for (const THostEntry& entry : kHosts) {
        QString value = QString::fromUtf16(entry.value);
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
    return QString::fromUtf16(Entry(host).value);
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
