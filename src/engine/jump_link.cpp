/*
 * Recognises the click host's t_js locations and derives from them the Referer and the real page
 * to fetch next. FollowJumpLink applies both to a worker's client, and FetchUrl stops at such a
 * location so the caller can make that fetch.
 */
#include "engine/jump_link.h"

#include "engine/page_fetcher.h"
#include "support/host_tokens.h"
#include "support/pattern.h"
#include "support/url_codec.h"

namespace shopharvest {

namespace {

QString JumpLinkPattern()
{
    // The dots match any character, as the marketplace's own pattern was always written.
    return ExpandHostsInPattern(u"http://s.click.⟨market⟩.com(:\\d+)?/t_js");
}

} // namespace

bool IsJumpLinkLocation(QStringView location)
{
    return MatchesPattern(location, JumpLinkPattern());
}

QString JumpLinkReferer(QStringView location)
{
    // Two passes are needed: ":\d+" cannot match "%3A81". For example, "h:8080/t_js?tu=x%3A81"
    // becomes "h/t_js?tu=x".
    const QString withoutPorts = ReplaceByPattern(location, u":\\d+", u"", false);
    return ReplaceByPattern(withoutPorts, u"%3A\\d+", u"", false);
}

QString JumpLinkDestination(QStringView location)
{
    // The lazy group is anchored at the end, so it takes everything after the first "tu=".
    const QString encoded = ExtractByPattern(location, u"tu=(.*?)$", u"$1");
    if (encoded.isEmpty())
        return {};
    return UrlDecode(encoded).value_or(QString());
}

void FollowJumpLink(THttpClient& client, const QString& location, QString& currentAddress)
{
    if (!IsJumpLinkLocation(location))
        return;
    client.SetReferer(JumpLinkReferer(location));
    const QString destination = JumpLinkDestination(location);
    // With no usable destination, currentAddress keeps its value, but the Referer has already been
    // set.
    if (!destination.isEmpty())
        currentAddress = destination;
}

} // namespace shopharvest
