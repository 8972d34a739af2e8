// Random bytes as a foreign preset file or a tuning file: the readers must never read past
// the bytes they were given, and what they hand on must lie inside them; a tuning table
// holds finite pitches only.
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "presets/lists/AM_PresetFileFormats.h"
#include "presets/lists/AM_TuningFile.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace
{
void quiet(const char*) {}

void inside(const std::optional<AM_PresetFileFormats::Bytes>& part, const std::uint8_t* data, std::size_t size)
{
    if (part && (part->data < data || part->data + part->size > data + size)) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool silenced = (AM_STD::LogTesting::setDebuggerSink(&quiet), true);
    (void)silenced;
    if (size == 0) return 0;
    const std::uint8_t mode = data[0] % 4;
    ++data;
    --size;
    const AM_PresetFileFormats::Bytes file{data, size};
    switch (mode)
    {
    case 0:
        inside(AM_PresetFileFormats::fxpPresetData(file, "fuzz.fxp"), data, size);
        break;
    case 1:
        inside(AM_PresetFileFormats::vstPresetData(file, "fuzz.vstpreset").componentState, data, size);
        break;
    case 2:
        inside(AM_PresetFileFormats::tfxPresetData(file, "fuzz.tfx", AM_PluginDefinitions::kSarvoProId), data, size);
        break;
    default:
    {
        AM_TuningFile::Table table;
        AM_TuningFile::readTuningTable(table, std::string_view(reinterpret_cast<const char*>(data), size));
        for (float pitch : table)
            if (!std::isfinite(pitch)) std::abort();
        break;
    }
    }
    return 0;
}
