// The launcher control's property page: a placeholder with one static text
// and nothing to edit.
#pragma once

#include "platform/com/property_page.h"

namespace lanvik {

class LanvikPropPage : public orvo::com::PropertyPage {
public:
    static const char kText[];
    orvo::com::PageDescription Description() const override;
};

}  // namespace lanvik
