// 24-bit uncompressed BMP files as screenshot mode writes them (little-endian
// headers, rows bottom first in blue-green-red order, each padded with zero
// bytes to a multiple of 4), and the file name of each frame of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvl {

inline constexpr size_t kBmpHeaderBytes = 54;

// The whole file. `bgrRows` holds `height` rows of width x 3 bytes, bottom
// row first, with no padding (as OpenGL reads them at pack alignment 1).
std::vector<uint8_t> bmpFileBytes(int width, int height, const std::vector<uint8_t>& bgrRows);

// Replaces the file at `path` (UTF-8) whole with `bytes` (see atomic_file.h);
// false when it cannot be written completely, and the old file stays.
bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The file of frame `frame`: the shot path itself for a single frame; else
// "_%03d" of the frame put before the last "." of the file name, or after the
// name when it has none (a dot in a folder name does not count).
std::string frameFileName(const std::string& shotPath, int frame, int frameCount);

} // namespace cvl
