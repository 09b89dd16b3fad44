/*
 * Sizes a combo to the wider of its widest item and the other fields, capped at the panel's width.
 */
#include "app/panels/combo_width.h"

#include <algorithm>

namespace cvl {

ComboPlace comboPlace(float itemsWidth, float fieldWidth, float available, float labelWidth)
{
    const float width = std::max(itemsWidth, fieldWidth);
    return {std::min(width, available), labelWidth > 0 && width + labelWidth > available};
}

} // namespace cvl
