// The command line: what each option asks for, read without side effects.
#pragma once

#include <string>
#include <vector>

namespace cvl {

struct CommandLine {
    bool clean = false;
    bool updates = false;
    std::string open;
    std::string shot;                  // non-empty: screenshot mode
    std::vector<std::string> sets;     // "--set" values in order
    int select = -1;
    std::string view = "3d";
    float explode = 0;
    bool langGiven = false;
    int lang = 0;                      // uiLanguage index
    int frames = 1;
    float spin = 360;
    float explodeTo = -1;              // negative: no interpolation
    int width = 1600, height = 950;
    std::string focus;                 // window id with "###" in front, or empty
    std::string cam;
    bool showBoard = true;
    bool boardOnly = false;
    std::string positional;            // last plain argument, when no "--open"

    bool screenshot() const { return !shot.empty(); }
};

// `args` are the UTF-8 arguments without the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

} // namespace cvl
