// Conversions between the program's UTF-8 text and wide strings (UTF-32 on
// this platform). Paths stay UTF-8; these remain for text handed to code that
// wants wide characters.
#pragma once

#include <string>

namespace cvl {

// Converts up to the first NUL. A sequence that cannot be converted (a
// stray or missing continuation byte, an overlong form, a surrogate, a value
// above U+10FFFF) becomes U+FFFD; an empty input gives an empty output.
std::string utf8FromWide(const std::wstring& wide);

} // namespace cvl
