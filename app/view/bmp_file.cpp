/*
 * Builds a 24-bit BMP in memory and writes it through tryReplaceFile. put16 and put32 write a
 * 14-byte file header and a 40-byte info header little-endian (54 bytes together), followed by the
 * pixel rows, each padded to bmpStride. frameFileName gives each frame of a multi-frame run its
 * own numbered name.
 */
#include "app/view/bmp_file.h"
#include "app/view/bmp_file_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "geometry/atomic_file.h"

namespace cvl {

namespace {

constexpr uint32_t kInfoHeaderBytes = 40;

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

size_t bmpStride(int width)
{
    // A negative width counts as 0.
    const size_t row = size_t(std::max(width, 0)) * 3;
    // Rounds up to a multiple of 4: width 5 gives 15 bytes, stored as 16; width 4 gives 12, kept.
    return (row + 3) & ~size_t(3);
}

std::vector<uint8_t> bmpFileBytes(int width, int height, const std::vector<uint8_t>& bgrRows)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const size_t stride = bmpStride(width);
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> out;
    out.reserve(kBmpHeaderBytes + stride * size_t(height));
    out.push_back('B');
    out.push_back('M');
    // The file size field counts the headers and the padded rows: a 5 x 2 image gives 54 + 16 x 2
    // = 86.
    put32(out, uint32_t(kBmpHeaderBytes + stride * size_t(height)));
    put16(out, 0);
    put16(out, 0);
    put32(out, uint32_t(kBmpHeaderBytes));
    put32(out, kInfoHeaderBytes);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));   // positive: bottom row first
    put16(out, 1);                  // planes
    put16(out, 24);                 // bits per pixel
    for (int i = 0; i < 6; ++i) put32(out, 0);   // compression, size, resolutions, colours
    for (int y = 0; y < height; ++y) {
        const size_t from = size_t(y) * rowBytes;
        // A short bgrRows never gets read past its end. Each row copies only the bytes that exist,
        // and the rest of the row and its padding become zero (black).
        const size_t have = from < bgrRows.size() ? std::min(rowBytes, bgrRows.size() - from) : 0;
        if (have > 0) out.insert(out.end(), bgrRows.begin() + from, bgrRows.begin() + from + have);
        out.resize(out.size() + (stride - have), 0);
    }
    return out;
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // True only when tryReplaceFile gives back an empty string.
    return tryReplaceFile(path, text).empty();
}

std::string frameFileName(const std::string& shotPath, int frame, int frameCount)
{
    if (frameCount <= 1) return shotPath;
    char number[16];
    // At least three digits: frame 7 gives "_007", frame 1234 gives "_1234".
    std::snprintf(number, sizeof number, "_%03d", frame);
    const size_t slash = shotPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = shotPath.find_last_of('.');
    // Only '/' separates folders: "shots/a.b/pic" gives "shots/a.b/pic_007", and "shots/pic.bmp"
    // gives "shots/pic_007.bmp".
    if (dot == std::string::npos || dot < nameStart) return shotPath + number;
    return shotPath.substr(0, dot) + number + shotPath.substr(dot);
}

} // namespace cvl
