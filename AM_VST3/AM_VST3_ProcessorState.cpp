// AM_VST3_Processor: the component state ("#pgm=" program-name line, then the engine's
// state text), read back also from older and foreign containers.

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>
#include <vector>

#include "AM_VST3/AM_VST3_Processor.h"
#include "AM_VST3/AM_VST3_Text.h"
#include "DovuvUzuzuzuFrame/AM_ParaMan.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"
#include "modules/SarvoPro_AudioMan.h"

using namespace Steinberg;

namespace
{
// The length of the text at `at`, never past the end of the buffer.
std::size_t textLength(const std::vector<char>& buffer, std::size_t at)
{
    return at < buffer.size() ? strnlen(buffer.data() + at, buffer.size() - at) : 0;
}

// Accepts the code in either byte order, so "VstW" also matches bytes stored as "WtsV". An offset
// too near or past the end yields false, which lets setState probe at computed offsets without
// checking them first.
bool fourCharsAt(const std::vector<char>& buffer, std::size_t at, const char (&code)[5])
{
    if (at + 4 > buffer.size()) return false;
    const char* p = buffer.data() + at;
    const bool forward = p[0] == code[0] && p[1] == code[1] && p[2] == code[2] && p[3] == code[3];
    const bool reversed = p[0] == code[3] && p[1] == code[2] && p[2] == code[1] && p[3] == code[0];
    return forward || reversed;
}

// Returns an empty string when the parameter or its text is missing; getState turns that into its
// fallback name.
std::string programNameOf(SarvoPro_AudioMan& engine)
{
    const AM_ParamInfo* file = engine.findParameter("PCore", "PFile");
    if (!file) return {};
    const auto* text = static_cast<const char*>(engine.getParameterValueComplex(file->ParamID));
    // The text may fill its storage without a terminator, so the parameter's maxValue bounds the
    // scan, or 256 when maxValue is not positive.
    const std::size_t capacity = file->maxValue > 0 ? static_cast<std::size_t>(file->maxValue) : 256;
    return text ? std::string(text, strnlen(text, capacity)) : std::string();
}
} // namespace

bool AM_VST3_Processor::loadEngineState(const char* text, std::int32_t length, bool inSong)
{
    // A load that belongs to a project restores the instance's locks and own settings with it.
    return engine->loadHostState(text, length,
                                 inSong ? AM_AudioMan::kHostStateMode : AM_AudioMan::kSoundStateMode);
}

// Builds the name header, has the engine produce the whole text with it, then streams that text
// out. Failures up to that point return before anything is written to the stream.
tresult AM_VST3_Processor::getState(IBStream* stream)
try
{
    if (!stream) return kInvalidArgument;
    if (!engine || !engine->getParaMan()) return kNotInitialized;
    // The fallback below takes ".", ".a" and "..abc" as well as an empty name, while ".abc" is
    // kept.
    std::string name = programNameOf(*engine);
    // Names that are no names (empty, dots) are stored as the initial program.
    if (name.empty() || (name[0] == '.' && (name.size() < 3 || name[1] == '.'))) name = "initialize";
    // The prefix takes 5 of the 127 bytes allowed, so at most 122 bytes of the name are stored.
    std::string header = "#pgm=" + name;
    if (header.size() > 127) header.resize(127);

    std::int32_t length = 0;
    const char* text = nullptr;
    // A standard exception is caught here so that its message reaches the log; anything else goes
    // to the function's outer handler.
    try
    {
        text = engine->getHostStateInfo(&length, header.c_str());
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(getState): %s", e.what());
        return kInternalError;
    }
    if (!text || length <= 0) return kInternalError;
    // Hosts may take less than asked for per call.
    std::int32_t written = 0;
    while (written < length)
    {
        // Starting from zero makes a stream that reports no progress end the loop with a failure
        // instead of repeating forever. If 400 of 1000 bytes are taken, the next call offers the
        // remaining 600 from offset 400.
        int32 now = 0;
        if (stream->write(const_cast<char*>(text) + written, length - written, &now) != kResultOk || now <= 0)
            return kResultFalse;
        written += now;
    }
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 getState", kInternalError);
}

