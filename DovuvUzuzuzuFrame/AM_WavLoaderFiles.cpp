/*
 * Moves wavetable data between disk and a loader's frame buffers. A script file is read into
 * memory and handed to runScript, with its path kept so that the file names it uses can be
 * resolved against its folder. Import and export both pass their name through scriptRelativePath
 * first and stop if it returns an empty string. An import then lets ImportSource::load run a
 * nested script or read a wave file, stretches each loaded frame to kFrameSize samples and blends
 * it into the target buffer.
 */
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "DovuvUzuzuzuFrame/AM_WavLoaderText.h"

#include "ObjectLibrary/AM_STD_Log.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr std::int32_t kImportFailed = 12;
constexpr std::int32_t kImportTooDeep = 13;
constexpr std::int32_t kExportFailed = 14;
// One byte under 16 MiB, so the text plus its terminating zero fills at most 16 MiB and the length
// fits the int32 that runScript takes.
constexpr std::uintmax_t kMaxScriptBytes = 16u * 1024u * 1024u - 1u;

bool endsWith(const std::string& s, const char* tail)
{
    // The length test comes first because s.size() - n would wrap around for a string shorter than
    // the tail.
    const std::size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}
bool isScriptName(const std::string& s)
{
    return endsWith(s, ".osm") || endsWith(s, ".OSM");
}
bool isWaveName(const std::string& s)
{
    return endsWith(s, ".wav") || endsWith(s, ".WAV");
}
} // namespace

