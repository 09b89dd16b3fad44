/*
 * Tests the configuration text and its files. configText and structureText build the text, the two
 * save functions write it, and loadProjectFile, loadStructureFile and readConfigFile read it back
 * into a JobConfig, returning one message per refused line. Each test gets its own temporary
 * folder, and a sorted listing of it lets tests check that saves leave no extra file behind. The
 * checks cover the exact default text, round trips of every written field, quoting of odd paths,
 * hand-written and bad lines, the bed, printer and margin rules, and failed saves. Randomized
 * round trips must reach a fixed point after one save.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/config_keys_internal.h"
#include "jobs/project_files_internal.h"
#include "structure/catalogue.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

namespace fs = std::filesystem;

// Fixture owning one temporary folder; path names a file inside it, and write creates that file
// and returns its path.
class ProjectFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return tmp.file(name); }

    std::string write(const std::string& name, const std::string& text) const
    {
        test::writeFile(path(name), text);
        return path(name);
    }

    // Sorted names of everything in the folder, so a test can compare the whole listing and notice
    // a leftover temporary.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir tmp;
    // dir refers to tmp.path, so tmp must stay declared first: members are initialised in
    // declaration order.
    const fs::path& dir = tmp.path;
};

// Splits on line feeds with getline. A final line feed adds no empty last element, and a carriage
// return would stay in its line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Exact text of configText for a default JobConfig, one element per line, so index i is file line
// i + 1. The default writes its bed with no printer line; choosing a preset adds one right after
// bed.
const std::vector<std::string> defaultProject = {
    "# Corvel project",
    "input = ",
    "units = auto",
    "flip_up = no",
    "flip_nose = no",
    "skin_top = 0",
    "skin_bottom = 0",
    "min_height = 3",
    "rail_edge = 0.4",
    "rail_width = 6",
    "rail_mode = solid",
    "rail_wall = 1.6",
    "rail_tie = 40",
    "stringer = 4",
    "extra_stringers = ",
    "fins = auto",
    "fin_system = fcs2_print",
    "fin_size_from_file = no",
    "fin_cant = 5",
    "fin_toe = 2.5",
    "box_wall = 5",
    "box_clearance = 0.2",
    "custom_box = 117,15.5,25.5,7.75",
    "leash = yes",
    "leash_pos = -1,0,25,30",
    "vent = no",
    "vent_pos = -1,0,12,20",
    "plug_wall = 4",
    "wall_holes = yes",
    "hole_d = 14",
    "hole_spacing = 80",
    "pattern = voronoi",
    "cell = 75",
    "wall = 3",
    "angle = 0",
    "fillet = 2",
    "seed = 1",
    "relax = 2",
    "symmetric = yes",
    "gradient = 0",
    "diamond_angle = 35",
    "flow_rings = 45",
    "flow_ribs = 110",
    "flow_sweep = 90",
    "style = ibeam",
    "flange_height = 8",
    "post_width = 5",
    "post_arm = 12",
    "pin_hole = 3",
    "seam = 1.6",
    "bed = 256x256x256",
    "margin = 3",
    "center_split = yes",
    "density = 1.27",
    "out = out",
};

// A configuration that differs from the defaults in every written field.
JobConfig changedConfig()
{
    JobConfig c;
    // Values go through setConfigValue as file lines would. The three "fin" entries add three
    // custom fins, and "printer" chooses a preset that also sets the bed, so no "bed" key is
    // given.
    const std::vector<std::pair<const char*, const char*>> values = {
        {"input", "C:\\Tablas\\mi tabla.stl"}, {"units", "in"}, {"flip_up", "yes"}, {"flip_nose", "yes"},
        {"skin_top", "1.2"}, {"skin_bottom", "0.8"}, {"min_height", "4"}, {"rail_edge", "0.5"},
        {"rail_width", "9"}, {"rail_mode", "hollow"}, {"rail_wall", "2"}, {"rail_tie", "30"},
        {"stringer", "5"}, {"extra_stringers", "110,-90"}, {"fins", "twin"}, {"fin_system", "custom"},
        {"fin_size_from_file", "yes"}, {"fin_cant", "6"}, {"fin_toe", "3"}, {"box_wall", "4"},
        {"box_clearance", "0.3"}, {"custom_box", "100,14,20,7"}, {"leash", "no"}, {"leash_pos", "70,1,20,25"},
        {"vent", "yes"}, {"vent_pos", "1400,0,10,15"}, {"plug_wall", "3"}, {"wall_holes", "no"},
        {"hole_d", "12"}, {"hole_spacing", "90"}, {"pattern", "hex"}, {"cell", "60"}, {"wall", "2.5"},
        {"angle", "15"}, {"fillet", "1"}, {"seed", "42"}, {"relax", "4"}, {"symmetric", "no"},
        {"gradient", "0.3"}, {"diamond_angle", "40"}, {"flow_rings", "50"}, {"flow_ribs", "100"},
        {"flow_sweep", "-60"}, {"style", "solid"}, {"flange_height", "9"}, {"post_width", "6"},
        {"post_arm", "10"}, {"pin_hole", "2"}, {"seam", "2"}, {"fin", "150,-60,2,5,117,15.5,25.5,7.75"},
        {"fin", "150,60,2,5,117,15.5,25.5,7.75"}, {"fin", "120,0,0,0,110,16,24,8"},
        {"printer", "bambu_h2d"}, {"margin", "4"}, {"center_split", "no"}, {"density", "1.2345678"},
        {"out", "piezas/ñandú"},
    };
    // An empty string means the setter accepted the value; the key is printed if it did not.
    for (const auto& [k, v] : values)
        EXPECT_EQ(setConfigValue(c, k, v), "") << k;
    return c;
}

TEST_F(ProjectFiles, DefaultProjectTextLineByLine)
{
    std::vector<std::string> got = lines(configText(JobConfig{}));
    // 55 lines: the heading and one line for each of the 54 written keys, ending with out.
    ASSERT_EQ(got.size(), 55u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], defaultProject[i]) << "line " << i + 1;

    JobConfig c;
    ASSERT_EQ(setConfigValue(c, "printer", "ender3"), "");
    got = lines(configText(c));
    ASSERT_EQ(got.size(), 56u);
    EXPECT_EQ(got[50], "bed = 220x220x250");
    EXPECT_EQ(got[51], "printer = ender3");
    EXPECT_EQ(got[52], "margin = 3");
}

TEST_F(ProjectFiles, StructureTextHoldsOnlyTheStructureKeys)
{
    std::vector<std::string> got = lines(structureText(JobConfig{}));
    // 46 lines: a heading of its own, then the 45 keys from skin_top to seam. input, units and the
    // two flips sit before them in the project text (hence i + 4), and bed onward is left out.
    ASSERT_EQ(got.size(), 46u);
    EXPECT_EQ(got[0],
              "# Corvel structure (patrón, paredes, canto, largueros, quillas y tapones; sin tabla ni impresora)");
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_EQ(got[i], defaultProject[i + 4]);
    // The text must end in a line feed, which lines() would hide.
    EXPECT_EQ(structureText(JobConfig{}).back(), '\n');
}

TEST_F(ProjectFiles, SaveAndLoadKeepEveryWrittenField)
{
    JobConfig saved = changedConfig();
    // res and write_full are changed here so the checks below can tell a value read back from a
    // default.
    saved.load.res = 0.8;
    saved.write_full = false;
    const std::string p = path("proyecto.corvel");
    ASSERT_TRUE(saveProjectFile(saved, p));
    EXPECT_EQ(test::readFile(p), configText(saved));

    JobConfig loaded;
    EXPECT_TRUE(loadProjectFile(loaded, p).empty());
    EXPECT_EQ(configText(loaded), configText(saved));
    // Density is written rounded: 1.2345678 was set but 1.23457 comes back, and both texts still
    // agree because each prints the rounded form.
    EXPECT_EQ(loaded.split.density, 1.23457);
    EXPECT_EQ(loaded.split.printer.name, "bambu_h2d");
    EXPECT_EQ(loaded.split.printer.bedY, 320);
    ASSERT_EQ(loaded.params.customFins.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Loaded custom fins are named "fin 1" to "fin 3" in file order and come back with printed
        // false.
        EXPECT_EQ(loaded.params.customFins[i].name, "fin " + std::to_string(i + 1));
        EXPECT_FALSE(loaded.params.customFins[i].printed);
    }
    // width comes from the seventh number of the third fin line, 16.
    EXPECT_EQ(loaded.params.customFins[2].width, 16);
    // Never written: the next load gives the defaults.
    EXPECT_EQ(loaded.load.res, 0.5);
    EXPECT_TRUE(loaded.write_full);
}

TEST_F(ProjectFiles, OddPathsReadBackExactly)
{
    // Paths with edge blanks, '#', double quotes, backslashes, a lone blank and an empty value.
    // Each must read back exactly, and out with "_piezas" appended is checked the same way.
    const std::vector<std::string> paths = {
        "  tabla con blancos.stl",
        "tabla.stl \t",
        "C:\\boards\\board#2.stl",
        "C:\\Tablas\\mi tabla.stl",
        "/home/ana/tablas/ñandú ágil #3 (copia).s3dx",
        "\"comillas\".stl",
        "a\"#\"b",
        "\"",
        "#",
        " ",
        "",
        "C:\\Tablas\\\\",
        "x = y # z",
    };
    for (const std::string& in : paths) {
        SCOPED_TRACE("[" + in + "]");
        JobConfig c;
        c.input = in;
        c.out = in + "_piezas";
        const std::string p = path("raro.corvel");
        ASSERT_TRUE(saveProjectFile(c, p));
        JobConfig back;
        EXPECT_TRUE(loadProjectFile(back, p).empty());
        EXPECT_EQ(back.input, in);
        EXPECT_EQ(back.out, in + "_piezas");
    }
}

TEST_F(ProjectFiles, PlainPathsAreWrittenAsBefore)
{
    JobConfig c;
    c.input = "C:\\Tablas\\mi tabla.stl";
    c.out = "D:\\Piezas ñ";
    std::vector<std::string> got = lines(configText(c));
    // A path with nothing that needs quoting is written bare, exactly as it was set.
    EXPECT_EQ(got[1], "input = C:\\Tablas\\mi tabla.stl");
    EXPECT_EQ(got.back(), "out = D:\\Piezas ñ");

    c.input = "C:\\boards\\board#2.stl";
    // A '#' would start a comment on reading (see the next test), so this path is wrapped in
    // double quotes.
    EXPECT_EQ(lines(configText(c))[1], "input = \"C:\\boards\\board#2.stl\"");
}

// Lines as earlier versions wrote them read as they always did; only a value
// that is wholly quoted (which no Windows path can be) reads as quoted.
TEST_F(ProjectFiles, HandWrittenLines)
{
    // Unquoted values lose everything from '#' and their edge blanks, and a line splits at its
    // first '='. A value counts as quoted only when a quote opens it and closes it before any
    // comment: "\"a\"  # comentario" gives a. An unclosed quote, or text before or after the
    // quoted part, keeps the quotes as plain characters.
    const std::pair<const char*, const char*> cases[] = {
        {"input = C:\\boards\\board#2.stl", "C:\\boards\\board"},
        {"input = C:\\Tablas\\mi tabla.stl", "C:\\Tablas\\mi tabla.stl"},
        {"input =    con blancos   ", "con blancos"},
        {"input=a=b", "a=b"},
        {"input = \"sin cierre#x", "\"sin cierre"},
        {"input = \"a\" b", "\"a\" b"},
        {"input = a \"b\"", "a \"b\""},
        {"input = \"a\"  # comentario", "a"},
        {"input =", ""},
    };
    for (const auto& [line, value] : cases) {
        SCOPED_TRACE(line);
        JobConfig c;
        // Preset to a non-empty value, so an empty result shows that "input =" cleared it.
        c.input = "antes";
        EXPECT_TRUE(loadProjectFile(c, write("mano.corvel", std::string(line) + "\n")).empty());
        EXPECT_EQ(c.input, value);
    }
}

TEST_F(ProjectFiles, BadLinesAreReportedAndReadingGoesOn)
{
    // Messages count lines from 1, the heading and the blank line included. Edge blanks, comment
    // lines and a "\r\n" ending pass without a message, and the last line is read though it has no
    // line feed. Key names match case-sensitively, yet "rail-width" is taken for rail_width, and
    // "= 4" is an unknown empty key.
    const std::string p = write("malo.corvel",
                                "# Corvel project\n"
                                "\n"
                                "   cell=80   \n"
                                "cell 80\n"
                                "wall = ancho\n"
                                "Rail_width = 9\n"
                                "rail-width = 9\n"
                                "  # solo comentario = nada\n"
                                "units = MM\n"
                                "cell = 0\n"
                                "flip_up = yes\r\n"
                                "= 4\n"
                                "density = 1.1");
    JobConfig c;
    std::vector<std::string> m = loadProjectFile(c, p);
    const std::vector<std::string> expected = {
        p + ":4: falta '='",
        p + ":5: valor numérico no válido para 'wall': ancho",
        p + ":6: clave desconocida: Rail_width",
        p + ":9: valor no válido para 'units': MM (opciones: auto mm cm m in)",
        p + ":10: valor fuera de rango para 'cell': 0 (de 10 a 10000)",
        p + ":12: clave desconocida: ",
    };
    EXPECT_EQ(m, expected);
    EXPECT_EQ(c.params.patternParams.cell, 80);
    EXPECT_EQ(c.params.patternParams.wall, 3);
    EXPECT_EQ(c.params.rail_width, 9);
    EXPECT_EQ(c.load.units, "auto");
    EXPECT_TRUE(c.load.flip_up);
    EXPECT_EQ(c.split.density, 1.1);
}

TEST_F(ProjectFiles, ByteOrderMarkIsSkipped)
{
    JobConfig c;
    // Both readers must skip the leading mark and still take the first key on that line.
    EXPECT_TRUE(loadProjectFile(c, write("bom.corvel", "\xEF\xBB\xBF" "cell = 90\nwall = 4\n")).empty());
    EXPECT_EQ(c.params.patternParams.cell, 90);
    EXPECT_EQ(c.params.patternParams.wall, 4);

    JobConfig s;
    EXPECT_TRUE(loadStructureFile(s, write("bom.corvels", "\xEF\xBB\xBF# Corvel structure\ncell = 95\n")).empty());
    EXPECT_EQ(s.params.patternParams.cell, 95);
}

TEST_F(ProjectFiles, BedThenPrinterLeavesThePresetBed)
{
    JobConfig c;
    // A later printer line replaces the whole bed with the preset's 250 x 210 x 220, so the
    // earlier 100 mm bed is lost.
    EXPECT_TRUE(loadProjectFile(c, write("p.corvel", "bed = 100x100x100\nprinter = prusa_mk4\n")).empty());
    EXPECT_EQ(c.split.printer.name, "prusa_mk4");
    EXPECT_EQ(c.split.printer.bedX, 250);
    EXPECT_EQ(c.split.printer.bedY, 210);
    EXPECT_EQ(c.split.printer.bedZ, 220);
}

TEST_F(ProjectFiles, ProjectKeepsWhatTheFileDoesNotHold)
{
    JobConfig c = changedConfig();
    JobConfig before = c;
    // A project load is a merge: only cell changes, and every other field keeps its earlier value.
    EXPECT_TRUE(loadProjectFile(c, write("p.corvel", "cell = 99\n")).empty());
    before.params.patternParams.cell = 99;
    EXPECT_EQ(configText(c), configText(before));
}

TEST_F(ProjectFiles, StructureFileReplacesOnlyTheStructure)
{
    JobConfig c = changedConfig();
    const JobConfig before = c;
    // Only structure keys are taken. printer, fin and input lines are passed over silently, and so
    // is rail-width, although a project file reads it as rail_width. "skin" sets both skins, and
    // only the line without '=' is reported.
    const std::string p = write("s.corvels",
                                "# Corvel structure\n"
                                "cell = 90\n"
                                "rail-width = 9\n"
                                "printer = ender3\n"
                                "fin = 1,2,3,4,5,6,7,8\n"
                                "input = otra.stl\n"
                                "skin = 1.5\n"
                                "sin igual\n");
    EXPECT_EQ(loadStructureFile(c, p), std::vector<std::string>{p + ":8: falta '='"});
    JobConfig expected;
    expected.params.patternParams.cell = 90;
    expected.params.skin_top = expected.params.skin_bottom = 1.5;
    // Structure keys the file does not hold go back to their defaults, so seam drops from 2 to 1.6
    // and the custom fins are cleared. input, out, the printer, margin, density and units stay as
    // they were.
    EXPECT_EQ(structureText(c), structureText(expected));
    EXPECT_TRUE(c.params.customFins.empty());
    EXPECT_EQ(c.split.seam, 1.6);
    EXPECT_EQ(c.input, before.input);
    EXPECT_EQ(c.out, before.out);
    EXPECT_EQ(c.split.printer.name, "bambu_h2d");
    EXPECT_EQ(c.split.margin, before.split.margin);
    EXPECT_EQ(c.split.density, before.split.density);
    EXPECT_EQ(c.load.units, before.load.units);
}

TEST_F(ProjectFiles, UnreadableFilesChangeNothing)
{
    const std::string missing = path("no_existe.corvel");
    JobConfig c = changedConfig();
    const std::string before = configText(c);
    // A file that cannot be opened gives one message and changes nothing; the project reader's
    // wording differs from the structure reader's.
    EXPECT_EQ(loadProjectFile(c, missing),
              std::vector<std::string>{"no se puede abrir la configuración: " + missing});
    EXPECT_EQ(loadStructureFile(c, missing), std::vector<std::string>{"no se puede abrir: " + missing});
    // readConfigFile filtered by isStructureKey gives the same message as loadStructureFile.
    EXPECT_EQ(readConfigFile(c, missing, isStructureKey), std::vector<std::string>{"no se puede abrir: " + missing});
    // A folder path cannot be opened as a file either.
    EXPECT_EQ(loadStructureFile(c, dir.string()), std::vector<std::string>{"no se puede abrir: " + dir.string()});
    EXPECT_EQ(configText(c), before);
}

TEST_F(ProjectFiles, SavingReplacesThroughATemporaryFile)
{
    const std::string p = path("proyecto.corvel");
    write("proyecto.corvel", "viejo\n");
    JobConfig c = changedConfig();
    ASSERT_TRUE(saveProjectFile(c, p));
    EXPECT_EQ(test::readFile(p), configText(c));
    ASSERT_TRUE(saveStructureFile(c, path("e.corvels")));
    EXPECT_EQ(test::readFile(path("e.corvels")), structureText(c));
    // Only the two targets are listed afterwards, so no temporary is left beside them, and the old
    // content of proyecto.corvel is fully replaced.
    EXPECT_EQ(entries(), (std::vector<std::string>{"e.corvels", "proyecto.corvel"}));
}

TEST_F(ProjectFiles, FailedSavesKeepThePreviousFile)
{
    JobConfig c;
    // The parent is a file: nothing can be created.
    write("archivo", "x");
    // Both saves report false when the place for the new file cannot be created.
    EXPECT_FALSE(saveProjectFile(c, path("archivo") + "/p.corvel"));
    EXPECT_FALSE(saveStructureFile(c, path("no_hay/carpeta/e.corvels")));

    // The target is a folder: the rename fails and the temporary goes away.
    fs::create_directory(dir / "carpeta.corvel");
    EXPECT_FALSE(saveProjectFile(c, path("carpeta.corvel")));
    EXPECT_TRUE(fs::is_directory(dir / "carpeta.corvel"));

    // A line feed in a path cannot be kept in a line: refuse, keep the old file.
    const std::string p = write("p.corvel", "cell = 90\n");
    c.input = "dos\nlineas.stl";
    EXPECT_FALSE(saveProjectFile(c, p));
    EXPECT_EQ(test::readFile(p), "cell = 90\n");

    // None of the three failures left a temporary or any other new file behind.
    EXPECT_EQ(entries(), (std::vector<std::string>{"archivo", "carpeta.corvel", "p.corvel"}));
}

} // namespace
} // namespace cvl

namespace cvl {
namespace {

// Bed and margin lines come in the file's order (bed first): each must be
// checked against the other only once the whole file is read.
TEST_F(ProjectFiles, BedAndMarginAreCheckedTogetherAfterTheWholeFile)
{
    // Each case sets its keys in an order the file does not keep, since bed is written first. Case
    // 2 uses many digits near the limit, so rounding them on writing could turn an accepted pair
    // into a refused one. Case 3 takes its bed from a preset.
    const struct {
        std::vector<std::pair<std::string, std::string>> set;
        std::string bed;
        double margin;
    } cases[] = {
        {{{"margin", "0"}, {"bed", "12x12x12"}}, "12x12x12", 0},
        {{{"bed", "16.0000149x300x300"}, {"margin", "3.0000051"}}, "16.0000149x300x300", 3.0000051},
        {{{"margin", "0"}, {"printer", "bambu_a1mini"}, {"margin", "85"}}, "180x180x180", 85},
    };
    for (const auto& t : cases) {
        JobConfig c;
        for (const auto& [k, v] : t.set)
            ASSERT_EQ(setConfigValue(c, k, v), "") << k << "=" << v;
        const std::string p = path("p.corvel");
        ASSERT_TRUE(saveProjectFile(c, p));
        JobConfig back;
        EXPECT_EQ(loadProjectFile(back, p), std::vector<std::string>{}) << test::readFile(p);
        EXPECT_EQ(configText(back), configText(c));
        EXPECT_EQ(back.split.margin, t.margin);
        JobConfig bed;
        ASSERT_EQ(setConfigValue(bed, "margin", "0"), "");
        ASSERT_EQ(setConfigValue(bed, "bed", t.bed), "");
        // bed.split.printer.bedX is the bed text read on its own with margin 0, so the loaded bed
        // must equal the text whatever the margin.
        EXPECT_EQ(back.split.printer.bedX, bed.split.printer.bedX);
    }

    // A file whose bed and margin do not go together keeps the earlier ones,
    // with the range message on the line that completed the pair.
    const std::string p = write("mal.corvel", "bed = 12x12x12\ncell = 90\nmargin = 3\n");
    JobConfig c;
    EXPECT_EQ(loadProjectFile(c, p),
              std::vector<std::string>{p + ":3: valor fuera de rango para 'margin': 3 (la cama útil quedaría por "
                                           "debajo de 10 mm: bed=12x12x12, margin=3)"});
    EXPECT_EQ(c.split.printer.bedX, 256);
    EXPECT_EQ(c.split.margin, 3);
    EXPECT_EQ(c.params.patternParams.cell, 90);
}

// Every configuration the setter accepts must load again from its own file,
// with no message, and save to the same text.
TEST_F(ProjectFiles, RandomAcceptedConfigurationsRoundTrip)
{
    // A fixed seed makes every run draw the same sequence.
    std::mt19937 rng(20261216);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    auto number = [&](double lo, double hi) {
        char buf[64];
        // "%.*f" takes 0 to 8 decimals from pick(9), so numbers range from whole values to ones
        // with more digits than six significant places.
        std::snprintf(buf, sizeof buf, "%.*f", pick(9), uniform(lo, hi));
        return std::string(buf);
    };
    auto list = [&](int n, double lo, double hi) {
        std::string v;
        for (int i = 0; i < n; ++i)
            v += (i ? "," : "") + number(lo, hi);
        return v;
    };
    const char* texts[] = {"tabla.stl", "C:\\boards\\board#2.stl", " blancos ", "\"comillas\"", "", "a=b"};
    // Ranges reach past what the setter accepts, so many calls are refused. A refused call must
    // leave the configuration able to round-trip, and the loop below checks that.
    const std::vector<std::pair<std::string, std::function<std::string()>>> generators = {
        {"bed", [&] { return number(5, 400) + "x" + number(5, 400) + "x" + number(5, 400); }},
        {"margin", [&] { return number(0, 120); }},
        {"printer", [&] { return printerPresetNames()[size_t(pick(int(printerPresetNames().size())))]; }},
        {"skin_top", [&] { return number(-5, 20); }},
        {"rail_width", [&] { return number(0, 40); }},
        {"cell", [&] { return number(5, 500); }},
        {"wall", [&] { return number(-1, 30); }},
        {"density", [&] { return number(0, 3); }},
        {"seed", [&] { return std::to_string(int(rng())); }},
        {"extra_stringers", [&] { return list(pick(4), -300, 300); }},
        {"leash_pos", [&] { return list(4, -100, 2000); }},
        {"custom_box", [&] { return list(4, 0, 200); }},
        {"fin", [&] { return list(8, -45, 300); }},
        {"input", [&] { return std::string(texts[pick(6)]); }},
        {"out", [&] { return std::string(texts[pick(6)]); }},
        {"pattern", [&] { return std::string(pick(2) ? "hex" : "flow"); }},
    };
    const std::string p = path("azar.corvel");
    int accepted = 0;
    for (int n = 0; n < 10000; ++n) {
        JobConfig c;
        // pick(12) gives 0 to 11 and the loop runs down to 0, so each configuration gets 1 to 12
        // settings.
        for (int k = pick(12); k >= 0; --k) {
            const auto& [key, value] = generators[size_t(pick(int(generators.size())))];
            accepted += setConfigValue(c, key, value()).empty();
        }
        const std::string text = configText(c);
        test::writeFile(p, text);
        JobConfig back;
        std::vector<std::string> messages = loadProjectFile(back, p);
        // Whatever mix the setter took must save to text that loads with no message and prints
        // identically.
        ASSERT_EQ(messages, std::vector<std::string>{}) << text;
        ASSERT_EQ(configText(back), text);
    }
    // About 65000 calls are made (6.5 on average times 10000); more than 30000 must be accepted,
    // so the test cannot pass on refusals alone.
    EXPECT_GT(accepted, 30000);
}

} // namespace
} // namespace cvl

namespace cvl {
namespace {

// The temporary beside a file with the longest name a folder allows must
// still fit in a name.
TEST_F(ProjectFiles, LongestFileNameStillSaves)
{
    // 247 characters plus ".corvel" make a 254-character name.
    const std::string p = path(std::string(247, 'n') + ".corvel");
    ASSERT_TRUE(saveProjectFile(JobConfig{}, p));
    EXPECT_EQ(test::readFile(p), configText(JobConfig{}));
    // Only the saved file remains, so the temporary was renamed or removed.
    EXPECT_EQ(entries().size(), 1u);
}

} // namespace
} // namespace cvl

namespace cvl {
namespace {

// Everything a reader can set, also what no file holds.
std::string wholeRecord(const JobConfig& c)
{
    // configText leaves out res, write_full and the names and printed flags of custom fins; adding
    // them lets two records compare every field a load can set.
    std::string t = configText(c) + "res " + formatNumberExact(c.load.res) + " write_full " +
                    (c.write_full ? "1" : "0") + "\n";
    for (const FinBox& b : c.params.customFins)
        t += b.name + (b.printed ? " printed\n" : "\n");
    return t;
}

// Lines of keys, values and stray bytes, with every kind of line end.
std::string randomConfigBytes(std::mt19937& rng)
{
    // Built once: the structure key names plus the other written keys, keys a file never holds
    // (res, write_full), and names outside the written set, some differing only by case or a dash.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k(structureKeyNames().begin(), structureKeyNames().end());
        for (const char* p : {"input", "out", "units", "flip_up", "flip_nose", "res", "write_full", "printer", "bed",
                              "margin", "center_split", "density", "fin", "material", "rail-width", "Cell", "x"})
            k.push_back(p);
        return k;
    }();
    static const std::vector<std::string> tokens = {
        "1", "-7", "0.5", "12.3456789", "1e9", "1e-7", "256", "3.9", "nan", "inf", "-0", "yes", "no", "hex", "flow",
        "custom", "prusa_mk4", "pla", "in", ",", "x", "X", " ", "\t", "=", "#", "\"", "\"\"", "\r", "\\",
        "\xEF\xBB\xBF", "ñ", "C:\\tabla.stl", "20,40", "117,15.5,25.5,7.75", "150,-60,2,5,117,15.5,25.5,7.75",
        "300x300x400", "12x12x12", "100",
    };
    static const std::vector<std::string> separators = {"=", " = ", " =", "= ", "\t=\t"};
    static const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\n\n"};
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    // One token in six is a single byte drawn from rng, so any byte value can appear.
    auto token = [&] { return pick(6) ? tokens[pick(tokens.size())] : std::string(1, char(rng())); };
    std::string text;
    // pick(30) gives 0 to 29 lines.
    for (size_t line = pick(30); line > 0; --line) {
        // Three lines in four start with a key and a separator; the rest hold tokens only and
        // often have no '='.
        if (pick(4))
            text += keys[pick(keys.size())] + separators[pick(separators.size())];
        for (size_t k = pick(5); k > 0; --k)
            text += token();
        text += ends[pick(ends.size())];
    }
    return text;
}

// Whatever bytes a project or structure file holds, what was read saves to a
// text that reads back without a message, as the same record, and saves to
// the same text again.
TEST_F(ProjectFiles, RandomFilesReachAFixedPointAfterOneSave)
{
    // Pairs each reader with the writer of the same kind, so both kinds go through the same
    // checks.
    struct Kind {
        const char* name;
        std::vector<std::string> (*load)(JobConfig&, const std::string&);
        std::string (*text)(const JobConfig&);
    };
    const Kind kinds[] = {{"project", loadProjectFile, configText}, {"structure", loadStructureFile, structureText}};
    std::mt19937 rng(28);
    const std::string p = path("azar.corvel");
    size_t changed = 0;
    for (int n = 0; n < 2000; ++n) {
        const std::string bytes = randomConfigBytes(rng);
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + ": " + ::testing::PrintToString(bytes));
            test::writeFile(p, bytes);
            JobConfig first;
            // Messages from the first load are ignored, since random bytes are expected to be
            // partly refused.
            kind.load(first, p);
            // Counts loads that changed anything, to show random lines are not all refused.
            changed += wholeRecord(first) != wholeRecord(JobConfig{});
            const std::string saved = kind.text(first);
            test::writeFile(p, saved);
            JobConfig second;
            // After one save the text must load with no message and print identically.
            ASSERT_EQ(kind.load(second, p), std::vector<std::string>{}) << saved;
            ASSERT_EQ(kind.text(second), saved);
            test::writeFile(p, saved);
            JobConfig third;
            kind.load(third, p);
            // A third load of the same text must give the same whole record, including the fields
            // configText does not show.
            ASSERT_EQ(wholeRecord(third), wholeRecord(second));
        }
    }
    EXPECT_GT(changed, 800u);   // many lines are taken, not only refused
}

} // namespace
} // namespace cvl
