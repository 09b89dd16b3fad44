/*
 * Checks the BMP helpers: numbered frame file names, the byte layout of an uncompressed 24-bit
 * bitmap with its 54-byte header and rows padded to four bytes, black fill when pixel data runs
 * short, and a false result when a file cannot be written. The layout test reads header fields
 * back with the little-endian readers below and compares every pixel and padding byte with a
 * pattern that encodes the byte's own row, column and channel.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/view/bmp_file_internal.h"
#include "support/temp_dir.h"

using namespace cvl;

namespace {

// Little-endian 32-bit read of four bytes from `at`, the order BMP header fields are stored in;
// bytes 36 00 00 00 give 54.
uint32_t u32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// 16-bit counterpart, used for the planes and bits-per-pixel fields at offsets 26 and 28.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

} // namespace

TEST(FrameFileName, NumbersGoBeforeTheExtensionOfTheFileNameOnly)
{
    struct Case {
        const char* path;
        int frame, count;
        const char* expected;
    };
    // A count of 0 or 1 leaves the name as it is. Otherwise the frame is zero-padded to three
    // digits, or more when it needs them (1234), and goes before the last extension only. A dot in
    // a directory name is not an extension, so /tmp/run.1/shot gets the number at its end.
    const Case cases[] = {
        {"/tmp/a.bmp", 0, 1, "/tmp/a.bmp"},
        {"/tmp/a.bmp", 0, 0, "/tmp/a.bmp"},
        {"/tmp/a.bmp", 0, 3, "/tmp/a_000.bmp"},
        {"/tmp/a.bmp", 2, 3, "/tmp/a_002.bmp"},
        {"/tmp/a.b.bmp", 1, 3, "/tmp/a.b_001.bmp"},
        {"/tmp/shot", 1, 3, "/tmp/shot_001"},
        {"/tmp/run.1/shot", 0, 3, "/tmp/run.1/shot_000"},
        {"/tmp/run.1/shot.bmp", 2, 3, "/tmp/run.1/shot_002.bmp"},
        {"shot.bmp", 12, 20, "shot_012.bmp"},
        {"shot", 1234, 2000, "shot_1234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameFileName(c.path, c.frame, c.count), c.expected) << c.path << " frame " << c.frame;
}

TEST(BmpFile, RowsArePaddedToFourBytesBottomRowFirstInBlueGreenRed)
{
    for (int width = 1; width <= 4; ++width) {
        SCOPED_TRACE(width);
        const int height = 2;
        // These three checks fix the stride as the row length rounded up to a multiple of four:
        // width 1 gives 3 bytes padded to 4, width 4 gives 12, already aligned.
        const size_t stride = bmpStride(width);
        EXPECT_EQ(stride % 4, 0u);
        EXPECT_GE(stride, size_t(width) * 3);
        EXPECT_LT(stride, size_t(width) * 3 + 4);

        // Pixel (x, row) holds blue = 10 row + x, green = 100 + x, red = 200 + row.
        std::vector<uint8_t> rows;
        // Input is blue, green, red per pixel with row 0 first, and the checks below expect row 0
        // right after the header at offset 54, so a swapped row or channel shows as a wrong value.
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) rows.insert(rows.end(), {uint8_t(10 * row + x), uint8_t(100 + x), uint8_t(200 + row)});
        const auto bytes = bmpFileBytes(width, height, rows);

        ASSERT_EQ(bytes.size(), 54 + stride * height);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        // The file size at 2 must equal the whole buffer, followed by a reserved zero, the pixel
        // offset 54, the info header size 40, width, height, one plane and 24 bits per pixel.
        EXPECT_EQ(u32(bytes, 2), bytes.size());
        EXPECT_EQ(u32(bytes, 6), 0u);
        EXPECT_EQ(u32(bytes, 10), 54u);
        EXPECT_EQ(u32(bytes, 14), 40u);
        EXPECT_EQ(u32(bytes, 18), uint32_t(width));
        EXPECT_EQ(u32(bytes, 22), uint32_t(height));
        EXPECT_EQ(u16(bytes, 26), 1);
        EXPECT_EQ(u16(bytes, 28), 24);
        for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(u32(bytes, at), 0u) << at;

        for (int row = 0; row < height; ++row) {
            const size_t start = 54 + stride * size_t(row);
            for (int x = 0; x < width; ++x) {
                EXPECT_EQ(bytes[start + 3 * x], 10 * row + x);
                EXPECT_EQ(bytes[start + 3 * x + 1], 100 + x);
                EXPECT_EQ(bytes[start + 3 * x + 2], 200 + row);
            }
            // Bytes between 3 * width and the stride must be zero.
            for (size_t pad = size_t(width) * 3; pad < stride; ++pad) EXPECT_EQ(bytes[start + pad], 0) << "row " << row;
        }
    }
}

TEST(BmpFile, ShortPixelDataIsFilledWithBlackNotReadPastItsEnd)
{
    // Three bytes for a 2x2 image give a stride of 8 (6 rounded up), so 54 + 16 bytes. The first
    // pixel keeps its data, and every byte after it, padding included, must be zero.
    const auto bytes = bmpFileBytes(2, 2, {1, 2, 3});
    ASSERT_EQ(bytes.size(), 54u + 8 * 2);
    EXPECT_EQ(bytes[54], 1);
    for (size_t i = 57; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(BmpFile, WritingReportsAFileThatCannotBeCreated)
{
    test::TempDir dir;
    const std::vector<uint8_t> bytes = bmpFileBytes(1, 1, {1, 2, 3});
    EXPECT_TRUE(writeFileBytes(dir.file("a.bmp"), bytes));
    EXPECT_EQ(test::readFile(dir.file("a.bmp")).size(), bytes.size());
    // A missing parent folder and a path that names an existing folder must both give false.
    EXPECT_FALSE(writeFileBytes(dir.file("missing/a.bmp"), bytes));
    EXPECT_FALSE(writeFileBytes(dir.path.string(), bytes));   // a folder
}