// Returns the folder of scriptPath joined with the requested name, or an empty string after
// logging a refusal. A null name counts as empty and is refused.
std::string AM_WavLoader::scriptRelativePath(const char* requested) const
{
    const std::string name = requested ? requested : "";
    if (scriptPath.empty())
    {
        AM_STD::logPrintf("ERROR(wave script): a script from no file has no file access: '%s'", name.c_str());
        return {};
    }
    // Names are relative and stay inside the script's folder: no root, no drive, no
    // climbing component, and no link that leads out of it.
    const fs::path relative(name);
    // Backslashes and drive prefixes are tested by hand because std::filesystem treats them as
    // ordinary characters on platforms other than Windows.
    bool climbs = name.empty() || name.find('\\') != std::string::npos || relative.has_root_path() ||
                  (name.size() > 1 && name[1] == ':');
    // Whole components are compared, so "x/../y.wav" is refused while "a..b.wav" passes.
    for (const auto& part : relative)
        climbs = climbs || part == "..";
    std::string folder = scriptPath;
    // Cuts the file name and then the separators: "waves/a.osm" becomes "waves/" and then "waves".
    // A bare "a.osm" leaves nothing, and the folder becomes ".".
    while (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder.pop_back();
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    if (folder.empty()) folder = ".";
    const std::string joined = folder + "/" + name;
    if (!climbs)
    {
        // weakly_canonical follows links but accepts a target that does not exist yet, which an
        // export needs. The comparison goes by component: the base must be used up and at least
        // one component must follow it, so "/s/waves2/a.wav" does not count as inside "/s/waves".
        std::error_code e1, e2;
        const fs::path base = fs::weakly_canonical(folder, e1);
        const fs::path full = fs::weakly_canonical(joined, e2);
        const auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
        climbs = e1 || e2 || b != base.end() || f == full.end();
    }
    if (climbs)
    {
        AM_STD::logPrintf("ERROR(wave script): '%s' is no file inside the script's folder '%s'", name.c_str(),
                          folder.c_str());
        return {};
    }
    return joined;
}

bool AM_WavLoader::runScriptFile(const char* path, float* progress)
{
    if (!path) return false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
    {
        AM_STD::logPrintf("ERROR(runScriptFile): '%s' is not a readable file", path);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        AM_STD::logPrintf("ERROR(runScriptFile): cannot open '%s'", path);
        return false;
    }
    // Should file_size fail, ec is set and the buffer takes the full cap. A longer file is cut at
    // the cap. The terminator goes after the bytes actually read, not after the expected size.
    const std::uintmax_t size = std::min(fs::file_size(path, ec), kMaxScriptBytes);
    std::vector<char> text(static_cast<std::size_t>(ec ? kMaxScriptBytes : size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size() - 1));
    text[static_cast<std::size_t>(in.gcount())] = '\0';
    // Must be set before runScript, since scriptRelativePath refuses every name while scriptPath
    // is empty.
    scriptPath = path;
    const std::int32_t result = runScript(kMaxFrames, kFrameSize, text.data(), static_cast<std::int32_t>(in.gcount()),
                                          progress);
    if (result != 0)
    {
        AM_STD::logPrintf("OSM loader aborted with error");
        return false;
    }
    return true;
}

// Returns 0 on success, 1 for a missing file, 2 for an unreadable wave or another extension, 5 for
// a wave that is too short and 9 for a failed nested script. On success samples points into the
// buffers of nested or wave, so it may be used only while this object keeps them.
std::int32_t AM_WavLoader::ImportSource::load(AM_WavetableInfo& description, const std::string& file)
{
    AM_STD::logPrintf("Wave path: '%s'", file.c_str());
    message[0] = '\0';
    std::error_code ec;
    if (!fs::exists(file, ec)) return 1;
    std::int32_t result = 0;
    if (isScriptName(file))
    {
        AM_STD::logPrintf("Loading osm file %s", file.c_str());
        nested = std::make_unique<AM_WavLoader>();
        // The nested loader starts one level deeper and takes over the same budget, so
        // importFrames can stop scripts that import each other in a circle.
        nested->importDepth = nestingDepth;
        nested->budget = budget;
        copyBounded(nested->scriptName, sizeof nested->scriptName, fs::path(file).filename().string().c_str());
        if (nested->runScriptFile(file.c_str()))
        {
            samples = nested->mainBuffer;
            samplesPerFrame = kFrameSize;
            frameCount = nested->frameCount;
            totalSamples = static_cast<std::int64_t>(frameCount) * kFrameSize;
        }
        else
        {
            AM_STD::logPrintf("osm_parseError message: %s", nested->infoText);
            result = 9;
        }
        copyBounded(message, sizeof message, nested->infoText);
    }
    else if (isWaveName(file))
    {
        std::string upper = file;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A mark in the name sets the cycle length, otherwise it is 2048. With "-WT256" a file of
        // 5120 samples gives 20 frames.
        std::int64_t length = 2048;
        for (const auto& [mark, n] : {std::pair{"-WT64", 64}, {"-WT128", 128}, {"-WT256", 256}, {"-WT512", 512},
                                      {"-WT1024", 1024}})
            if (upper.find(mark) != std::string::npos)
            {
                length = n;
                break;
            }
        wave = std::make_unique<AM_WavLoader>();
        if (!wave->readWave(file.c_str()) || wave->audio.getChannels() < 1) return 2;
        totalSamples = wave->audio.getFrames();
        samples = wave->audio.channel(0);
        // Longer files are cut into whole frames and the rest is dropped: 5000 samples at 2048
        // give 2 frames. A file no longer than one cycle becomes a single frame of its own length,
        // provided it has at least 32 samples.
        if (length < totalSamples)
        {
            samplesPerFrame = static_cast<std::int32_t>(length);
            frameCount = static_cast<std::int32_t>(std::min<std::int64_t>(totalSamples / length, kMaxFrames));
        }
        else if (totalSamples < 32)
        {
            return 5;
        }
        else
        {
            samplesPerFrame = static_cast<std::int32_t>(totalSamples);
            frameCount = 1;
        }
        copyBounded(message, sizeof message, wave->name);
    }
    else
    {
        return 2;
    }
    path = file;
    if (result == 0)
    {
        description.samplesPerFrame = static_cast<std::uint32_t>(samplesPerFrame);
        description.frameCount = static_cast<std::uint32_t>(frameCount);
    }
    return result;
}

std::int32_t AM_WavLoader::importFrames()
{
    if (importDepth > 5) return kImportTooDeep;
    const std::int32_t a = std::min(start, end);
    // Both ends count and may come in either order: start 7 and end 3 give a = 3 and a span of 5.
    std::int32_t span = std::max(start, end) - a + 1;
    if (frameCount < from + span)
    {
        AM_STD::logPrintf("trying to import past number of frames");
        return kImportFailed;
    }
    const std::string file = scriptRelativePath(fileName);
    if (file.empty()) return kImportFailed;
    ImportSource source_;
    source_.nestingDepth = importDepth + 1;
    source_.budget = budget;
    AM_WavetableInfo description;
    const std::int32_t loaded = source_.load(description, file);
    if (loaded != 0)
    {
        AM_STD::logPrintf("Wave Import error: %d", loaded);
        return kImportFailed;
    }
    AM_STD::logPrintf("Loaded %s", fileName);
    const std::int32_t m = source_.frameCount;
    if (m < from)
    {
        AM_STD::logPrintf("Wave has fewer frames than From");
        return 6;
    }
    // Shortens the import to what the file holds: with 10 frames, from = 8 and a span of 5, two
    // frames remain.
    if (m < from + span)
    {
        AM_STD::logPrintf("Wave has fewer frames than End, adjusting accordingly");
        span = m - from;
    }
    const std::int64_t h = source_.samplesPerFrame;
    if (h < 2) return 7;
    float* buffer = bufferOf(target);
    float frame[kFrameSize];
    for (std::int32_t k = 0; k < span; ++k)
    {
        const float* loadedFrame = source_.samples + (from + k) * h;
        // Picks the sample at or below the scaled position, without interpolation. For h = 256
        // each sample is repeated 8 times; for h = 600 the last index is 2047 * 600 / 2048 = 599,
        // still inside the frame.
        for (std::int64_t j = 0; j < kFrameSize; ++j)
            frame[j] = loadedFrame[j * h / kFrameSize];
        blendSamples(buffer + static_cast<std::int64_t>(a + k) * kFrameSize, frame, kFrameSize, blendMode);
    }
    return 0;
}

// Writes all frameCount frames of the source buffer; start and end play no part here.
std::int32_t AM_WavLoader::exportFrames()
{
    const std::string file = scriptRelativePath(fileName);
    if (file.empty()) return kExportFailed;
    AM_STD::logPrintf("Wave path: '%s'", file.c_str());
    if (!isWaveName(file))
    {
        AM_STD::logPrintf("ERROR(wave script): Export writes only .wav files, not '%s'", file.c_str());
        return kExportFailed;
    }
    AM_WavetableInfo info;
    info.checksum = 0;
    info.samplesPerFrame = kFrameSize;
    info.frameCount = static_cast<std::uint32_t>(frameCount);
    const float* buffer = bufferOf(source);
    if (!buffer || !writeWavetableMarker(info, file.c_str(), infoText, buffer)) return kExportFailed;
    return 0;
}
