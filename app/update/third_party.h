// The work of others inside the program, as the credits panel lists it: each
// part with its licence and the file in licencias/ that holds the licence text.
#pragma once

#include <array>

namespace cvl {

enum class PartUse {
    Linked,          // a shared library the program names
    CompiledIn,      // headers or a static library built into the program
    ReadAtRunTime,   // a file the program reads, such as a font
};

struct ThirdPartyPart {
    const char* name;
    const char* licence;       // Spanish where it has words
    const char* licenceFile;   // in licencias/, without ".txt"
    PartUse use;
    // Linked: the libraries' names up to ".so"; compiled in: a name its code
    // leaves among the program's symbols.
    std::array<const char*, 2> marks;
};

inline constexpr ThirdPartyPart kThirdPartyParts[] = {
    {"Clipper 6", "Boost 1.0", "clipper", PartUse::Linked, {"libpolyclipping.so", nullptr}},
    {"CGAL", "GPL 3.0+ / LGPL 3.0+", "cgal", PartUse::CompiledIn, {"CGAL", nullptr}},
    {"Boost", "Boost 1.0", "boost", PartUse::CompiledIn, {"boost", nullptr}},
    {"GMP", "LGPL 3.0+ / GPL 2.0+", "gmp", PartUse::Linked, {"libgmp.so", nullptr}},
    {"MPFR", "LGPL 3.0+", "mpfr", PartUse::Linked, {"libmpfr.so", nullptr}},
    {"Dear ImGui", "MIT", "dear-imgui", PartUse::CompiledIn, {"ImGui", nullptr}},
    {"stb", "MIT / Public domain", "stb", PartUse::Linked, {"libstb.so", nullptr}},
    {"GLFW", "zlib", "glfw", PartUse::Linked, {"libglfw.so", nullptr}},
    {"OpenGL (libglvnd)", "MIT", "opengl", PartUse::Linked, {"libGL.so", nullptr}},
    {"libcurl", "curl (MIT)", "libcurl", PartUse::Linked, {"libcurl.so", nullptr}},
    {"glibc", "LGPL 2.1+", "glibc", PartUse::Linked, {"libc.so", "libm.so"}},
    {"libstdc++ / libgcc", "GPL 3.0+ con excepción de runtime", "gcc-runtime", PartUse::Linked,
     {"libstdc++.so", "libgcc_s.so"}},
    {"DejaVu fonts", "Bitstream Vera", "dejavu-fonts", PartUse::ReadAtRunTime, {nullptr, nullptr}},
};

} // namespace cvl
