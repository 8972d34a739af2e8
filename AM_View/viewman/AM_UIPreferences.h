#pragma once

#include <cstdint>
#include <vector>

#include "ObjectLibrary/AM_Name32.h"

// The static description of one editor preference: where it is stored, its default and
// the values its menu offers. The records live for the whole process; the entries of the
// preference store only copy their value lists.
struct UIPreferenceRecord
{
    AM_Name32 section;
    AM_Name32 name;
    AM_Name32 defaultValue;
    std::int32_t id = 0;
    std::int32_t kind = 1;
    bool flag = true;
    const AM_Name32* values = nullptr; // `count` entries in menu order
    std::int32_t count = 0;
};

namespace AM_UIPreferences
{
// Kinds of the store: 1 kept in the preferences file, 3 kept and mirrored to the engine,
// 4 kept in memory only.
inline constexpr std::int32_t kEditor = 1;
inline constexpr std::int32_t kAudio = 3;
inline constexpr std::int32_t kTransient = 4;

// Themes beyond this many are not offered as the default theme.
inline constexpr std::int32_t kMaxThemeNames = 20;

// The editor's own records after the default theme, in registration order.
const std::vector<UIPreferenceRecord>& editorRecords();
// The preset browser's yes/no records, in registration order.
const std::vector<UIPreferenceRecord>& presetBrowserRecords();
// The wheel time-out text as seconds when it is a number between 0 and 5; false otherwise.
bool parseWheelTimeout(const char* text, double& seconds);
} // namespace AM_UIPreferences
