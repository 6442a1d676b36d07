/*
 * Expands the host tokens used in addresses and patterns into their fixed values from one constant
 * table, indexed by the host's enum value. Pattern expansion differs only in putting a backslash
 * before each "." of a value, so the value matches literally in a regular expression.
 */
#include "support/host_tokens.h"

#include <algorithm>
#include <array>

namespace shopharvest {

namespace {

// One row of the table: the host, its token and the value it expands to.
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

// Indexes by the enum's numeric value, so the rows of kHosts must stay in the enum's declared
// order.
const THostEntry& Entry(THost host)
{
    return kHosts[size_t(host)];
}

// One pass over the text: workers expand the tokens of many patterns per item.
QString Expand(QStringView text, bool inPattern)
{
    qsizetype open = text.indexOf(u'⟨');
    if (open < 0)
        return text.toString();
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    while (open >= 0) {
        const QStringView rest = text.sliced(open);
        const auto entry = std::find_if(kHosts.begin(), kHosts.end(), [rest](const THostEntry& e) {
            return rest.startsWith(QStringView(e.token));
        });
        // A "⟨" that begins no known token is not copied yet: copied stays put, and the character
        // goes out unchanged with the next slice.
        if (entry == kHosts.end()) {
            open = text.indexOf(u'⟨', open + 1);
            continue;
        }
        out.append(text.sliced(copied, open - copied));
        for (const QChar c : QStringView(entry->value)) {
            // Only in pattern mode: "a.b" becomes "a\.b".
            if (inPattern && c == u'.')
                out.append(u'\\');
            out.append(c);
        }
        copied = open + QStringView(entry->token).size();
        open = text.indexOf(u'⟨', copied);
    }
    out.append(text.sliced(copied));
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
