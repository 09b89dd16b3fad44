// Text access to a design file: no XML parser, only substring lookups, plus
// an index of the board's own elements.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "geometry/utf8.h"
#include "import/s3dx_read.h"

namespace cvl {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Windows-1252 in 0x80..0x9F; the rest of the upper half is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Checks the byte structure of UTF-8: the lead byte's high bits give the number of continuation
// bytes, and each of those must have the form 10xxxxxx. A byte that cannot start a sequence, or a
// sequence cut off by the end of the text, makes the text invalid.
bool validUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // 9 marks a byte that cannot start a sequence.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (extra == 9 || i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// The name of an open tag that may carry attributes: up to the first blank.
std::string_view tagName(std::string_view openTag)
{
    size_t k = 0;
    while (k < openTag.size() && !isBlank(openTag[k]))
        ++k;
    return openTag.substr(0, k);
}

} // namespace

// Finds the first "<name>" at or after start, then the first "</name>" after it. The open tag must
// be written exactly, without attributes, and a nested element of the same name ends the match at
// the inner closing tag. On success, end (when given) points past the closing tag; on failure
// content and end are untouched.
bool findElement(std::string_view text, std::string_view name, size_t start,
                 std::string_view& content, size_t* end)
{
    std::string open, close;
    open.reserve(name.size() + 2);
    open.append("<").append(name).append(">");
    close.reserve(name.size() + 3);
    close.append("</").append(name).append(">");
    size_t a = text.find(open, start);
    if (a == std::string_view::npos)
        return false;
    size_t b = text.find(close, a);
    if (b == std::string_view::npos)
        return false;
    content = text.substr(a + open.size(), b - a - open.size());
    if (end)
        *end = b + close.size();
    return true;
}

// The sign is parsed here and from_chars sees only the digits, since from_chars takes no '+'.
// Example: "  -2.5e3x" gives -2500. An exponent counts only with at least one digit after it, so
// "3e" and "3e+" read as 3.
double leadingNumber(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    size_t digitsStart = i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    // Out of range with a negative exponent is an underflow, read as 0; any other out-of-range
    // value is an overflow, read as infinity.
    bool tinyExponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t k = i + 1;
        bool minus = false;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            minus = s[k++] == '-';
        if (k < s.size() && isDigit(s[k])) {
            while (k < s.size() && isDigit(s[k]))
                ++k;
            i = k;
            tinyExponent = minus;
        }
    }
    double value = 0;
    auto r = std::from_chars(s.data() + digitsStart, s.data() + i, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
        value = tinyExponent ? 0.0 : std::numeric_limits<double>::infinity();
    else if (r.ec != std::errc())
        return 0;
    return negative ? -value : value;
}

// Uses the first element of that name anywhere in text; an element that is present but not numeric
// gives 0, not the fallback.
double elementNumber(std::string_view text, std::string_view name, double fallback)
{
    std::string_view content;
    if (!findElement(text, name, 0, content))
        return fallback;
    return leadingNumber(content);
}

std::string elementText(std::string_view text, std::string_view name)
{
    std::string_view content;
    if (!findElement(text, name, 0, content))
        return {};
    size_t a = 0, b = content.size();
    while (a < b && isBlank(content[a]))
        ++a;
    while (b > a && isBlank(content[b - 1]))
        --b;
    return std::string(content.substr(a, b - a));
}

// Scans every tag once, keeping a stack of open tags; a tag opened while the stack is empty is one
// of the board's own children. Declarations, comments and self-closing tags never enter the stack.
BoardText indexBoard(std::string_view boardText)
{
    BoardText board;
    board.text = boardText;
    // Open tags, and for each name where it stands on that stack, so that a
    // closing tag finds its match at once instead of searching the stack:
    // deeply nested or unmatched tags stay linear.
    std::vector<std::string_view> stack;
    std::unordered_map<std::string_view, std::vector<size_t>> openByName;
    auto popTo = [&](size_t depth) {
        while (stack.size() > depth) {
            openByName[tagName(stack.back())].pop_back();
            stack.pop_back();
        }
    };
    // Skipping "<Board>" puts the board's children at depth 0; without that prefix the text is
    // indexed from its start.
    size_t pos = boardText.compare(0, 7, "<Board>") == 0 ? 7 : 0;
    while (pos < boardText.size()) {
        size_t lt = boardText.find('<', pos);
        if (lt == std::string_view::npos)
            break;
        size_t gt = boardText.find('>', lt + 1);
        if (gt == std::string_view::npos)
            break;
        std::string_view tag = boardText.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        if (tag.empty() || tag[0] == '?' || tag[0] == '!' || tag.back() == '/')
            continue;
        if (tag[0] == '/') {
            std::string_view name = tag.substr(1);
            // A closing tag at depth 0 is the board's own "</Board>" and ends the scan; other
            // stray closing tags are dropped.
            if (stack.empty()) {
                if (name == "Board")
                    break;
                continue;
            }
            // A closing tag carries no attributes: a blank in it matches nothing.
            auto found = openByName.find(name);
            if (found != openByName.end() && !found->second.empty())
                popTo(found->second.back());
            continue;
        }
        if (stack.empty())
            board.own.emplace_back(tag, lt);
        // Keyed by the bare name, while the stack keeps the full tag text with its attributes.
        openByName[tagName(tag)].push_back(stack.size());
        stack.push_back(tag);
    }
    // 3-D layers (channels, concaves...) carry curves named like the board's own.
    const ClosingTags closes = closingTags(boardText, "</Calque");
    // Each own element whose tag starts with "Calque" becomes a layer range, from its '<' to past
    // its closing tag. layerReach keeps the running largest end, so layerEndAt can answer with one
    // binary search.
    for (const auto& [tag, at] : board.own) {
        if (tag.substr(0, 6) != "Calque")
            continue;
        std::string_view content;
        size_t end = 0;
        if (elementAt(boardText, closes, tag, at, content, end)) {
            board.layers.emplace_back(at, end);
            board.layerReach.push_back(std::max(end, board.layerReach.empty() ? 0 : board.layerReach.back()));
        }
    }
    return board;
}

