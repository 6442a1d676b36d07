#pragma once

#include <QString>
#include <QStringView>

namespace shopharvest {

// An address a page names, made whole against the address the page came from, as a browser
// does: "//host/p" takes the page's scheme, "/p" its scheme and host, "p", "?q" and "#f" its
// folder, address and query; "." and ".." segments are resolved. An address with a scheme of
// its own ("https://...", "http://...", "javascript:...") stays as it is. Without a page
// address (or one without a host) "//host/p" is taken as "http:" and anything else stays.
// Nothing else of the address is touched: no case, no percent escapes.
QString ResolvePageAddress(QStringView address, QStringView pageUrl);

} // namespace shopharvest
