#pragma once

#include "output/record_layout.h"

namespace shopharvest {

// The seller assistant's layouts: "version 1.00" and the older one differ in their columns
// and header and complete their records alike.
class TSellerAssistantLayout final : public TRecordLayout
{
public:
    using TRecordLayout::TRecordLayout;

    bool CompleteRecord(TItemContext& item, const TItemSteps& steps) const override;
};

} // namespace shopharvest
