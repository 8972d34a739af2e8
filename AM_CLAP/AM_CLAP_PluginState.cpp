// The plug-in state stream of AM_CLAP_Plugin: a "#pgm=" program-name line, then the
// engine's state text. Nothing else: no length, version or checksum.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "AM_CLAP/AM_CLAP_Plugin.h"
#include "AM_CLAP/AM_CLAP_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_StateTextCheck.h"
#include "ObjectLibrary/AM_RegularFile.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "modules/SarvoPro_AudioMan.h"

namespace
{
bool writeAll(const clap_ostream_t* stream, const char* data, std::size_t length)
{
    std::size_t written = 0;
    while (written < length)
    {
        const std::int64_t n = stream->write(stream, data + written, length - written);
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The name the header carries for a program name: a lone dot, two dots, a dot and one
// character, or anything beginning with two dots stand for no name.
std::string savedProgramName(const std::string& name)
{
    const bool placeholder = name.empty() || (name[0] == '.' && (name.size() < 3 || name[1] == '.'));
    return placeholder ? "initialize" : name;
}

std::string programNameOf(SarvoPro_AudioMan& engine, const AM_ParamInfo& file)
{
    const char* text = static_cast<const char*>(engine.getParameterValueComplex(file.ParamID));
    const std::size_t capacity = file.maxValue > 0 ? static_cast<std::size_t>(file.maxValue) : 256;
    return text ? std::string(text, strnlen(text, capacity)) : std::string();
}

// Marks a load the host asked for while it runs (see AM_CLAP_Plugin::hostStartedLoad).
class HostStartedLoad
{
public:
    explicit HostStartedLoad(bool& flag) : flag(flag), previous(flag) { flag = true; }
    ~HostStartedLoad() { flag = previous; }
    HostStartedLoad(const HostStartedLoad&) = delete;
    HostStartedLoad& operator=(const HostStartedLoad&) = delete;

private:
    bool& flag;
    bool previous;
};

} // namespace

bool AM_CLAP_Plugin::stateSave(const clap_ostream_t* stream)
{
    try
    {
        if (!engine) return false;
        std::string name;
        if (const AM_ParamInfo* file = engine->findParameter("PCore", "PFile"))
            name = savedProgramName(programNameOf(*engine, *file));
        const std::string header = fmt::format("#pgm={}\n", name);
        if (!writeAll(stream, header.data(), header.size())) return false;
        std::int32_t length = 0;
        const char* state = engine->getHostStateInfo(&length, nullptr);
        if (state && length > 0 && !writeAll(stream, state, static_cast<std::size_t>(length))) return false;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool CLAP::parseProgramNameHeader(AM_CLAP_Plugin& plugin, const clap_istream_t* stream)
{
    try
    {
        SarvoPro_AudioMan* engine = plugin.engine.get();
        if (!engine) return false;
        const HostStartedLoad hostLoad(plugin.hostStartedLoad);
        std::vector<char> buffer;
        char chunk[4096];
        for (;;)
        {
            const std::int64_t n = stream->read(stream, chunk, sizeof chunk);
            if (n < 0) return false;
            if (n == 0) break;
            buffer.insert(buffer.end(), chunk, chunk + n);
            // A state is a preset text: past the largest one the product writes the stream is
            // no state of ours, and its length would not fit the engine's reader.
            if (buffer.size() > AM_RegularFile::kPresetBound)
            {
                AM_STD::logPrintf("CLAP::parseProgramNameHeader: the state is larger than any preset, refused");
                return false;
            }
        }
        const std::size_t size = buffer.size();
        static constexpr char kTag[] = "#pgm=";
        constexpr std::size_t kTagLength = sizeof kTag - 1;

        std::size_t tagAt = std::string::npos;
        for (std::size_t k = 0; k + kTagLength <= size; ++k)
            if (std::memcmp(buffer.data() + k, kTag, kTagLength) == 0)
            {
                tagAt = k;
                break;
            }
        bool headerFound = false;
        std::size_t nameEnd = 0;
        if (tagAt != std::string::npos && tagAt + kTagLength < size)
        {
            const void* lf = std::memchr(buffer.data() + tagAt + kTagLength, '\n', size - tagAt - kTagLength);
            if (lf)
            {
                headerFound = true;
                nameEnd = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.data());
            }
        }

        std::size_t start = 0;
        if (headerFound)
            start = tagAt;
        else
            start = size > 0 && strnlen(buffer.data(), size) > 4 ? 0 : 4;
        if (start > size) return false;
        {
            // The engine reads the text only once it reads whole (and logs why it does not).
            // From here the engine is held (the name below belongs to the same state, so a
            // block never sees one without the other).
            const SarvoPro_AudioMan::RenderHold hold(*engine);
            if (!hold.held()) return false;
            // A complete state replaces every value (values the text does not mention go back
            // to their defaults), and as a host's restore it sets the locked parameters and the
            // instance settings too (the browser's display folder, the default controllers):
            // the saved project comes back as it was.
            if (!engine->loadHostState(buffer.data() + start, static_cast<std::int32_t>(size - start), 1))
                return false;

            if (headerFound)
            {
                const std::size_t nameStart = tagAt + kTagLength;
                if (nameEnd > nameStart)
                {
                    const std::string name(buffer.data() + nameStart, nameEnd - nameStart);
                    // The text already holds the name the header was saved from: replacing a
                    // placeholder with its saved form would make the next save differ.
                    if (const AM_ParamInfo* file = engine->findParameter("PCore", "PFile"))
                        if (savedProgramName(programNameOf(*engine, *file)) != name)
                            engine->setParameterValueComplex(file->ParamID, name.c_str(), 0);
                }
                else
                    AM_STD::logPrintf("CLAP::parseProgramNameHeader: failure due to start >= end");
            }
        }
        // An open editor shows the restored preset from its next tick on; the audio thread
        // runs again by now, and telling the editor waits for nothing.
        if (AM_CLAP_View_Interface* view = plugin.getViewInterface()) view->presentPresetChanged();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool AM_CLAP_Plugin::presetLoadFromLocation(std::uint32_t locationKind, const char* location, const char* loadKey)
{
    if (!engine)
    {
        AM_STD::logPrintf("AM_CLAP_Plugin::presetLoadFromLocation failed because AudioMan is NULL");
        return false;
    }
    const auto refuse = [&](std::int32_t osError, const char* message)
    {
        if (hostExt.presetLoad && hostExt.presetLoad->on_error)
            hostExt.presetLoad->on_error(host, locationKind, location, loadKey, osError, message);
        return false;
    };
    if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || !location)
    {
        AM_STD::logPrintf(
            "AM_CLAP_Plugin::presetLoadFromLocation failed because the location kind isn't a file on disk");
        return refuse(0, "the location is not a file");
    }
    try
    {
        const std::filesystem::path path = std::filesystem::u8path(location);
        std::string bytes, reason;
        int error = 0;
        if (!AM_RegularFile::read(path, AM_RegularFile::kPresetBound, bytes, reason, &error))
        {
            AM_STD::logFormatted("AM_CLAP_Plugin::presetLoadFromLocation: cannot read '{}': {}", location,
                                 reason);
            return refuse(error, "the preset file cannot be read");
        }
        // The engine's reader takes any text, so a file that does not read whole as a
        // preset text is refused here, before the sound changes. The engine's loader checks
        // the text inside the other formats' containers the same way.
        std::string why;
        if (path.extension() == ".kpz" &&
            !AM_StateTextCheck::readsWhole(bytes.data(), static_cast<std::int64_t>(bytes.size()), &why))
        {
            AM_STD::logFormatted("AM_CLAP_Plugin::presetLoadFromLocation: '{}' is no preset: {}", location,
                                 why);
            return refuse(0, "the file is not a preset");
        }
        {
            const HostStartedLoad hostLoad(hostStartedLoad);
            const SarvoPro_AudioMan::RenderHold hold(*engine);
            if (!hold.held()) return refuse(0, "the audio thread did not let the preset in");
            if (!engine->loadPreset(path.wstring())) return refuse(0, "the preset could not be loaded");
            engine->setPresetFileName(path.filename().string().c_str());
        }
        // The host asked for the load, so nothing is marked dirty; it learns the new
        // values and which preset it now holds.
        rescanHostParameters(CLAP_PARAM_RESCAN_VALUES);
        if (hostExt.presetLoad && hostExt.presetLoad->loaded)
            hostExt.presetLoad->loaded(host, locationKind, location, loadKey);
        return true;
    }
    catch (const std::exception& e)
    {
        AM_STD::logFormatted("AM_CLAP_Plugin::presetLoadFromLocation: {}", e.what());
        return refuse(0, e.what());
    }
}
