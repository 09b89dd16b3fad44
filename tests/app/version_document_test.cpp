/*
 * Table-driven tests of the small JSON reader, version comparison, web-address filter and the
 * version-document parser built on them. jsonFindValue gives a position that jsonReadString or
 * jsonReadLocalized reads from, and readVersionDocument combines these with isNewerVersion and
 * isSafeWebAddress to fill a VersionInfo whose status statusFor gives. Each row's name or inputs
 * go to the failure message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/update/update_check_internal.h"
#include "app/update/version_document_internal.h"

using namespace cvl;

namespace {

// Site root handed to readVersionDocument; the expected pages fall back to it whenever the
// document gives no usable one.
const std::string site = "https://corvel.example";

struct StringCase {
    const char* name;
    std::string text;
    // kNoJsonValue, the not-found position, and a position past the end both read as an empty
    // string.
    size_t pos;
    std::string expected;
};

TEST(JsonReadString, UnescapesAndStopsWhereTheReaderRulesSay)
{
    const StringCase cases[] = {
        {"plain", R"("abc" tail)", 0, "abc"},
        {"no position", R"("abc")", kNoJsonValue, ""},
        {"position past the end", R"("abc")", 5, ""},
        {"not at a quote", R"(x"abc")", 0, ""},
        {"unterminated", R"("abc)", 0, "abc"},
        {"empty", R"("")", 0, ""},
        {"line feed and tab", R"("a\nb\tc")", 0, "a\nb\tc"},
        {"quote, backslash, slash", R"("\"\\\/")", 0, "\"\\/"},
        {"\\r is the letter r", R"("a\rb")", 0, "arb"},
        {"other escapes give the character", R"("\q\b")", 0, "qb"},
        {"\\u00e9 is two bytes", R"("caf\u00e9")", 0, "caf\xC3\xA9"},
        {"\\u0041 is one byte", R"("\u0041")", 0, "A"},
        {"\\u20AC is three bytes", R"("\u20AC")", 0, "\xE2\x82\xAC"},
        {"surrogate halves are not joined", R"("\ud83d\ude00")", 0, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"hex read as far as it goes", R"("\u4zzz!")", 0, "\x04!"},
        {"no hex digit gives code 0, which adds nothing", R"("a\uzzzzb")", 0, "ab"},
        {"\\u with fewer than four left", R"("ab\u12)", 0, "abu12"},
        {"\\u at the very end", R"("ab\u)", 0, "abu"},
        {"backslash at the very end stays", R"("ab\)", 0, "ab\\"},
        {"escaped quote does not end the string", R"("a\"b" "c")", 0, "a\"b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonReadString(c.text, c.pos), c.expected) << c.name;
}

struct FindCase {
    const char* name;
    std::string text;
    const char* key;
    std::string valueStart;   // text from the position found; "" for none
};

// The key must be quoted and followed by a colon after any blanks, so version is not found inside
// min_version. Only the first quoted occurrence is tried, so a nested one wins, and a first
// occurrence without a colon means none.
TEST(JsonFindValue, FindsTheFirstOccurrenceOnlyAndSkipsBlanksAroundTheColon)
{
    const FindCase cases[] = {
        {"simple", R"({"a": "x"})", "a", R"("x"})"},
        {"blanks of every kind", "{\"a\" \t\r\n:\r\n\t \"x\"}", "a", R"("x"})"},
        {"missing key", R"({"b": "x"})", "a", ""},
        {"key that only ends another key", R"({"min_version": "2", "version": "1"})", "version", R"("1"})"},
        {"no colon after the first occurrence", R"({"a" , "a": "x"})", "a", ""},
        {"text ends after the colon", R"({"a":   )", "a", ""},
        {"nested occurrence comes first", R"({"o": {"a": 1}, "a": 2})", "a", "1}, \"a\": 2}"},
    };
    for (const auto& c : cases) {
        size_t pos = jsonFindValue(c.text, c.key);
        // Maps kNoJsonValue to an empty string so absent and found values compare alike.
        EXPECT_EQ(pos == kNoJsonValue ? "" : c.text.substr(pos), c.valueStart) << c.name;
    }
}

struct LocalizedCase {
    const char* name;
    std::string text;
    // The slots are es, en, pt, fr, as the all four row shows.
    std::array<std::string, 4> expected;
};

// A string fills every slot. An object fills only the languages it names, and only up to its first
// closing brace, or to the text end if there is none. A number or an absent key leaves all four
// empty.
TEST(JsonReadLocalized, ReadsOneStringForAllOrAnObjectByLanguage)
{
    const LocalizedCase cases[] = {
        {"one string", R"({"m": "hola"})", {"hola", "hola", "hola", "hola"}},
        {"object with es and en", R"({"m": {"es": "hola", "en": "hi"}})", {"hola", "hi", "", ""}},
        {"all four", R"({"m": {"fr": "d", "pt": "c", "en": "b", "es": "a"}})", {"a", "b", "c", "d"}},
        {"members after the first brace are not read", R"({"m": {"es": "a"}, "en": "b"})", {"a", "", "", ""}},
        {"object without its brace", R"({"m": {"pt": "c")", {"", "", "c", ""}},
        {"a number", R"({"m": 3})", {}},
        {"missing", R"({"x": "y"})", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonReadLocalized(c.text, "m"), c.expected) << c.name;
}

struct VersionCase {
    const char* a;
    const char* b;
    bool newer;
};

// Versions compare run of digits by run, numerically and with no length limit. Leading zeros drop,
// a missing trailing run counts as equal, and text such as v or -rc adds nothing. So 1.0.0-beta2
// (runs 1, 0, 0, 2) beats 1.0.0, while 1.0.0-rc ties it.
TEST(IsNewerVersion, ComparesDigitRunsOfAnyLengthInOrder)
{
    const VersionCase cases[] = {
        {"1.0.1", "1.0.0", true},
        {"1.0.0", "1.0.1", false},
        {"1.0", "1.0.0", false},
        {"1.0.0", "1.0", false},
        {"1.0.0", "1.0.0", false},
        {"0.9.9", "1.0.0", false},
        {"1.10", "1.9", true},
        {"2", "1.99.99", true},
        {"1.0.0-beta2", "1.0.0", true},        // its runs are 1, 0, 0, 2
        {"1.0.0", "1.0.0-beta2", false},
        {"1.0.0-rc", "1.0.0", false},          // a suffix without digits adds nothing
        {"v2", "1.9", true},
        {"1.007", "1.7", false},
        {"1.7", "1.007", false},
        {"1.010", "1.9", true},
        {"99999999999999999999", "1.0.0", true},
        {"1.0.1234567890123456789012345", "1.0.1234567890123456789012344", true},
        {"1.0.1234567890123456789012344", "1.0.1234567890123456789012345", false},
        {"1.0.0000000000000000000000009", "1.0.10", false},
        {"", "0", false},
        {"abc", "1.0.0", false},
        {"1.0.0", "abc", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// Runs stay strings, so runs longer than any integer type survive; 007 gives 7 and 000 gives 0.
TEST(ParseVersion, GivesEveryDigitRunWithoutLeadingZeros)
{
    EXPECT_EQ(parseVersion("1.0.0"), (std::vector<std::string>{"1", "0", "0"}));
    EXPECT_EQ(parseVersion("2.10 build 3"), (std::vector<std::string>{"2", "10", "3"}));
    EXPECT_EQ(parseVersion("007.000"), (std::vector<std::string>{"7", "0"}));
    EXPECT_EQ(parseVersion("no digits"), std::vector<std::string>{});
}

TEST(IsSafeWebAddress, AcceptsOnlyPlainHttpsAddressesOfBoundedLength)
{
    // The 18-character prefix makes this exactly kMaxWebAddress long; one more x goes over.
    const std::string longest = "https://a.example/" + std::string(kMaxWebAddress - 18, 'x');
    const struct {
        std::string address;
        bool safe;
    } cases[] = {
        {"https://corvel.example/descargas?v=1&x=%20", true},
        {longest, true},
        {longest + "x", false},
        {"http://corvel.example", false},
        {"HTTPS://corvel.example", false},
        {"ftp://corvel.example", false},
        {"", false},
        {"https://a b", false},
        {"https://a\tb", false},
        {"https://a\"b", false},
        {"https://a'b", false},
        {"https://a\\b", false},
        {"https://a\nb", false},
        {"https://a\x7f", false},
        {"https://caf\xC3\xA9.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSafeWebAddress(c.address), c.safe) << c.address.substr(0, 60);
}

struct DocumentCase {
    const char* name;
    std::string body;
    UpdateStatus status;
    std::string version, url, min_version, message_url;
    std::array<std::string, 4> message, notice;
};

// A non-empty tag_name selects the release form: version comes from it and the page from html_url,
// which also becomes message_url, and everything else is ignored. Otherwise version, url,
// min_version, message_url, message and notice are read. An unsafe url falls back to the site
// root, and an empty or unsafe message_url to the download page. A version that is absent or not a
// string fails.
TEST(ReadVersionDocument, TakesEitherFormAndReplacesUnsafePages)
{
    const std::string page = "https://corvel.example/v/1.0.1";
    const DocumentCase cases[] = {
        {"own form, newer", R"({"version": "1.0.1", "url": ")" + page + R"(", "min_version": "0.5",
            "message_url": "https://corvel.example/aviso", "message": {"es": "m", "en": "n"}, "notice": "hola"})",
         NewerAvailable, "1.0.1", page, "0.5", "https://corvel.example/aviso", {"m", "n", "", ""},
         {"hola", "hola", "hola", "hola"}},
        {"same version", R"({"version": "1.0.0"})", UpToDate, "1.0.0", site, "", site, {}, {}},
        {"shorter equal version", R"({"version": "1.0"})", UpToDate, "1.0", site, "", site, {}, {}},
        {"older version", R"({"version": "0.9.9"})", UpToDate, "0.9.9", site, "", site, {}, {}},
        {"pre-release suffix", R"({"version": "1.0.0-beta2"})", NewerAvailable, "1.0.0-beta2", site, "", site, {}, {}},
        {"release page ignores the rest", R"({"tag_name": "v2.0", "html_url": ")" + page
            + R"(", "min_version": "9", "message": "x", "version": "0.1"})",
         NewerAvailable, "v2.0", page, "", page, {}, {}},
        {"empty tag is the own form", R"({"tag_name": "", "version": "1.0.2", "min_version": "1.0.1"})",
         NewerAvailable, "1.0.2", site, "1.0.1", site, {}, {}},
        {"http page", R"({"version": "1.0.1", "url": "http://corvel.example/x"})", NewerAvailable, "1.0.1", site, "",
         site, {}, {}},
        {"page with a quote", R"({"version": "1.0.1", "url": "https://a.example/\"x"})", NewerAvailable, "1.0.1",
         site, "", site, {}, {}},
        {"page with a blank", R"({"version": "1.0.1", "url": "https://a.example/ x"})", NewerAvailable, "1.0.1",
         site, "", site, {}, {}},
        {"empty block page takes the download page", R"({"version": "1.0.1", "url": ")" + page
            + R"(", "message_url": ""})",
         NewerAvailable, "1.0.1", page, "", page, {}, {}},
        {"http block page takes the download page", R"({"version": "1.0.1", "url": ")" + page
            + R"(", "message_url": "http://x.example"})",
         NewerAvailable, "1.0.1", page, "", page, {}, {}},
        {"nested version first", R"({"meta": {"version": "9.9"}, "version": "1.0.0"})", NewerAvailable, "9.9",
         site, "", site, {}, {}},
        {"version not a string", R"({"version": 2})", Failed, "", site, "", site, {}, {}},
        {"not json", "<html>Not found</html>", Failed, "", site, "", site, {}, {}},
        {"empty", "", Failed, "", site, "", site, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // true marks the fetch as successful.
        VersionInfo info = readVersionDocument(c.body, true, site);
        // The expected statuses place the running version level with 1.0.0: 1.0 and 0.9.9 are up
        // to date, and 1.0.1 is newer.
        EXPECT_EQ(statusFor(info), c.status);
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(info.url, c.url);
        EXPECT_EQ(info.min_version, c.min_version);
        EXPECT_EQ(info.message_url, c.message_url);
        EXPECT_EQ(info.message, c.message);
        EXPECT_EQ(info.notice, c.notice);
    }
}

TEST(ReadVersionDocument, AFailedFetchGivesEmptyTextsAndTheSiteRootAsBothPages)
{
    // With the fetch marked failed the body is ignored: even a valid document gives Failed, empty
    // fields and the site root for both pages.
    VersionInfo info = readVersionDocument(R"({"version": "2.0", "min_version": "2.0"})", false, site);
    EXPECT_EQ(statusFor(info), Failed);
    EXPECT_EQ(info.version, "");
    EXPECT_EQ(info.min_version, "");
    EXPECT_EQ(info.url, site);
    EXPECT_EQ(info.message_url, site);
    EXPECT_EQ(info.message, (std::array<std::string, 4>{}));
}

} // namespace
