#pragma once

#include <QString>
#include <QStringView>

namespace shopharvest {

class THttpClient;

// Promotion links pass through a "t_js" page of the click host whose address carries the
// real page in its "tu" value.
bool IsJumpLinkLocation(QStringView location);
// The location with every port (":8080") and encoded port ("%3A8080") removed: the Referer
// the real page must be asked with.
QString JumpLinkReferer(QStringView location);
// The decoded "tu" value; empty when the location has none or it cannot be decoded.
QString JumpLinkDestination(QStringView location);

// The jump-link part of a worker's location handler: at a t_js location the client's Referer
// becomes JumpLinkReferer and currentAddress the destination. The fetch that saw the location
// ends there with success; the caller then fetches currentAddress with that Referer and
// clears the Referer afterwards.
void FollowJumpLink(THttpClient& client, const QString& location, QString& currentAddress);

} // namespace shopharvest
