#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "items/item_record.h"

namespace shopharvest {

class TSettings;

// One seller-tool format of the save file: the header a new file starts with and the row of
// one item, each with its line end.
class TCsvLayout
{
public:
    virtual ~TCsvLayout() = default;

    virtual QString Header() const = 0;
    virtual QString Row(const TItemRecord& record) const = 0;
};

// The layout a run writes, chosen from its settings snapshot.
using TCsvLayoutFactory = std::function<std::unique_ptr<TCsvLayout>(const TSettings& settings)>;

} // namespace shopharvest
