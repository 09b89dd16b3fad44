/*
 * Tests for the job configuration key table: the structure keys listed in file order,
 * setConfigValue turning a key and a text value into JobConfig fields, its messages and range
 * checks, and the text helpers beneath it. structureValues collects the visitor's pairs so a whole
 * listing can be compared with defaultStructure, and wholeConfig renders a configuration as text
 * so that a refused value can be shown to leave every field as it was. Each case starts from a
 * fresh JobConfig or a copy of one, so no case sees another's writes. Several tests pair entries
 * by position, so the order of defaultStructure must match the visitor's order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "jobs/config_keys_internal.h"
#include "jobs/project_files.h"

namespace cvl {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs structureValues(const JobConfig& c)
{
    Pairs out;
    // emplace_back builds a std::string from the key pointer at once, so the pairs keep their text
    // after the visitor returns, and they come out in the visitor's own order.
    visitStructureKeys(c, [&](const char* k, const std::string& v) { out.emplace_back(k, v); });
    return out;
}

// Everything the setter can change, as text: the project text plus the two
// fields no writer writes.
std::string wholeConfig(const JobConfig& c)
{
    // Two configurations compare equal here exactly when their texts match, which is how the
    // message tests prove nothing changed; values pass through formatNumber, so a change to res
    // below six significant digits would not show.
    return configText(c) + "res " + formatNumber(c.load.res) + " write_full " + (c.write_full ? "1" : "0");
}

// The 45 keys with the values a default JobConfig reports, in the order the visitor gives them;
// entry i lines up with entry i of the changed list in EveryKeyReadsBackAfterAWrite, so a new key
// must go at the same place in both lists.
const Pairs defaultStructure = {
    {"skin_top", "0"},          {"skin_bottom", "0"},         {"min_height", "3"},
    {"rail_edge", "0.4"},       {"rail_width", "6"},          {"rail_mode", "solid"},
    {"rail_wall", "1.6"},       {"rail_tie", "40"},           {"stringer", "4"},
    {"extra_stringers", ""},    {"fins", "auto"},             {"fin_system", "fcs2_print"},
    {"fin_size_from_file", "no"}, {"fin_cant", "5"},          {"fin_toe", "2.5"},
    {"box_wall", "5"},          {"box_clearance", "0.2"},     {"custom_box", "117,15.5,25.5,7.75"},
    {"leash", "yes"},           {"leash_pos", "-1,0,25,30"},  {"vent", "no"},
    {"vent_pos", "-1,0,12,20"}, {"plug_wall", "4"},           {"wall_holes", "yes"},
    {"hole_d", "14"},           {"hole_spacing", "80"},       {"pattern", "voronoi"},
    {"cell", "75"},             {"wall", "3"},                {"angle", "0"},
    {"fillet", "2"},            {"seed", "1"},                {"relax", "2"},
    {"symmetric", "yes"},       {"gradient", "0"},            {"diamond_angle", "35"},
    {"flow_rings", "45"},       {"flow_ribs", "110"},         {"flow_sweep", "90"},
    {"style", "ibeam"},         {"flange_height", "8"},       {"post_width", "5"},
    {"post_arm", "12"},         {"pin_hole", "3"},            {"seam", "1.6"},
};

TEST(StructureKeys, DefaultsInFileOrder)
{
    Pairs got = structureValues(JobConfig{});
    // ASSERT rather than EXPECT, so that the loop below never reads past the 45 entries of
    // defaultStructure.
    ASSERT_EQ(got.size(), 45u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, defaultStructure[i].first) << "key #" << i + 1;
        EXPECT_EQ(got[i].second, defaultStructure[i].second) << got[i].first;
    }
}

TEST(StructureKeys, NameSetHoldsTheKeysAndSkin)
{
    const std::set<std::string>& names = structureKeyNames();
    // 46 names are the 45 visited keys plus "skin", which sets both skin_top and skin_bottom (see
    // ProjectKeys) but is not listed on its own.
    EXPECT_EQ(names.size(), 46u);
    for (const auto& [key, value] : defaultStructure)
        EXPECT_TRUE(isStructureKey(key)) << key;
    EXPECT_TRUE(isStructureKey("skin"));
    // The match is exact: project keys such as input and res are not structure keys, and neither
    // the hyphen form "rail-width" nor "Cell" matches, even though setConfigValue itself accepts
    // hyphens.
    for (const char* other : {"input", "printer", "bed", "fin", "material", "rail-width", "Cell", "margin", "res"})
        EXPECT_FALSE(isStructureKey(other)) << other;
    // Comparing addresses checks that each call returns the same set object, not a new one.
    EXPECT_EQ(&structureKeyNames(), &names);
}

// Each structure key set to a value other than its default reads back as
// written, and touches no other key.
TEST(StructureKeys, EveryKeyReadsBackAfterAWrite)
{
    // Each entry sits at the same position as its key in defaultStructure and holds a value
    // different from the default.
    const Pairs changed = {
        {"skin_top", "1.2"},        {"skin_bottom", "0.8"},       {"min_height", "4.5"},
        {"rail_edge", "0.6"},       {"rail_width", "8"},          {"rail_mode", "truss"},
        {"rail_wall", "2.4"},       {"rail_tie", "55"},           {"stringer", "0"},
        {"extra_stringers", "120,-80.5,200"}, {"fins", "quad"},   {"fin_system", "fcs_fusion"},
        {"fin_size_from_file", "yes"}, {"fin_cant", "7.5"},       {"fin_toe", "3"},
        {"box_wall", "6"},          {"box_clearance", "0.35"},    {"custom_box", "120,16,24,8"},
        {"leash", "no"},            {"leash_pos", "60,5,22,28"},  {"vent", "yes"},
        {"vent_pos", "1500,-3,10,18"}, {"plug_wall", "3.5"},      {"wall_holes", "no"},
        {"hole_d", "10"},           {"hole_spacing", "120"},      {"pattern", "flow"},
        {"cell", "90"},             {"wall", "2.2"},              {"angle", "-15"},
        {"fillet", "0"},            {"seed", "-7"},               {"relax", "5"},
        {"symmetric", "no"},        {"gradient", "0.45"},         {"diamond_angle", "50"},
        {"flow_rings", "0"},        {"flow_ribs", "150"},         {"flow_sweep", "-120"},
        {"style", "solid"},         {"flange_height", "12"},      {"post_width", "6.5"},
        {"post_arm", "15"},         {"pin_hole", "0"},            {"seam", "2.25"},
    };
    ASSERT_EQ(changed.size(), 45u);
    for (size_t i = 0; i < changed.size(); ++i) {
        SCOPED_TRACE(changed[i].first);
        // Guards the test itself: a value equal to the default would pass without showing that the
        // write took effect.
        ASSERT_NE(changed[i].second, defaultStructure[i].second);
        // A fresh configuration for each key, so the only expected difference from the defaults is
        // that one key.
        JobConfig c;
        EXPECT_EQ(setConfigValue(c, changed[i].first, changed[i].second), "");
        Pairs expected = defaultStructure;
        expected[i].second = changed[i].second;
        // Comparing the whole listing checks the read-back and, at the same time, that no other
        // key moved; for example fin_size_from_file=yes must leave fins at "auto".
        EXPECT_EQ(structureValues(c), expected);
    }
}

TEST(ProjectKeys, EveryKeySetsItsField)
{
    JobConfig c;
    // Project keys rather than structure keys; the input value has spaces at both ends and one
    // inside, to show that trimming keeps the inner one.
    const Pairs lines = {
        {"input", "  tablas/mi tabla.stl  "}, {"out", "piezas"}, {"units", "cm"},
        {"flip_up", "yes"}, {"flip_nose", "1"}, {"res", "0.8"}, {"write_full", "off"},
        {"bed", "300x310x320"}, {"margin", "4"}, {"center_split", "no"}, {"density", "1.1"},
        {"fin", "100,-50,2,4,110,16,24,8"},
    };
    for (const auto& [k, v] : lines)
        EXPECT_EQ(setConfigValue(c, k, v), "") << k;
    EXPECT_EQ(c.input, "tablas/mi tabla.stl");
    EXPECT_EQ(c.out, "piezas");
    EXPECT_EQ(c.load.units, "cm");
    // "yes" and "1" both read as true here, and "off" for write_full reads as false.
    EXPECT_TRUE(c.load.flip_up);
    EXPECT_TRUE(c.load.flip_nose);
    EXPECT_EQ(c.load.res, 0.8);
    EXPECT_FALSE(c.write_full);
    // A bed given as XxYxZ sets all three sizes and renames the printer to "custom".
    EXPECT_EQ(c.split.printer.name, "custom");
    EXPECT_EQ(c.split.printer.bedX, 300);
    EXPECT_EQ(c.split.printer.bedY, 310);
    EXPECT_EQ(c.split.printer.bedZ, 320);
    EXPECT_EQ(c.split.margin, 4);
    EXPECT_FALSE(c.split.center_split);
    EXPECT_EQ(c.split.density, 1.1);
    // The eight numbers fill x, y, toe, cant, length, width, depth and radius in that order; the
    // box is named from its position in the list and is not marked as printed.
    ASSERT_EQ(c.params.customFins.size(), 1u);
    const FinBox& f = c.params.customFins[0];
    EXPECT_EQ(f.name, "fin 1");
    EXPECT_EQ(f.x, 100);
    EXPECT_EQ(f.y, -50);
    EXPECT_EQ(f.toe, 2);
    EXPECT_EQ(f.cant, 4);
    EXPECT_EQ(f.length, 110);
    EXPECT_EQ(f.width, 16);
    EXPECT_EQ(f.depth, 24);
    EXPECT_EQ(f.radius, 8);
    EXPECT_FALSE(f.printed);

    // A preset replaces both the printer name and the three bed sizes, here 250 x 210 x 220.
    EXPECT_EQ(setConfigValue(c, "printer", "prusa_mk4"), "");
    EXPECT_EQ(c.split.printer.name, "prusa_mk4");
    EXPECT_EQ(c.split.printer.bedX, 250);
    EXPECT_EQ(c.split.printer.bedY, 210);
    EXPECT_EQ(c.split.printer.bedZ, 220);

    // "skin" writes the same thickness to the top and to the bottom.
    EXPECT_EQ(setConfigValue(c, "skin", "1.2"), "");
    EXPECT_EQ(c.params.skin_top, 1.2);
    EXPECT_EQ(c.params.skin_bottom, 1.2);

    // Each material name sets the density from a fixed table; "pa" and "nylon" give the same 1.14.
    const std::pair<const char*, double> materials[] = {
        {"pla", 1.24}, {"petg", 1.27}, {"asa", 1.07}, {"abs", 1.04}, {"pa", 1.14}, {"nylon", 1.14}};
    for (const auto& [name, density] : materials) {
        EXPECT_EQ(setConfigValue(c, "material", name), "") << name;
        EXPECT_EQ(c.split.density, density) << name;
    }
}

TEST(SetConfigValue, KeyAndValueForms)
{
    JobConfig c;
    // The key "rail-width" reaches rail_width because hyphens in key names become underscores
    // before lookup.
    EXPECT_EQ(setConfigValue(c, "rail-width", "8"), "");
    EXPECT_EQ(c.params.rail_width, 8);
    EXPECT_EQ(setConfigValue(c, "fin_toe", "  2.5 "), "");
    EXPECT_EQ(c.params.fin_toe, 2.5);
    // A leading plus sign and an exponent are both accepted: +8e1 gives a cell of 80.
    EXPECT_EQ(setConfigValue(c, "cell", "+8e1"), "");
    EXPECT_EQ(c.params.patternParams.cell, 80);

    // The seed is truncated toward zero: 3.9 gives 3 and -2.5 gives -2, and -2147483648.9
    // truncates to INT32_MIN, so it is accepted while -2147483649 is not.
    const std::pair<const char*, int> seeds[] = {{"3.9", 3}, {"-2.5", -2}, {"2147483647", INT32_MAX},
                                                 {"-2147483648", INT32_MIN}, {"-2147483648.9", INT32_MIN}};
    for (const auto& [text, seed] : seeds) {
        EXPECT_EQ(setConfigValue(c, "seed", text), "") << text;
        EXPECT_EQ(c.params.patternParams.seed, seed) << text;
    }

    // "Sí" is accepted here while "SÍ" is refused in the next test, so case is ignored for the
    // ASCII letters but not for the accented one.
    for (const char* yes : {"1", "true", "YES", "si", "Sí", "ON", "True"}) {
        // Reset to the opposite value before each write, so a write that did nothing would fail
        // the check.
        c.params.leash.enabled = false;
        EXPECT_EQ(setConfigValue(c, "leash", yes), "") << yes;
        EXPECT_TRUE(c.params.leash.enabled) << yes;
    }
    for (const char* no : {"0", "false", "No", "OFF"}) {
        c.params.leash.enabled = true;
        EXPECT_EQ(setConfigValue(c, "leash", no), "") << no;
        EXPECT_FALSE(c.params.leash.enabled) << no;
    }

    // An entry that is not a number is dropped without a message, and an empty value clears the
    // list.
    EXPECT_EQ(setConfigValue(c, "extra_stringers", "120,abc,200"), "");
    EXPECT_EQ(c.params.extra_stringers, (std::vector<double>{120, 200}));
    EXPECT_EQ(setConfigValue(c, "extra_stringers", ""), "");
    EXPECT_TRUE(c.params.extra_stringers.empty());

    // The separator may be x or X and the sizes may have spaces around them; the last write leaves
    // bedY and bedZ from the one before because they are not checked again.
    EXPECT_EQ(setConfigValue(c, "bed", "300X300x400"), "");
    EXPECT_EQ(c.split.printer.name, "custom");
    EXPECT_EQ(c.split.printer.bedX, 300);
    EXPECT_EQ(c.split.printer.bedZ, 400);
    EXPECT_EQ(setConfigValue(c, "bed", "256 x 256 x 256"), "");
    EXPECT_EQ(c.split.printer.bedX, 256);

    // Each "fin" line adds a box rather than replacing the last one; identical lines give two
    // boxes, numbered 1 and 2 by position.
    EXPECT_EQ(setConfigValue(c, "fin", "1,2,3,4,5,6,7,8"), "");
    EXPECT_EQ(setConfigValue(c, "fin", "1,2,3,4,5,6,7,8"), "");
    ASSERT_EQ(c.params.customFins.size(), 2u);
    EXPECT_EQ(c.params.customFins[0].name, "fin 1");
    EXPECT_EQ(c.params.customFins[1].name, "fin 2");
}

// Every message of the key table, and the configuration untouched after each.
TEST(SetConfigValue, MessagesLeaveTheConfigurationUnchanged)
{
    // Starts with a space so that it follows "opciones:" directly in the expected messages.
    const std::string presets =
        " bambu_a1mini bambu_a1 bambu_x1 bambu_p1s bambu_h2d prusa_mini prusa_mk4 prusa_core_one prusa_xl"
        " ender3 creality_k1 creality_k1max elegoo_neptune4max";
    const struct {
        const char* key;
        const char* value;
        std::string message;
    } cases[] = {
        {"Rail_width", "8", "clave desconocida: Rail_width"},
        {"no-such-key", "1", "clave desconocida: no_such_key"},
        {"fin_toe", "2.5mm", "valor numérico no válido para 'fin_toe': 2.5mm"},
        {"fin_toe", "", "valor numérico no válido para 'fin_toe': "},
        {"fin-toe", " 1,5 ", "valor numérico no válido para 'fin_toe': 1,5"},
        {"seed", "abc", "valor numérico no válido para 'seed': abc"},
        {"skin", "x", "valor numérico no válido para 'skin': x"},
        {"density", "nan", "valor numérico no válido para 'density': nan"},
        {"rail_width", "inf", "valor numérico no válido para 'rail_width': inf"},
        {"margin", "-inf", "valor numérico no válido para 'margin': -inf"},
        {"cell", "1e999", "valor numérico no válido para 'cell': 1e999"},
        {"cell", "0x20", "valor numérico no válido para 'cell': 0x20"},
        {"leash", "SÍ", "valor sí/no no válido para 'leash': SÍ"},
        {"flip_up", "maybe", "valor sí/no no válido para 'flip_up': maybe"},
        {"units", "MM", "valor no válido para 'units': MM (opciones: auto mm cm m in)"},
        {"rail_mode", "Solid", "valor no válido para 'rail_mode': Solid (opciones: solid hollow truss)"},
        {"fins", "tri", "valor no válido para 'fins': tri (opciones: auto file none single twin thruster quad five)"},
        {"fin_system", "Futures",
         "valor no válido para 'fin_system': Futures (opciones: fcs2_print futures fcs2 fcs_fusion custom)"},
        {"pattern", "Hex", "valor no válido para 'pattern': Hex (opciones: hex voronoi isogrid diamond flow none)"},
        {"style", "", "valor no válido para 'style':  (opciones: ibeam solid)"},
        {"custom_box", "1,2,3", "custom_box necesita largo,ancho,profundidad,radio: 1,2,3"},
        {"leash_pos", "1,2,3,4,5", "leash_pos necesita x,y,diámetro,profundidad: 1,2,3,4,5"},
        {"vent-pos", "", "vent_pos necesita x,y,diámetro,profundidad: "},
        {"fin", "1,2,3,4,5,6,7", "fin necesita x,y,toe,cant,largo,ancho,profundidad,radio: 1,2,3,4,5,6,7"},
        {"bed", "300x300", "bed necesita XxYxZ en mm, por ejemplo 256x256x256: 300x300"},
        {"printer", "custom", "impresora desconocida: custom (opciones:" + presets + ", o usa bed=XxYxZ)"},
        {"printer", "Ender3", "impresora desconocida: Ender3 (opciones:" + presets + ", o usa bed=XxYxZ)"},
        {"material", "PLA", "material desconocido: PLA (pla, petg, asa, abs, nylon, o usa density=)"},
    };
    JobConfig start;
    // The start has a fin and an input, so the check also covers fields away from their defaults.
    start.params.customFins.push_back(FinBox{});
    start.input = "tabla.stl";
    // The key is normalized before it goes into the message (no-such-key becomes no_such_key) but
    // keeps its case, so "Rail_width" is unknown; numbers must fill the whole value, so units,
    // comma decimals, hex, nan, inf and overflowing 1e999 are all refused.
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.key) + "=" + t.value);
        JobConfig c = start;
        EXPECT_EQ(setConfigValue(c, t.key, t.value), t.message);
        EXPECT_EQ(wholeConfig(c), wholeConfig(start));
    }
}

// Values with which generation would hang, crash or run out of memory.
TEST(SetConfigValue, RefusesValuesGenerationCannotUse)
{
    // Shared suffix of the stringer messages: at most six stringers, each at least 20 mm from the
    // next and from the centre line.
    const std::string stringerRule = " (como mucho 6 largueros, separados al menos 20 mm entre sí y del centro)";
    const struct {
        const char* key;
        const char* value;
        std::string message;
    } cases[] = {
        {"cell", "0", "valor fuera de rango para 'cell': 0 (de 10 a 10000)"},
        {"cell", "-75", "valor fuera de rango para 'cell': -75 (de 10 a 10000)"},
        {"cell", "0.5", "valor fuera de rango para 'cell': 0.5 (de 10 a 10000)"},
        {"wall", "0", "valor fuera de rango para 'wall': 0 (mayor que 0 y hasta 10000)"},
        {"wall", "-1", "valor fuera de rango para 'wall': -1 (mayor que 0 y hasta 10000)"},
        {"res", "0", "valor fuera de rango para 'res': 0 (de 0.2 a 10000)"},
        {"res", "-0.5", "valor fuera de rango para 'res': -0.5 (de 0.2 a 10000)"},
        {"res", "0.001", "valor fuera de rango para 'res': 0.001 (de 0.2 a 10000)"},
        {"hole_spacing", "0", "valor fuera de rango para 'hole_spacing': 0 (de 1 a 10000)"},
        {"flow_rings", "0.01", "valor fuera de rango para 'flow_rings': 0.01 (0 = sin, o de 1 a 10000)"},
        {"flow_ribs", "1e-9", "valor fuera de rango para 'flow_ribs': 1e-9 (0 = sin, o de 1 a 10000)"},
        {"flow_ribs", "-5", "valor fuera de rango para 'flow_ribs': -5 (0 = sin, o de 1 a 10000)"},
        {"rail_tie", "0.001", "valor fuera de rango para 'rail_tie': 0.001 (0 = sin, o de 1 a 10000)"},
        {"relax", "1000000", "valor fuera de rango para 'relax': 1000000 (de 0 a 100)"},
        {"relax", "-1", "valor fuera de rango para 'relax': -1 (de 0 a 100)"},
        {"seed", "2147483648", "valor fuera de rango para 'seed': 2147483648 (de -2147483648 a 2147483647)"},
        {"seed", "-3e9", "valor fuera de rango para 'seed': -3e9 (de -2147483648 a 2147483647)"},
        {"seed", "-8000000000", "valor fuera de rango para 'seed': -8000000000 (de -2147483648 a 2147483647)"},
        {"seed", "4294967297", "valor fuera de rango para 'seed': 4294967297 (de -2147483648 a 2147483647)"},
        {"relax", "4294967297", "valor fuera de rango para 'relax': 4294967297 (de 0 a 100)"},
        {"relax", "101", "valor fuera de rango para 'relax': 101 (de 0 a 100)"},
        {"fin_cant", "90", "valor fuera de rango para 'fin_cant': 90 (de -45 a 45)"},
        {"flow_sweep", "1e12", "valor fuera de rango para 'flow_sweep': 1e12 (de -10000 a 10000)"},
        {"skin", "1e300", "valor fuera de rango para 'skin': 1e300 (de -10000 a 10000)"},
        {"extra_stringers", "100,1e9",
         "valor fuera de rango para 'extra_stringers': 100,1e9 (cada valor de -10000 a 10000)"},
        {"leash_pos", "-1,0,25,1e20",
         "valor fuera de rango para 'leash_pos': -1,0,25,1e20 (cada valor de -10000 a 10000)"},
        {"custom_box", "117,0,25.5,7.75",
         "valor fuera de rango para 'custom_box': 117,0,25.5,7.75 (largo, ancho y profundidad mayores que 0, "
         "radio desde 0; hasta 10000)"},
        {"fin", "100,0,0,90,117,15.5,25.5,7.75",
         "valor fuera de rango para 'fin': 100,0,0,90,117,15.5,25.5,7.75 (cant de -45 a 45; largo, ancho y "
         "profundidad mayores que 0, radio desde 0; el resto de -10000 a 10000)"},
        {"bed", "0x256x256", "valor fuera de rango para 'bed': 0x256x256 (cada medida mayor que 0 y hasta 10000)"},
        {"bed", "256x-256x256", "valor fuera de rango para 'bed': 256x-256x256 (cada medida mayor que 0 y hasta 10000)"},
        {"bed", "15x256x256",
         "valor fuera de rango para 'bed': 15x256x256 (la cama útil quedaría por debajo de 10 mm: "
         "bed=15x256x256, margin=3)"},
        {"margin", "125",
         "valor fuera de rango para 'margin': 125 (la cama útil quedaría por debajo de 10 mm: "
         "bed=256x256x256, margin=125)"},
        {"margin", "1e6", "valor fuera de rango para 'margin': 1e6 (de 0 a 10000)"},
        // A negative margin would pass pieces larger than the bed as fitting.
        {"margin", "-100", "valor fuera de rango para 'margin': -100 (de 0 a 10000)"},
        {"margin", "-5", "valor fuera de rango para 'margin': -5 (de 0 a 10000)"},
        // Every side stringer is a column cut: a long or dense list never finishes.
        {"extra_stringers", "50,100,150,200,250,300,350",
         "valor fuera de rango para 'extra_stringers': 50,100,150,200,250,300,350" + stringerRule},
        {"extra_stringers", "100,110", "valor fuera de rango para 'extra_stringers': 100,110" + stringerRule},
        {"extra_stringers", "100,-105", "valor fuera de rango para 'extra_stringers': 100,-105" + stringerRule},
        {"extra_stringers", "10", "valor fuera de rango para 'extra_stringers': 10" + stringerRule},
    };
    // Each case copies a default configuration and must leave all of it unchanged, res and
    // write_full included.
    JobConfig start;
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.key) + "=" + t.value);
        JobConfig c = start;
        EXPECT_EQ(setConfigValue(c, t.key, t.value), t.message);
        EXPECT_EQ(wholeConfig(c), wholeConfig(start));
    }

    // The margin is checked against the printer it would apply to.
    JobConfig c;
    // 86 passes with the default bed because the usable bed is the bed less twice the margin: 256
    // - 172 = 84 mm; with a 180 mm bed it would be 8 mm, under the 10 mm floor.
    ASSERT_EQ(setConfigValue(c, "margin", "86"), "");
    EXPECT_EQ(setConfigValue(c, "printer", "bambu_a1mini"),
              "valor fuera de rango para 'printer': bambu_a1mini (la cama útil quedaría por debajo de 10 mm: "
              "bed=180x180x180, margin=86)");
    // The refused preset is not applied, so the name is still the default's.
    EXPECT_EQ(c.split.printer.name, "custom");
    // The larger preset leaves enough bed for the same margin, so the check follows the printer
    // and not just the margin.
    EXPECT_EQ(setConfigValue(c, "printer", "prusa_xl"), "");
}

TEST(SetConfigValue, KeepsWideRangesUsersMayWant)
{
    // Limits are inclusive: cell 10, res 0.2, relax 0 and 100, fin_cant at -45 and 45, skin 10000
    // and margin 0 are all accepted; the six stringers 20, 40, 60, -80, 100, 120 pass because
    // |-80| is 20 from both 60 and 100.
    const Pairs accepted = {
        {"cell", "10"},      {"cell", "400"},      {"wall", "0.4"},        {"wall", "25"},
        {"res", "0.2"},      {"res", "2"},         {"hole_spacing", "1"},  {"flow_rings", "0"},
        {"flow_ribs", "1"},  {"rail_tie", "0"},    {"relax", "100"},       {"relax", "0"},
        {"seed", "0"},       {"fin_cant", "-45"},  {"fin_cant", "45"},     {"margin", "0"},
        {"extra_stringers", "20,40,60,-80,100,120"}, {"bed", "50x50x30"},  {"bed", "1000x1000x1000"}, {"skin", "10000"},
        {"flow_sweep", "-300"}, {"gradient", "0.9"}, {"custom_box", "117,15.5,25.5,0"},
        {"density", "0.0000001"},
    };
    for (const auto& [k, v] : accepted) {
        JobConfig c;
        EXPECT_EQ(setConfigValue(c, k, v), "") << k << "=" << v;
    }
}

TEST(FormatNumber, SixSignificantDigitsWithAPoint)
{
    // Six significant digits in the style of printf %g: 123456 stays as it is, while 1234567
    // becomes 1.23457e+06 and 1e6 becomes 1e+06.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},           {0.4, "0.4"},        {117, "117"},        {0.0000001, "1e-07"},
        {1.2345678, "1.23457"}, {-2.5, "-2.5"},  {256, "256"},        {1e6, "1e+06"},
        {123456, "123456"}, {1234567, "1.23457e+06"}, {0.0001, "0.0001"}, {15.5, "15.5"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(formatNumber(v), text) << v;
}

TEST(TextHelpers, TrimParseNumberListAndYesNo)
{
    // Spaces, tabs, carriage returns and line feeds go from both ends, the inner space stays, and
    // text made only of these gives an empty string.
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim(" \t\r\n"), "");
    EXPECT_EQ(trim(""), "");

    // The list splits on commas and trims each entry; empty entries, words, inf and nan are
    // dropped, leaving only the finite numbers in their order.
    const std::pair<const char*, std::vector<double>> lists[] = {
        {"", {}},
        {"5, abc, 7", {5, 7}},
        {"1,2,", {1, 2}},
        {"1,,2", {1, 2}},
        {" 256 , 256 , 256 ", {256, 256, 256}},
        {"1,inf,nan,2", {1, 2}},
        {"-1,+2.5,3e2", {-1, 2.5, 300}},
    };
    for (const auto& [text, values] : lists)
        EXPECT_EQ(parseNumberList(text), values) << text;

    // On failure the flag keeps its old value; parseYesNo does not trim, so " yes" fails and the
    // setter has to trim before calling it.
    bool b = true;
    EXPECT_FALSE(parseYesNo("", b));
    EXPECT_FALSE(parseYesNo(" yes", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(parseYesNo("sí", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(parseYesNo("Off", b));
    EXPECT_FALSE(b);

    // The whole text must be one number, so a trailing space fails and d stays 7; a leading point,
    // as in ".5", is accepted.
    double d = 7;
    EXPECT_FALSE(parseNumber("", d));
    EXPECT_FALSE(parseNumber("+-1", d));
    EXPECT_FALSE(parseNumber("1.5 ", d));
    EXPECT_EQ(d, 7);
    EXPECT_TRUE(parseNumber(".5", d));
    EXPECT_EQ(d, 0.5);
}

TEST(AssignHelpers, LeaveTheTargetOnFailure)
{
    // assignNumber checks only that the text is a number: 1e300 is stored here, and ranges are
    // left to setConfigValue.
    double d = 3;
    EXPECT_EQ(assignNumber(d, "k", "x"), "valor numérico no válido para 'k': x");
    EXPECT_EQ(d, 3);
    EXPECT_EQ(assignNumber(d, "k", "1e300"), "");
    EXPECT_EQ(d, 1e300);
    bool b = true;
    EXPECT_EQ(assignYesNo(b, "k", "nah"), "valor sí/no no válido para 'k': nah");
    EXPECT_TRUE(b);
    std::string s = "a";
    // The options in the message are joined with single spaces, and a refused choice leaves the
    // string as it was.
    EXPECT_EQ(assignChoice(s, "k", "c", {"a", "b"}), "valor no válido para 'k': c (opciones: a b)");
    EXPECT_EQ(s, "a");
    EXPECT_EQ(assignChoice(s, "k", "b", {"a", "b"}), "");
    EXPECT_EQ(s, "b");
}

} // namespace
} // namespace cvl
