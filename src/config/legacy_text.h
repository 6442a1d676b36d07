#pragma once

#include <QByteArray>
#include <QString>

namespace shopharvest {

// Text files written by older installs are in the ANSI code page (GBK); ours are UTF-8.
// A byte-order mark or valid UTF-8 decodes as UTF-8, anything else as GB18030 (a superset
// of GBK). The mark is not part of the text.
QString DecodeSettingsText(const QByteArray& bytes);

// True when GB18030 can be decoded here (Qt built with ICU); checked once at start-up.
bool CanDecodeGb18030();

} // namespace shopharvest
