// What a 64-bit ELF program names: the shared libraries it needs and the
// names of its own symbols, read from the file as the loader and nm would.
#pragma once

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cvl::test {

struct ElfNames {
    std::vector<std::string> needed;   // DT_NEEDED entries, as "libgmp.so.10"
    std::string symbols;               // the symbol string table, names NUL-separated
};

// Empty when the file is missing or no 64-bit little-endian ELF.
inline ElfNames readElfNames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ElfNames out;
    Elf64_Ehdr eh;
    if (bytes.size() < sizeof eh) return out;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return out;
    if (eh.e_shoff + size_t(eh.e_shnum) * sizeof(Elf64_Shdr) > bytes.size()) return out;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), bytes.data() + eh.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    const auto inFile = [&](const Elf64_Shdr& s) { return s.sh_offset + s.sh_size <= bytes.size(); };
    for (const Elf64_Shdr& s : sections) {
        if (!inFile(s) || s.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[s.sh_link];
        if (!inFile(strings)) continue;
        if (s.sh_type == SHT_DYNAMIC) {
            for (size_t at = s.sh_offset; at + sizeof(Elf64_Dyn) <= s.sh_offset + s.sh_size; at += sizeof(Elf64_Dyn)) {
                Elf64_Dyn d;
                std::memcpy(&d, bytes.data() + at, sizeof d);
                if (d.d_tag == DT_NEEDED && d.d_un.d_val < strings.sh_size)
                    out.needed.emplace_back(bytes.c_str() + strings.sh_offset + d.d_un.d_val);
            }
        } else if (s.sh_type == SHT_SYMTAB) {
            out.symbols.assign(bytes, strings.sh_offset, strings.sh_size);
        }
    }
    return out;
}

} // namespace cvl::test
