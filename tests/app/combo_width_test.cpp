/*
 * Checks comboPlace, which sizes a combo box from its widest item, the fields' width, the panel's
 * available width and the label's width, and says whether the label has to move above the combo.
 */
#include <gtest/gtest.h>

#include "app/panels/combo_width.h"

using namespace cvl;

namespace {

TEST(ComboWidth, TheWidestItemShowsWholeWithinThePanel)
{
    // Every row fits this rule: width is the larger of items and field, capped at available. The
    // label stays beside while width plus label fits, so 240 + 90 = 330 fits exactly but 260 + 90
    // does not. With no label it never goes above.
    const struct {
        const char* what;
        float items, field, available, label;
        ComboPlace place;
    } cases[] = {
        {"short items keep the fields' width", 80, 120, 330, 90, {120, false}},
        {"a wider item widens the combo, label beside", 200, 120, 330, 90, {200, false}},
        {"exactly filling the line keeps the label beside", 240, 120, 330, 90, {240, false}},
        {"no room beside: the label goes above", 260, 120, 330, 90, {260, true}},
        {"wider than the panel: as wide as the panel", 400, 120, 330, 90, {330, true}},
        {"no label: never above, never past the panel", 400, 120, 330, 0, {330, false}},
        {"fields already too wide for their labels", 80, 300, 330, 90, {300, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ComboPlace got = comboPlace(c.items, c.field, c.available, c.label);
        EXPECT_FLOAT_EQ(got.width, c.place.width);
        EXPECT_EQ(got.labelAbove, c.place.labelAbove);
    }
}

} // namespace
