/*
 * Reads STL files into triangle lists and writes meshes as binary STL. readStl opens the file
 * under a size cap and reads the 84-byte prefix. When the little-endian count in that prefix
 * matches the file size exactly, it parses the 50-byte records in blocks. Otherwise it reads the
 * whole file as text and keeps the three numbers after each standalone "vertex" word. Writing
 * builds the full byte image in memory, with unit normals it computes itself, and passes it to
 * replaceFile.
 */
#include "geometry/stl.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "geometry/atomic_file.h"
#include "geometry/file_read.h"

namespace cvl {

namespace {

// An 80-byte header and a 4-byte triangle count make the 84-byte prefix. Each record holds 12
// floats of 4 bytes (normal plus three corners), then a 2-byte attribute: 48 + 2 = 50.
constexpr size_t kHeaderSize = 80;
constexpr size_t kPrefixSize = 84;
constexpr size_t kRecordSize = 50;
// Ten million triangles in binary, far more than any board needs.
constexpr size_t kMaxStlBytes = size_t(512) << 20;

// The value is assembled from single bytes as little-endian, so the result does not depend on the
// host's byte order.
uint32_t readU32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float readF32(const char* p)
{
    uint32_t u = readU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

void putU32(char* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i) p[i] = char((u >> (8 * i)) & 0xff);
}

void putF32(char* p, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putU32(p, u);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// strtod's reading of one number (C locale): a number that cannot be read is
// 0 and consumes nothing. The common decimal case goes through from_chars.
double readNumber(const char* s, const char* end, const char*& stop)
{
    const char* p = s;
    while (p < end && isBlank(*p)) ++p;
    const char* q = p;
    // from_chars rejects a leading '+', so it is skipped here when a digit or point follows.
    if (q + 1 < end && *q == '+' && (std::isdigit((unsigned char)q[1]) || q[1] == '.')) ++q;
    double v = 0;
    auto [ptr, ec] = std::from_chars(q, end, v);
    // On "0x1p3", from_chars reads 0 and stops at 'x', so hexadecimal input is left to strtod
    // instead.
    if (ec == std::errc() && !(ptr < end && (*ptr == 'x' || *ptr == 'X'))) {
        stop = ptr;
        return v;
    }
    char* e = nullptr;
    // strtod starts again from s: it skips the blanks itself, and when nothing converts, e equals
    // s, so stop does not move.
    v = std::strtod(s, &e);
    stop = e;
    return v;
}

std::runtime_error cannotOpen(const std::string& path)
{
    return std::runtime_error("No se puede abrir el STL: " + path);
}

void openStl(const std::string& path, RegularFile& file)
{
    // CannotOpen breaks out of the switch to the final throw, which also catches any value not
    // listed.
    switch (openRegularFile(path, kMaxStlBytes, file)) {
    case FileRead::Ok:
        return;
    case FileRead::NotRegular:
        throw std::runtime_error("No se puede abrir el STL: " + path + " (no es un archivo normal)");
    case FileRead::TooLarge:
        throw std::runtime_error("El STL es demasiado grande (más de " + std::to_string(kMaxStlBytes >> 20) +
                                 " MB): " + path);
    case FileRead::CannotOpen:
        break;
    }
    throw cannotOpen(path);
}

// Records are parsed as they are read, a block at a time: neither a copy of
// the file nor a zeroed array is made, only the triangles themselves.
std::vector<Tri> readBinary(RegularFile& file, uint32_t n, const std::string& path)
{
    constexpr size_t kBlockRecords = 16384;
    std::vector<Tri> tris;
    // n is trusted here because the caller matched it against a file size capped at 512 MB, which
    // is about 10.7 million records at most.
    tris.reserve(n);
    std::vector<char> block(kBlockRecords * kRecordSize);
    // Corners sit at offsets 12, 24 and 36. The stored normal and the attribute bytes are ignored.
    auto corner = [](const char* c) { return Vec3{readF32(c), readF32(c + 4), readF32(c + 8)}; };
    for (size_t left = n; left > 0;) {
        // For n = 20000, the first block reads 16384 records and the second reads 3616.
        const size_t count = std::min(left, kBlockRecords);
        size_t got = 0;
        if (!readFully(file, block.data(), count * kRecordSize, got))
            throw cannotOpen(path);
        if (got != count * kRecordSize)   // the file shrank while it was read
            throw std::runtime_error("STL no válido: " + path);
        for (const char* rec = block.data(); rec < block.data() + got; rec += kRecordSize)
            tris.push_back({corner(rec + 12), corner(rec + 24), corner(rec + 36)});
        left -= count;
    }
    return tris;
}

// Only the word "vertex" standing alone starts a point: a solid named
// "myvertexes" or a comment must not add one.
std::vector<Tri> readText(const std::string& data, const std::string& path)
{
    static constexpr char kWord[] = "vertex";
    constexpr size_t kLen = sizeof(kWord) - 1;
    const char* begin = data.c_str();
    const char* end = begin + data.size();
    std::vector<Vec3> points;
    const char* p = begin;
    while (p < end) {
        const char* hit = static_cast<const char*>(memmem(p, size_t(end - p), kWord, kLen));
        if (!hit) break;
        const char* after = hit + kLen;
        // The match must be at the start or follow a blank, and it must be followed by a blank.
        // Otherwise the search resumes one byte further on.
        if ((hit != begin && !isBlank(hit[-1])) || after >= end || !isBlank(*after)) {
            p = hit + 1;
            continue;
        }
        Vec3 v;
        // An unreadable coordinate becomes 0 and p stays put, but the next search still starts
        // past the word, so the scan keeps moving.
        v.x = readNumber(after, end, p);
        v.y = readNumber(p, end, p);
        v.z = readNumber(p, end, p);
        points.push_back(v);
    }
    // Seven vertex points, for example, are rejected, since they do not form whole triangles.
    if (points.empty() || points.size() % 3 != 0)
        throw std::runtime_error("STL no válido: " + path);
    std::vector<Tri> tris(points.size() / 3);
    for (size_t i = 0; i < tris.size(); ++i)
        tris[i] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    return tris;
}

void writeRecord(char* rec, const Vec3& a, const Vec3& b, const Vec3& c)
{
    double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // The cross product (b−a)×(c−a) follows the corner order. A degenerate triangle has len 0 and
    // keeps a zero normal.
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0) {
        nx /= len;
        ny /= len;
        nz /= len;
    }
    const double values[12] = {nx, ny, nz, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    for (int i = 0; i < 12; ++i) putF32(rec + 4 * i, float(values[i]));
    rec[48] = rec[49] = 0;
}

} // namespace

std::vector<Tri> readStl(const std::string& path)
{
    RegularFile file;
    openStl(path, file);
    // Binary when the count in the prefix gives the file's size; text otherwise.
    char prefix[kPrefixSize];
    size_t got = 0;
    if (!readFully(file, prefix, kPrefixSize, got))
        throw cannotOpen(path);
    if (got == kPrefixSize) {
        const uint64_t n = readU32(prefix + kHeaderSize);
        // n is 64-bit so the product cannot wrap: two triangles need exactly 84 + 100 = 184 bytes.
        if (file.size == kPrefixSize + kRecordSize * n)
            return readBinary(file, uint32_t(n), path);
    }
    std::string data(prefix, got);
    // The buffer is sized from the reported size, then trimmed to what was actually read, in case
    // the file changed meanwhile.
    data.resize(size_t(std::max<uint64_t>(file.size, got)));
    size_t rest = 0;
    if (!readFully(file, data.data() + got, data.size() - got, rest))
        throw cannotOpen(path);
    data.resize(got + rest);
    return readText(data, path);
}

std::string stlBytes(const Mesh& mesh, const std::string& header)
{
    const size_t count = mesh.triangles.size();
    std::string bytes(kPrefixSize + kRecordSize * count, '\0');
    // At most 79 header bytes are copied, so byte 79 and any unused header bytes stay zero.
    std::memcpy(bytes.data(), header.data(), std::min(header.size(), kHeaderSize - 1));
    putU32(bytes.data() + kHeaderSize, uint32_t(count));
    char* rec = bytes.data() + kPrefixSize;
    for (const auto& t : mesh.triangles) {
        writeRecord(rec, mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]);
        rec += kRecordSize;
    }
    return bytes;
}

void writeStl(const std::string& path, const Mesh& mesh, const std::string& header)
{
    replaceFile(path, stlBytes(mesh, header));
}

} // namespace cvl
