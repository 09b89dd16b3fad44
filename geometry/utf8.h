// UTF-8, the encoding of every text inside the program.
#pragma once

#include <string>

namespace cvl {

// Appends the UTF-8 bytes of the code point `c` (at most U+10FFFF).
void appendUtf8(std::string& out, char32_t c);

} // namespace cvl
