#pragma once

#include <QString>

namespace shopharvest {

// One downloaded item as the seller-tool layouts read it. The item readers fill it; a layout
// turns it into one row of the save file. The column fields arrive with the item readers.
struct TItemRecord
{
    QString link;  // the item's address
    QString title; // the item's title after the title rules
};

} // namespace shopharvest