// Every occurrence of prefix counts, so "</Calque3D>" is listed under "Calque3D". Positions are
// pushed in increasing order, which the binary search in elementAt relies on.
ClosingTags closingTags(std::string_view text, std::string_view prefix)
{
    ClosingTags closes;
    for (size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
        size_t gt = text.find('>', at);
        if (gt == std::string_view::npos)
            break;
        closes[text.substr(at + 2, gt - at - 2)].push_back(at);
    }
    return closes;
}

// Takes the first closing tag of that name at or after `at`. content starts after "<name>", and
// end points past "</name>". A name with no closing tag at or after `at` gives false.
bool elementAt(std::string_view text, const ClosingTags& closes, std::string_view name, size_t at,
               std::string_view& content, size_t& end)
{
    auto found = closes.find(name);
    if (found == closes.end())
        return false;
    auto close = std::lower_bound(found->second.begin(), found->second.end(), at);
    if (close == found->second.end())
        return false;
    const size_t from = at + name.size() + 2;
    content = text.substr(from, *close - from);
    end = *close + name.size() + 3;
    return true;
}

namespace {

// Where the layers around `at` end at the farthest; 0 when `at` lies in none.
size_t layerEndAt(const BoardText& board, size_t at)
{
    // Layers stand in text order; the first one starting after `at` ends the search.
    auto after = std::upper_bound(board.layers.begin(), board.layers.end(), at,
                                  [](size_t p, const std::pair<size_t, size_t>& layer) { return p < layer.first; });
    // No layer starts at or before `at`.
    if (after == board.layers.begin())
        return 0;
    // Example with layers (10, 50) and (60, 70): at = 55 finds reach 50, which is not past 55, so
    // 0; at = 65 finds reach 70.
    const size_t reach = board.layerReach[size_t(after - board.layers.begin()) - 1];
    return reach > at ? reach : 0;
}

} // namespace

bool inLayer(const BoardText& board, size_t at)
{
    return layerEndAt(board, at) != 0;
}

// An own element of that name wins and is searched from its '<'. Otherwise matches are tried in
// text order. A match inside a layer restarts the search at the farthest end of the layers around
// it, skipping the rest of that layer.
bool findBoardElement(const BoardText& board, std::string_view name, std::string_view& content)
{
    for (const auto& [tag, at] : board.own)
        if (tag == name)
            return findElement(board.text, name, at, content);
    size_t start = 0;
    while (true) {
        size_t end = 0;
        if (!findElement(board.text, name, start, content, &end))
            return false;
        // Tested at the content's position, which lies inside the layer whenever the open tag
        // does.
        const size_t layerEnd = layerEndAt(board, size_t(content.data() - board.text.data()));
        if (layerEnd == 0)
            return true;
        start = layerEnd;
    }
}

// Only a declaration that starts in the first 1024 bytes counts. It is lowercased and searched
// after "encoding" for "8859-1", "latin" or "1252".
bool declaresLatin1(std::string_view fileText)
{
    size_t a = fileText.find("<?xml");
    if (a == std::string_view::npos || a > 1024)
        return false;
    size_t b = fileText.find("?>", a);
    if (b == std::string_view::npos)
        return false;
    std::string decl(fileText.substr(a, b - a));
    for (char& c : decl)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    size_t e = decl.find("encoding");
    if (e == std::string::npos)
        return false;
    return decl.find("8859-1", e) != std::string::npos || decl.find("latin", e) != std::string::npos
           || decl.find("1252", e) != std::string::npos;
}

// Valid UTF-8 is kept as it stands unless Latin-1 was declared. Otherwise each byte is one
// character: ASCII as is, 0x80..0x9F through the Windows-1252 table, and 0xA0..0xFF as the code
// point of the same value. Text that is not declared Latin-1 but is not valid UTF-8 is therefore
// read as Windows-1252.
std::string textToUtf8(std::string_view bytes, bool latin1)
{
    if (!latin1 && validUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            appendUtf8(out, kCp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

} // namespace cvl
