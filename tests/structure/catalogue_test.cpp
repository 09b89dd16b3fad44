/*
 * Checks the fin box catalogue and the printer preset tables. It checks each entry's fields in
 * table order and that finBoxTypes returns one shared vector. It checks that the custom fin box
 * entry matches a default FinBox. It also checks that lookups by id or name match only exactly and
 * leave the output record untouched on a miss.
 */
#include <gtest/gtest.h>

#include "structure/catalogue.h"

namespace cvl {
namespace {

TEST(FinBoxCatalogue, EntriesInPanelOrder)
{
    struct Expected {
        const char* id;
        const char* label;
        double length, width, depth, radius;
        bool printed;
    };
    // Rows are listed in the order the catalogue must return them, so a reordered catalogue fails
    // even when every entry is present.
    const Expected table[] = {
        {"fcs2_print", "FCS II impreso", 108, 37.5, 18, 18.75, true},
        {"futures", "Futures", 117, 15.5, 25.5, 7.75, false},
        {"fcs2", "FCS II", 106, 22, 26, 11, false},
        {"fcs_fusion", "FCS Fusion", 98, 20, 17.5, 10, false},
        {"custom", "Custom", 117, 15.5, 25.5, 7.75, false},
    };
    const std::vector<FinBoxType>& types = finBoxTypes();
    ASSERT_EQ(types.size(), std::size(table));
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(table[i].id);
        EXPECT_EQ(types[i].id, table[i].id);
        EXPECT_EQ(types[i].label, table[i].label);
        EXPECT_EQ(types[i].length, table[i].length);
        EXPECT_EQ(types[i].width, table[i].width);
        EXPECT_EQ(types[i].depth, table[i].depth);
        EXPECT_EQ(types[i].radius, table[i].radius);
        EXPECT_EQ(types[i].printed, table[i].printed);
    }
    // Two calls give the same address, so finBoxTypes hands back a reference to one stored vector
    // rather than a new one each time.
    EXPECT_EQ(&finBoxTypes(), &types);
}

TEST(FinBoxCatalogue, CustomEntryHasFinBoxDefaults)
{
    FinBoxType t;
    // The custom entry's sizes must equal those of a default-constructed FinBox, so changing the
    // FinBox defaults means changing this entry too.
    ASSERT_TRUE(findFinBoxType("custom", t));
    FinBox defaults;
    EXPECT_EQ(t.length, defaults.length);
    EXPECT_EQ(t.width, defaults.width);
    EXPECT_EQ(t.depth, defaults.depth);
    EXPECT_EQ(t.radius, defaults.radius);
}

TEST(FinBoxCatalogue, LookupIsExact)
{
    FinBoxType t;
    ASSERT_TRUE(findFinBoxType("fcs2", t));
    EXPECT_EQ(t.label, "FCS II");
    EXPECT_EQ(t.length, 106);
    EXPECT_EQ(t.width, 22);
    EXPECT_EQ(t.depth, 26);
    EXPECT_EQ(t.radius, 11);

    // The misses cover an empty id, another case, a label instead of an id, a space on either
    // side, a prefix and an extension, so no trimming, case folding or partial matching is
    // allowed.
    for (const char* miss : {"", "Futures", "FCS2", " fcs2", "fcs2 ", "fcs", "fcs2_print_x"}) {
        SCOPED_TRACE(miss);
        FinBoxType out;
        // Presetting out lets the test see that a failed lookup writes nothing.
        out.id = "keep";
        out.length = 1;
        EXPECT_FALSE(findFinBoxType(miss, out));
        EXPECT_EQ(out.id, "keep");
        EXPECT_EQ(out.length, 1);
    }
}

TEST(PrinterPresets, NamesAndSizesInTableOrder)
{
    struct Expected {
        const char* name;
        double x, y, z;
    };
    const Expected table[] = {
        {"bambu_a1mini", 180, 180, 180},   {"bambu_a1", 256, 256, 256},
        {"bambu_x1", 256, 256, 256},       {"bambu_p1s", 256, 256, 256},
        {"bambu_h2d", 350, 320, 325},      {"prusa_mini", 180, 180, 180},
        {"prusa_mk4", 250, 210, 220},      {"prusa_core_one", 250, 220, 270},
        {"prusa_xl", 360, 360, 360},       {"ender3", 220, 220, 250},
        {"creality_k1", 220, 220, 250},    {"creality_k1max", 300, 300, 300},
        {"elegoo_neptune4max", 420, 420, 480},
    };
    std::vector<std::string> names = printerPresetNames();
    // The count is written out as 13 rather than taken from the table, so adding a preset means
    // updating both.
    ASSERT_EQ(names.size(), 13u);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(names[i], table[i].name);
        // p starts with other values, so a successful lookup must overwrite every field.
        PrinterPreset p{"before", 1, 2, 3};
        ASSERT_TRUE(findPrinterPreset(names[i], p));
        EXPECT_EQ(p.name, table[i].name);
        EXPECT_EQ(p.bedX, table[i].x);
        EXPECT_EQ(p.bedY, table[i].y);
        EXPECT_EQ(p.bedZ, table[i].z);
    }
}

TEST(PrinterPresets, MissesLeaveTheRecord)
{
    // "custom" is not a preset name, so a miss keeps the caller's own bed size.
    for (const char* miss : {"custom", "bambu", "Bambu_x1", " bambu_x1", "bambu_x1 ", ""}) {
        SCOPED_TRACE(miss);
        PrinterPreset p{"custom", 100, 110, 120};
        EXPECT_FALSE(findPrinterPreset(miss, p));
        EXPECT_EQ(p.name, "custom");
        EXPECT_EQ(p.bedX, 100);
        EXPECT_EQ(p.bedY, 110);
        EXPECT_EQ(p.bedZ, 120);
    }
}

} // namespace
} // namespace cvl
