/*
 * Tests for the STL reader and writer: readStl turns a binary or text file into a list of
 * triangles, and writeStl writes a Mesh as binary with an 80-byte header. Each test gets its own
 * temporary folder from the StlFiles fixture. Binary input is built byte by byte with small
 * little-endian helpers, so layout checks do not depend on the writer. Failures are checked by
 * their exact runtime_error message, and real boards are checked against known counts, extents and
 * volumes when their files are present.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

#include "geometry/mesh_ops.h"
#include "geometry/stl.h"
#include "support/temp_dir.h"

using namespace cvl;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh TempDir, so names such as "header.stl" can be reused across tests without
// clashing.
class StlFiles : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return tmp.file(name); }

    // Writes the bytes under the temporary folder and returns the full path, ready to hand to
    // readStl.
    std::string put(const std::string& name, const std::string& bytes) const
    {
        test::writeFile(file(name), bytes);
        return file(name);
    }

    test::TempDir tmp;
    // Binds to tmp.path when the fixture is built, so it must stay declared after tmp.
    const fs::path& dir = tmp.path;
};

// Little-endian 32-bit encoding: 2 becomes bytes 02 00 00 00, which is the order the binary count
// and floats use.
std::string u32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char((v >> (8 * i)) & 0xff);
    return s;
}

// memcpy copies the float's bits into the integer without reinterpreting pointers, then u32 lays
// them out little-endian.
std::string f32(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u32(u);
}

// Inverse of f32: assembles four little-endian bytes at offset into a float, so written records
// can be read back without readStl.
float floatAt(const std::string& bytes, size_t offset)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// resize both pads a short header with NULs and cuts a long one to 80 bytes. The count is not
// checked against the records, so tests can make them disagree.
std::string binaryStl(const std::string& header, uint32_t count, const std::string& records)
{
    std::string h = header;
    h.resize(80, '\0');
    return h + u32(count) + records;
}

// One 50-byte binary record: a 12-byte normal, nine corner floats (36 bytes) and 2 attribute
// bytes. The list is not checked to hold nine values.
std::string record(std::initializer_list<float> nine)
{
    std::string r = f32(9) + f32(9) + f32(9);   // a normal the reader must ignore
    for (float f : nine) r += f32(f);
    // The length is given because the embedded NUL would otherwise end the literal early. A
    // nonzero attribute shows that it is ignored.
    return r + std::string("\x07\x00", 2);
}

const char* kFacet =
    "  facet normal 0 0 1\n"
    "    outer loop\n"
    "      vertex 0 0 0\n"
    "      vertex 1 0 0\n"
    "      vertex 0 1 0\n"
    "    endloop\n"
    "  endfacet\n";

// Every coordinate (10.5, 20.25, -3.125) is exact in a float, so a round trip can be compared with
// EXPECT_EQ.
Mesh tetra()
{
    Mesh m;
    m.vertices = {{0, 0, 0}, {10.5, 0, 0}, {0, 20.25, 0}, {0, 0, -3.125}};
    m.triangles = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    return m;
}

// Passes only if readStl throws runtime_error with exactly this text. Any other exception type
// escapes and fails the test.
void expectFailure(const std::string& path, const std::string& message)
{
    try {
        readStl(path);
        ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

} // namespace

TEST_F(StlFiles, BinaryRoundTrip)
{
    Mesh m = tetra();
    const std::string path = file("tetra.stl");
    writeStl(path, m, "solid tetra");   // a "solid" header does not make it text
    // 84 bytes of header and count, plus 50 per triangle: 84 + 200 = 284.
    EXPECT_EQ(fs::file_size(path), 84u + 50u * 4u);

    std::vector<Tri> tris = readStl(path);
    ASSERT_EQ(tris.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // Pointers let corners a, b and c be walked in the same order as the triangle's indices.
        const Vec3* got[3] = {&tris[i].a, &tris[i].b, &tris[i].c};
        for (int k = 0; k < 3; ++k) {
            const Vec3& want = m.vertices[m.triangles[i][k]];
            EXPECT_EQ(got[k]->x, want.x);
            EXPECT_EQ(got[k]->y, want.y);
            EXPECT_EQ(got[k]->z, want.z);
        }
    }
}

// Large files are read a block of records at a time: every triangle of
// several blocks and a part block comes back, in order.
TEST_F(StlFiles, BinaryOfManyBlocksRoundTrips)
{
    Mesh m;
    const uint32_t count = 40000;
    for (uint32_t i = 0; i < count; ++i) {
        // Multiples of 0.25 up to 9999.75 are exact in a float, so the sampled values compare
        // equal.
        const float x = float(i) * 0.25f;
        m.vertices.push_back({x, 1, 2});
        m.vertices.push_back({x + 1, float(i % 97), 3});
        m.vertices.push_back({x, 5, float(i % 13)});
        m.triangles.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    const std::string path = file("many.stl");
    writeStl(path, m, "many");
    const std::vector<Tri> tris = readStl(path);
    ASSERT_EQ(tris.size(), size_t(count));
    // Samples 0, 997, …, 39880. The last record, 39999, is missed, hence the separate check after
    // the loop.
    for (uint32_t i = 0; i < count; i += 997) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tris[i].a.x, m.vertices[3 * i].x);
        EXPECT_EQ(tris[i].b.y, m.vertices[3 * i + 1].y);
        EXPECT_EQ(tris[i].c.z, m.vertices[3 * i + 2].z);
    }
    EXPECT_EQ(tris.back().c.z, m.vertices.back().z);
}

TEST_F(StlFiles, WrittenRecordLayout)
{
    Mesh m;
    m.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    m.triangles = {{0, 1, 2}, {3, 4, 5}};
    const std::string path = file("layout.stl");
    writeStl(path, m, "h");
    const std::string bytes = test::readFile(path);
    // Two records of 50 bytes each.
    ASSERT_EQ(bytes.size(), 84u + 100u);
    // A count of 2 fills only the low byte. The next check shows the other three bytes are zero.
    EXPECT_EQ(uint8_t(bytes[80]), 2);
    EXPECT_EQ(bytes.substr(81, 3), std::string(3, '\0'));

    // Unit normal of (b - a) x (c - a), then corners in index order.
    const float first[12] = {0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0};
    // (2,0,0) × (0,3,0) = (0,0,6), scaled to (0,0,1), followed by the corners (0,0,0), (2,0,0) and
    // (0,3,0).
    for (int i = 0; i < 12; ++i) EXPECT_EQ(floatAt(bytes, 84 + 4 * i), first[i]) << i;
    EXPECT_EQ(bytes.substr(84 + 48, 2), std::string(2, '\0'));

    // Collinear corners: the zero cross product is written as it is.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(floatAt(bytes, 134 + 4 * i), 0.0f) << i;
    // The second record starts at 84 + 50 = 134. Corners (1,1,1), (2,2,2) and (3,3,3) are
    // collinear, and dividing the zero vector by its length would give NaN.
    EXPECT_FALSE(std::isnan(floatAt(bytes, 134)));
    // 134 + 12 + 32 is the record's last float, c.z = 3.
    EXPECT_EQ(floatAt(bytes, 134 + 12 + 32), 3.0f);
}

TEST_F(StlFiles, HeaderIsCutAndPadded)
{
    struct Case { std::string header; std::string expected; };
    // The kept text is capped at 79 characters plus a NUL. Inputs of 100, 80 and 79 characters all
    // yield 79 'h' followed by one NUL, and shorter ones are padded with NULs.
    const Case cases[] = {
        {std::string(100, 'h'), std::string(79, 'h') + std::string(1, '\0')},
        {std::string(80, 'h'), std::string(79, 'h') + std::string(1, '\0')},
        {std::string(79, 'h'), std::string(79, 'h') + std::string(1, '\0')},
        {"0123456789", "0123456789" + std::string(70, '\0')},
        {"", std::string(80, '\0')},
    };
    for (const Case& c : cases) {
        const std::string path = file("header.stl");
        // The same path serves every case, so each write must replace the previous file.
        writeStl(path, Mesh{}, c.header);
        const std::string bytes = test::readFile(path);
        ASSERT_EQ(bytes.size(), 84u) << c.header.size();
        EXPECT_EQ(bytes.substr(0, 80), c.expected) << c.header.size();
        EXPECT_EQ(bytes.substr(80), std::string(4, '\0'));
    }
}

TEST_F(StlFiles, EmptyBinaryReadsAsNoTriangles)
{
    // 84 bytes with a zero count match the binary size, so even a "solid" header reads as binary
    // with no triangles.
    const std::string path = put("empty.stl", binaryStl("solid nothing", 0, ""));
    EXPECT_TRUE(readStl(path).empty());
}

TEST_F(StlFiles, BinaryIgnoresNormalAndAttribute)
{
    const std::string path =
        put("one.stl", binaryStl("x", 1, record({1, 2, 3, 4, 5, 6, 7.5f, -8, 9})));
    std::vector<Tri> tris = readStl(path);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0].a.x, 1);
    EXPECT_EQ(tris[0].b.y, 5);
    EXPECT_EQ(tris[0].c.x, 7.5);
    EXPECT_EQ(tris[0].c.y, -8);
    EXPECT_EQ(tris[0].c.z, 9);
}

TEST_F(StlFiles, WrongSizeIsReadAsText)
{
    // One stray byte: not binary, and there is no vertex text in it.
    const std::string one = record({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // 135 bytes where one record needs 134, so the file falls back to text, which has no vertex
    // lines and fails.
    const std::string path = put("extra.stl", binaryStl("x", 1, one) + "!");
    expectFailure(path, "STL no válido: " + path);

    // A count whose size only matches when the arithmetic wraps at 32 bits.
    struct Case { uint32_t count; std::string records; };
    // 50 × 2^31 = 25 × 2^32, which is 0 modulo 2^32. Adding one record gives 50, so the totals are
    // 84 and 134.
    const Case cases[] = {
        {0x80000000u, ""},         // 84 + 50 * 2^31 wraps to 84
        {0x80000001u, one},        // ... and to 134 with one record
    };
    for (const Case& c : cases) {
        const std::string p = put("wrap.stl", binaryStl("x", c.count, c.records));
        expectFailure(p, "STL no válido: " + p);
    }
}

TEST_F(StlFiles, TextFacets)
{
    // The numbers cover an exponent, a leading plus, a missing leading zero and a capital E, with
    // tabs as separators.
    std::string text = "solid board\n";
    text += kFacet;
    text += "  facet normal 0 0 1\n   outer loop\n"
            "\tvertex 1.5e1 -2 +3.25\n\tvertex -0.5 .25 1E-2\n\tvertex 7 8 9\n"
            "   endloop\n  endfacet\nendsolid board\n";
    std::vector<Tri> tris = readStl(put("text.stl", text));
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_EQ(tris[0].b.x, 1);
    EXPECT_EQ(tris[0].c.y, 1);
    EXPECT_EQ(tris[1].a.x, 15);
    EXPECT_EQ(tris[1].a.y, -2);
    EXPECT_EQ(tris[1].a.z, 3.25);
    EXPECT_EQ(tris[1].b.x, -0.5);
    EXPECT_EQ(tris[1].b.y, 0.25);
    EXPECT_EQ(tris[1].b.z, 0.01);
    EXPECT_EQ(tris[1].c.z, 9);
}

TEST_F(StlFiles, TextWithoutUsablePoints)
{
    struct Case { const char* name; std::string text; };
    std::string lostOne = std::string("solid s\n") + kFacet + kFacet;
    // rfind removes the last "vertex 0 1 0" line, leaving five vertex lines. The tests expect an
    // error, not one triangle and a leftover.
    lostOne.erase(lostOne.rfind("      vertex 0 1 0\n"), std::strlen("      vertex 0 1 0\n"));
    const Case cases[] = {
        {"capitals", "solid s\n facet normal 0 0 1\n  outer loop\n   VERTEX 0 0 0\n"
                     "   VERTEX 1 0 0\n   VERTEX 0 1 0\n  endloop\n endfacet\nendsolid s\n"},
        {"lost vertex line", lostOne},
        {"empty file", ""},
        {"only a name", "solid nothing\nendsolid nothing\n"},
    };
    for (const Case& c : cases) {
        const std::string path = put("bad.stl", c.text);
        SCOPED_TRACE(c.name);
        expectFailure(path, "STL no válido: " + path);
    }
}

TEST_F(StlFiles, VertexInsideOtherWordsIsNoPoint)
{
    struct Case { const char* name; std::string text; };
    // Each case puts "vertex" where the tests expect no point: inside a longer word, after another
    // word, with no numbers after it, or glued to a digit. Only kFacet's triangle remains.
    const Case cases[] = {
        {"solid name", std::string("solid myvertexes\n") + kFacet + "endsolid myvertexes\n"},
        {"comment", std::string("solid s\n; exported vertex-colours off, novertex 5 5 5\n") + kFacet},
        {"word at the end", std::string("solid s\n") + kFacet + "endsolid vertex"},
        {"glued to a number", std::string("solid s\n") + kFacet + "vertex1 2 3\n"},
    };
    for (const Case& c : cases) {
        std::vector<Tri> tris;
        ASSERT_NO_THROW(tris = readStl(put("named.stl", c.text))) << c.name;
        ASSERT_EQ(tris.size(), 1u) << c.name;
        EXPECT_EQ(tris[0].a.x, 0) << c.name;
        EXPECT_EQ(tris[0].b.x, 1) << c.name;
        EXPECT_EQ(tris[0].c.y, 1) << c.name;
    }
}

TEST_F(StlFiles, UnreadableNumbersCountAsZero)
{
    const std::string text =
        "solid s\nfacet\nouter loop\n"
        "vertex 1 abc 3\n"        // 1, then 0 twice: the bad text stops the point
        "vertex 4 5\n"            // the third number is taken from the next line's word
        "vertex 7 8 9\n"
        "endloop\nendfacet\n";
    // Still one triangle: the six numbers of the first two lines, filled as the comments above
    // describe, and the third line make three corners.
    std::vector<Tri> tris = readStl(put("lenient.stl", text));
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0].a.x, 1);
    EXPECT_EQ(tris[0].a.y, 0);
    EXPECT_EQ(tris[0].a.z, 0);
    EXPECT_EQ(tris[0].b.x, 4);
    EXPECT_EQ(tris[0].b.y, 5);
    EXPECT_EQ(tris[0].b.z, 0);
    EXPECT_EQ(tris[0].c.x, 7);
    EXPECT_EQ(tris[0].c.z, 9);
}

TEST_F(StlFiles, OpenFailures)
{
    const std::string missing = file("missing.stl");
    // A missing file and a folder share the same opening message, and only the folder adds the
    // "not a regular file" note.
    expectFailure(missing, "No se puede abrir el STL: " + missing);
    // A folder opens on some systems but cannot be read.
    expectFailure(dir.string(), "No se puede abrir el STL: " + dir.string() + " (no es un archivo normal)");

    // Writing into a missing folder names the folder as the cause rather than a generic write
    // failure.
    const std::string nowhere = file("no/such/folder/out.stl");
    try {
        writeStl(nowhere, tetra(), "x");
        ADD_FAILURE() << "no error writing into a missing folder";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "No se puede escribir: " + nowhere + " (la carpeta no existe)");
    }
}

TEST_F(StlFiles, FailedWriteIsReported)
{
    // A device is never replaced by a file, nor written as if it were one.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    try {
        writeStl("/dev/full", tetra(), "x");
        ADD_FAILURE() << "a device passed for a written file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "No se puede escribir: /dev/full (no es un archivo normal)");
    }
    // The device must still be a character device afterwards, so it was not replaced by a file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A board path that is no regular file fails at once: a device would be read
// until memory runs out, a named pipe would wait for ever.
TEST_F(StlFiles, OnlyRegularFilesAreRead)
{
    const std::string fifo = file("tubo.stl");
    // A named pipe opened for reading would block with no writer, so the test depends on the
    // reader refusing it before it opens.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        // /dev/zero may be absent on some systems. The fifo was just created.
        if (!fs::exists(path))
            continue;
        expectFailure(path, "No se puede abrir el STL: " + path + " (no es un archivo normal)");
    }
}

TEST_F(StlFiles, WriteReplacesExistingFile)
{
    // 5000 bytes shrinking to 284 shows the old content is fully replaced, not overwritten in
    // place.
    const std::string path = put("old.stl", std::string(5000, 'z'));
    writeStl(path, tetra(), "new");
    EXPECT_EQ(fs::file_size(path), 84u + 200u);
    EXPECT_EQ(readStl(path).size(), 4u);
}

TEST_F(StlFiles, Utf8Path)
{
    // A non-ASCII file name must survive both writing and reading.
    const std::string path = file("tabla_número_1.stl");
    writeStl(path, tetra(), "x");
    EXPECT_EQ(readStl(path).size(), 4u);
}

TEST(RealBoards, TextBoardsReadWhole)
{
    // Boards live under CVL_TESTDATA, and the whole test is skipped when the stl folder is absent.
    const fs::path root = fs::path(CVL_TESTDATA);
    if (!fs::exists(root / "stl")) GTEST_SKIP() << "no test boards";

    // Triangle count, extents along x / y / z and the open mesh's volume in
    // litres, sign dropped (every file is wound inside out).
    struct Case { const char* name; size_t tris; double ex, ey, ez, litres; };
    // A negative volume marks files whose triangle count is the only thing checked.
    const Case cases[] = {
        {"stl/MyShortboard.stl", 8000, 1879.4, 142.0, 470.2, 26.2},
        {"stl/Funboard1690_2.stl", 8000, 1689.8, 125.7, 421.5, 20.8},
        {"stl/Longboard1690.stl", 8000, 1689.8, 97.3, 424.9, 21.5},
        {"stl/WaveSup_1.stl", 8000, 2743.0, 154.2, 753.5, 100.8},
        {"bad/WS_DECK_bullnose_2.stl", 2862, 0, 0, 0, -1},
        {"bad/bullnose.stl", 581, 0, 0, 0, -1},
        {"bad/flatcollision.stl", 66, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!fs::exists(root / c.name)) continue;
        Board b;
        b.triangles = readStl((root / c.name).string());
        ASSERT_EQ(b.triangles.size(), c.tris);
        if (c.litres < 0) continue;
        Mesh m = boardMesh(b);
        Vec3 lo, hi;
        meshBounds(m, lo, hi);
        EXPECT_NEAR(hi.x - lo.x, c.ex, 0.05);
        EXPECT_NEAR(hi.y - lo.y, c.ey, 0.05);
        EXPECT_NEAR(hi.z - lo.z, c.ez, 0.05);
        // Dividing by 1e6 turns cubic millimetres into litres: 26.2e6 mm³ is 26.2 litres.
        double v = meshVolume(m) / 1e6;
        EXPECT_LT(v, 0);
        EXPECT_NEAR(-v, c.litres, 0.05);
    }
}
