#pragma once

#include <QString>

namespace shopharvest {

// The address forms the list and download commands take, one per line, for the help of
// classify and for a refused address.
QString AddressFormsText();

// Empty when the address starts a list job or adds a single item; otherwise what the command
// line says instead of the window's question: the address as given, why it is refused, and
// the address forms.
QString ListAddressRefusal(const QString& address);

} // namespace shopharvest
