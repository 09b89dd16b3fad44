// libFuzzer harness: settings.ini read from any bytes saves to a text that
// reads back as the same settings and saves to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/program/settings_internal.h"

using namespace cvl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Settings first = parseSettings(std::string_view(reinterpret_cast<const char*>(data), size), Settings{});
    const std::string written = settingsText(first);
    const Settings again = parseSettings(written, Settings{});
    if (!(again == first) || settingsText(again) != written) std::abort();
    return 0;
}
