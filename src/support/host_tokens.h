#pragma once

#include <QString>
#include <QStringView>

namespace shopharvest {

// The domain labels of the marketplace's hosts. Every address and pattern of the program is
// written with the tokens (u"http://item.⟨market⟩.com/item.htm") and expanded here, so a
// host lives in one place.
enum class THost
{
    Market,       // ⟨market⟩ the Taobao marketplace
    Mall,         // ⟨mall⟩ the Tmall marketplace
    Pharmacy,     // ⟨pharmacy⟩ the pharmacy site
    Cdn,          // ⟨cdn⟩ the current image CDN
    CdnOld,       // ⟨cdn-old⟩ the older image CDN
    CdnStatic,    // ⟨cdn-static⟩ the static-file CDN
    CdnImg,       // ⟨cdn-img⟩ a further image host of the group
    B2b,          // ⟨b2b⟩ the group's wholesale site
    Messenger,    // ⟨messenger⟩ the messenger's status service
    PartnerSearch // ⟨partner-search⟩ an outside shopping-search site
};

// The token as written in addresses and patterns, for example "⟨market⟩".
QString HostToken(THost host);
// The host's deployment value ("taobao"); fixed for the program's life, so any thread may
// expand.
QString HostValue(THost host);

// Text with every host token replaced by its value.
QString ExpandHosts(QStringView text);
// The same for a pattern: the dots of each value are escaped.
QString ExpandHostsInPattern(QStringView pattern);

} // namespace shopharvest
