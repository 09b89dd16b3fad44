// The command line: what each option asks for, read without side effects.
// Numbers are range-checked before they are narrowed: a value out of range
// counts as not given, and a note says so.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "geometry/records.h"

namespace cvl {

// Largest window side accepted from "--size", in pixels.
inline constexpr int kMaxWindowSide = 16384;
// Largest frame count of a screenshot run.
inline constexpr int kMaxShotFrames = 10000;
// Largest |value| accepted for "--spin" (degrees) and the "--cam" fields.
inline constexpr float kMaxSpinDegrees = 36000;
inline constexpr float kMaxCameraField = 1e6f;

struct CommandLine {
    bool clean = false;
    bool updates = false;
    std::string open;
    std::string shot;                  // non-empty: screenshot mode
    std::vector<std::string> sets;     // "--set" values in order
    int select = -1;
    std::string view = "3d";
    float explode = 0;                 // 0..1
    bool langGiven = false;
    int lang = 0;                      // uiLanguage index
    int frames = 1;
    float spin = 360;                  // degrees
    float explodeTo = -1;              // negative: no interpolation
    int width = 1600, height = 950;    // pixels; 0 or below: no window can be opened
    std::string focus;                 // window id with "###" in front, or empty
    std::string cam;                   // "--cam" as given; empty when not given
    // "--cam" read as yaw, pitch, distance (degrees, mm) and target x, y, z
    // (mm); fields that do not parse or are out of range are 0, as are all
    // fields after the first such one.
    std::array<float, 6> camValues{0, 0, 0, 0, 0, 0};
    bool showBoard = true;
    bool boardOnly = false;
    std::string positional;            // last plain argument, when no "--open"
    // One line per number out of its option's range, naming the option, the
    // range and what is used instead; for standard error.
    std::vector<std::string> notes;

    bool screenshot() const { return !shot.empty(); }
};

// `args` are the UTF-8 arguments without the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// Applies "--set key=value" pairs in order, split at the first "="; a pair
// without "=", or one the key setter rejects, changes nothing and says nothing.
void applySetOptions(JobConfig& config, const std::vector<std::string>& sets);

} // namespace cvl