// Reads the whole stream, finds the offset s where the state text begins, and only then holds the
// engine and loads from s. Each return before the hold leaves the engine's state as it was.
tresult AM_VST3_Processor::setState(IBStream* stream)
try
{
    AM_STD::logPrintf("setState called on processor");
    if (!stream) return kInvalidArgument;
    if (!engine || !engine->getParaMan()) return kNotInitialized;

    int64 end = 0;
    bool failed = false;
    if (stream->seek(0, IBStream::kIBSeekEnd, &end) != kResultOk)
    {
        AM_STD::logPrintf("Failed to seek the plugin state stream end");
        failed = true;
    }
    else if (stream->seek(0, IBStream::kIBSeekSet, nullptr) != kResultOk)
    {
        AM_STD::logPrintf("Failed to rewind plugin state");
        failed = true;
    }
    // The upper limit keeps the length, and every remainder computed from it, within the 32-bit
    // counts that the read and load calls take.
    if (failed || end < 0 || end > 0x7FFFFFF0)
    {
        AM_STD::logPrintf("Getting stream length failed.");
        return kInternalError;
    }
    const auto length = static_cast<std::size_t>(end);
    if (length == 0)
    {
        // Nothing to restore is not a restored state: the instance stays as it is.
        AM_STD::logPrintf("Plugin state has length of 0, refused");
        return kResultFalse;
    }
    // Past this check at least 9 bytes exist, so the size word at bytes 4 to 7 can be copied
    // without a further test.
    if (length <= 8)
    {
        AM_STD::logPrintf("Incorrect plugin state, streamLength: %d", static_cast<int>(length));
        return kInvalidArgument;
    }

    // One zero past the end: every text search below stops inside the buffer.
    std::vector<char> buffer;
    try
    {
        buffer.assign(length + 1, 0);
    }
    catch (const std::bad_alloc&)
    {
        AM_STD::logPrintf("Failed to read plugin state");
        return kOutOfMemory;
    }
    std::size_t got = 0;
    while (got < length)
    {
        int32 now = 0;
        const tresult r = stream->read(buffer.data() + got, static_cast<int32>(length - got), &now);
        if (r != kResultOk || now <= 0)
        {
            AM_STD::logPrintf("Failed to read plugin state");
            // A stream that reports success but delivers nothing has ended early, which counts as
            // failure; otherwise its own error code is passed on.
            return r != kResultOk ? r : kResultFalse;
        }
        got += static_cast<std::size_t>(now);
    }
    buffer.resize(length);

    std::size_t s = 0;
    if (fourCharsAt(buffer, 0, "VstW"))
    {
        std::uint32_t word = 0;
        std::memcpy(&word, buffer.data() + 4, 4);
        // The size word may be in either byte order. On a little-endian machine, bytes 00 00 00 08
        // read as 0x08000000, so the top byte gives 8; bytes 08 00 00 00 read as 8 with a top byte
        // of 0. Both give s = 16.
        const std::uint32_t top = word >> 24;
        s = (top != 0 ? top : word) + 8;
    }
    // These offsets are relative to s, so a bank inside a wrapper that gave s = 16 starts its text
    // at 176.
    if (fourCharsAt(buffer, s, "CcnK"))
    {
        if (fourCharsAt(buffer, s + 8, "FBCh"))
        {
            s += 160;
            AM_STD::logPrintf("FXB Bank Offset measured %d, strlen %d", static_cast<int>(s),
                              static_cast<int>(textLength(buffer, s)));
        }
        else if (fourCharsAt(buffer, s + 8, "FPCh"))
        {
            const std::size_t chunkText = textLength(buffer, s + 60);
            AM_STD::logPrintf("FXP Preset Offset measured %d, strlen %d", 60, static_cast<int>(chunkText));
            // With a shorter text there, s stays on the container header and the pattern search
            // below gets its chance.
            if (chunkText > 100) s += 60;
        }
    }
    // Skips a short binary prefix: leading bytes 2C 01 00 00 read as a text of length 2, so s
    // becomes 4.
    if (s == 0 && textLength(buffer, 0) <= 4) s = 4;

    // The search runs only if the text at s is under 100 characters although at least 100 bytes
    // remain from s.
    if (textLength(buffer, s) < 100 && s + 99 < length)
    {
        AM_STD::logPrintf("somehow still not a valid ostra state after %d offset - trying alternatives",
                          static_cast<int>(s));
        const std::string_view all(buffer.data(), length);
        const std::size_t limit = length > 32 ? length - 32 : 0;
        // Order matters: the first pattern with an acceptable hit wins, even if a later one occurs
        // earlier in the data. A hit must leave at least 32 bytes, so in 500 bytes it may start no
        // later than 468. Without a hit, s stays.
        for (const char* pattern : {"#pgm=", "/*@Meta", "/*@meta", "#AM="})
        {
            const std::size_t hit = all.find(pattern, s);
            if (hit != std::string_view::npos && hit <= limit)
            {
                s = hit;
                AM_STD::logPrintf("alternative successful: found '%s' after %d bytes", pattern,
                                  static_cast<int>(s));
                break;
            }
        }
    }
    // A size word can point past the data: with 200 bytes and a word of 1000, s is 1008 and
    // becomes 200. Unclamped, length - s would wrap around.
    if (s > length) s = length;

    // The instance's first second is elapsed time: whole calendar seconds would count a load
    // a moment after creation as a sound whenever the clock's second turned in between.
    const bool inSong = AM_VST3_Text::equalsIgnoringCase(engine->getHostName(), "Cakewalk") ||
                        (steadyMilliseconds() - initialisationTime < 1000);
    if (inSong) AM_STD::logPrintf("IN SONG!");

    if (length >= 5 && std::string_view(buffer.data(), 5) == "#pgm=")
    {
        std::string_view name(buffer.data() + 5, length - 5);
        name = name.substr(0, std::min(name.find('\n'), std::size_t{28}));
        AM_STD::logPrintf("hasProgramName %s", std::string(name).c_str());
    }
    else
        AM_STD::logPrintf("hasProgramName false");
    AM_STD::logPrintf("setting stateinfo startOffset %d streamLength %d inSong %d", static_cast<int>(s),
                      static_cast<int>(length), inSong ? 1 : 0);
    AM_STD::logPrintf("strlen of state %d", static_cast<int>(textLength(buffer, s)));
    // Diagnostics only: s does not change here. The length check keeps the 256 dumped bytes inside
    // the buffer.
    if (length > 300 && textLength(buffer, s) == 0)
    {
        for (std::size_t line = 0; line < 16; ++line)
        {
            std::uint32_t w[4] = {};
            std::memcpy(w, buffer.data() + 16 * line, 16);
            AM_STD::logPrintf("%X %X %X %X", w[0], w[1], w[2], w[3]);
        }
        for (std::size_t at = s + 1; at < length; ++at)
            if (textLength(buffer, at) >= 100)
            {
                AM_STD::logPrintf("found possible state after %d bytes", static_cast<int>(at));
                break;
            }
    }

    // Read and located above, off the audio thread; from here the engine is held, so a block
    // that runs meanwhile sees neither half a state nor the old state under the new name.
    // setState returns once the state is in.
    const SarvoPro_AudioMan::RenderHold hold(*engine);
    // The hold lasts until the function returns, so the preset name and the view notification
    // below also fall under it.
    if (!hold.held()) return kResultFalse;
    try
    {
        if (!loadEngineState(buffer.data() + s, static_cast<std::int32_t>(length - s), inSong))
            return kResultFalse;
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("ERROR(setState): %s", e.what());
        return kResultFalse;
    }

    // The preset path is optional: when the stream offers none, that is only logged and the load
    // still succeeds. A successful query hands over a reference, released at the end of the
    // branch.
    void* found = nullptr;
    if (stream->queryInterface(Vst::IStreamAttributes::iid, &found) != kResultOk || !found)
        AM_STD::logPrintf("No streamAttributes pointer");
    else
    {
        auto* attributes = static_cast<Vst::IStreamAttributes*>(found);
        if (Vst::IAttributeList* list = attributes->getAttributes(); !list)
            AM_STD::logPrintf("No streamAttributes attributes");
        else
        {
            Vst::TChar path[1024] = {};
            if (list->getString(Vst::PresetAttributes::kFilePathStringType, path, sizeof path) != kResultOk)
                AM_STD::logPrintf("No PresetAttributes::kFilePathStringType");
            else
            {
                std::string text = AM_VST3_Text::toUtf8(path, 1024);
                if (text.size() > 1023) text.resize(1023);
                AM_STD::logPrintf("Preset path: '%s'", text.c_str());
                AM_STD::removeExtension(text, "vstpreset,fxp,fxb,kpz");
                // Both separators are recognised whatever the platform, so "C:\Sounds\Lead"
                // becomes "Lead". A path that ends in a separator is kept whole rather than cut to
                // an empty name.
                if (const std::size_t slash = text.find_last_of("/\\");
                    slash != std::string::npos && slash + 1 < text.size())
                    text.erase(0, slash + 1);
                AM_STD::logPrintf("Preset name: '%s'", text.c_str());
                engine->setPresetFileName(text.c_str());
            }
        }
        attributes->release();
    }
    // Reached only after a successful load; without an open view there is nothing to notify.
    if (view) view->presentPresetChanged();
    AM_STD::logPrintf("done with setState on processor");
    return kResultOk;
}
catch (...)
{
    return AM_Guarded::caught("VST3 setState", kInternalError);
}
