/*
 * Runs a wave script against a loader's three sample buffers, one text line at a time. runScript
 * charges a work budget, allocates zeroed buffers and binds the named arguments of each command to
 * members and local variables, so that parsing a line writes its values straight into them. The
 * values are then clamped to the frames in use, the line's cost is charged, and a switch hands
 * over to the method that does the work. The clamp has to stay between parsing and the switch,
 * because it holds the frame numbers below frameCount. A line that stops the run leaves its reason
 * in infoText and a code in the return value.
 */
#include "DovuvUzuzuzuFrame/AM_WavLoader.h"
#include "DovuvUzuzuzuFrame/AM_WavLoaderText.h"
#include "DovuvUzuzuzuFrame/AM_WaveScriptTask.h"
#include "DovuvUzuzuzuFrame/os_CLP.h"

#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// text needs length + 1 writable bytes, since the terminator may go to text[length]. A cut after
// the first byte of a two-byte character leaves the lead 0xC3 last: need is 2, only 1 byte is
// there, so the terminator replaces the lead. With both bytes present, 2 < 2 is false and the text
// keeps its full length.
void cutAtWholeCharacter(char* text, std::size_t length)
{
    // Step back over continuation bytes to the lead byte of the last character; drop
    // that character when its sequence is incomplete.
    std::size_t i = length;
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80)
        --i;
    if (i == 0)
    {
        text[0] = '\0';
        return;
    }
    const unsigned char lead = static_cast<unsigned char>(text[i - 1]);
    const std::size_t need = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    text[length - (i - 1) < need ? i - 1 : length] = '\0';
}

// Codes start at 1 because runScript takes 0 as no command found. kWave, kSpectrum and kPhase have
// to stay adjacent and in this order: runScript passes code - kWave to generateFrames as 0, 1 or
// 2.
enum Command : std::uint32_t
{
    kInfo = 1,
    kNumFrames,
    kSeed,
    kWave,
    kSpectrum,
    kPhase,
    kScriptify,
    kExport,
    kImport,
    kMove,
    kInterpolate,
    kEnvelope,
    kNormalize,
    kCurve,
    kPX,
    kLoopRegion,
    kFitCurve,
};

// Commands whose work grows with the frames: each is charged the script's frame count.
bool touchesFrames(std::uint32_t code)
{
    switch (code)
    {
    case kWave:
    case kSpectrum:
    case kPhase:
    case kScriptify:
    case kExport:
    case kImport:
    case kMove:
    case kInterpolate:
    case kNormalize:
    case kFitCurve:
        return true;
    default:
        return false;
    }
}

const os_CLP::ListChoice kBlendChoices[] = {
    {"Replace", WaveBlend::kReplace},     {"Add", WaveBlend::kAdd},       {"Sub", WaveBlend::kSub},
    {"Multiply", WaveBlend::kMultiply},   {"MultiplyAbs", WaveBlend::kMultiplyAbs},
    {"Divide", WaveBlend::kDivide},       {"DivideAbs", WaveBlend::kDivideAbs},
    {"Min", WaveBlend::kMin},             {"Max", WaveBlend::kMax},
};
const os_CLP::ListChoice kDirectionChoices[] = {{"Forward", 0},  {"Fwd", 0}, {"fw", 0},
                                                {"Backward", 1}, {"Bwd", 1}, {"bw", 1}};
// Main is 0, and bufferOf returns the main buffer for every code other than the two aux ones, so a
// new buffer needs an entry both here and there.
const os_CLP::ListChoice kBufferChoices[] = {
    {"Main", 0}, {"Aux1", waveScriptCode("aux1")}, {"Aux2", waveScriptCode("aux2")}};
const os_CLP::ListChoice kTypeChoices[] = {
    {"Switch", waveScriptCode("swit")},   {"Crossfade", waveScriptCode("xfad")},
    {"Spectrum", waveScriptCode("spec")}, {"ZeroPhase", waveScriptCode("zero")},
    {"Morph1", waveScriptCode("mor1")},   {"Morph2", waveScriptCode("mor2")}};
const os_CLP::ListChoice kWeightingChoices[] = {{"None", 0}, {"Level", 1}, {"Distance", 2}, {"Both", 3}};
const os_CLP::ListChoice kEnvelopeChoices[] = {{"linear", 0},
                                               {"exponential", waveScriptCode("expo")},
                                               {"quadric", waveScriptCode("quad")},
                                               {"logarithmic", waveScriptCode("loga")}};
const os_CLP::ListChoice kMetricChoices[] = {
    {"rms", 0}, {"peak", waveScriptCode("peak")}, {"average", waveScriptCode("aver")}, {"ptp", waveScriptCode("ptp ")}};
const os_CLP::ListChoice kMorphTypeChoices[] = {
    {"Crossfade", 0}, {"Point By Point", 1}, {"Closest X", 2}, {"Closest XY", 3}, {"Peaks And Valleys", 4}};
const os_CLP::ListChoice kBaseChoices[] = {{"Each", 0}, {"All", waveScriptCode("all ")}};

template <std::size_t N>
constexpr std::int32_t count(const os_CLP::ListChoice (&)[N])
{
    return static_cast<std::int32_t>(N);
}
} // namespace

// vsnprintf returns the length the whole text would have had, which shows whether it was cut: with
// a capacity of 8, a result of 7 fits with its terminator, while 8 means one byte was lost and the
// last character may be split. A formatting error gives an empty text, and a null target or zero
// capacity writes nothing.
void formatBounded(char* target, std::size_t capacity, const char* format, ...)
{
    if (!target || capacity == 0) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(target, capacity, format, args);
    va_end(args);
    if (n < 0)
        target[0] = '\0';
    else if (static_cast<std::size_t>(n) >= capacity)
        cutAtWholeCharacter(target, capacity - 1);
}

// The text goes in as an argument and not as the format, so a percent sign in it is copied as it
// is. Null gives an empty string.
void copyBounded(char* target, std::size_t capacity, const char* text)
{
    formatBounded(target, capacity, "%s", text ? text : "");
}

AM_WavLoader::AM_WavLoader()
{
    fft.reserveScratch(1);
}

AM_WavLoader::~AM_WavLoader()
{
    releaseBuffers();
}

// Setting the pointers to null lets the call be repeated: runScript calls it before allocating,
// and the destructor once more. Pointers taken from bufferOf earlier dangle afterwards.
void AM_WavLoader::releaseBuffers()
{
    for (float** b : {&mainBuffer, &aux1Buffer, &aux2Buffer})
    {
        if (*b) AM_MemoryRecord::free(*b, __FILE__, __LINE__);
        *b = nullptr;
    }
    bufferFrames = 0;
}

float* AM_WavLoader::bufferOf(std::int32_t code) const
{
    if (code == waveScriptCode("aux1")) return aux1Buffer;
    if (code == waveScriptCode("aux2")) return aux2Buffer;
    return mainBuffer;
}

// Resets both state words, so one value gives the same tables each time. The two tables are filled
// from a single stream, frameRandom first; swapping the loops or changing a table's size changes
// the numbers that a given seed produces.
void AM_WavLoader::seedRandom(std::int32_t value)
{
    randomX = static_cast<std::uint32_t>(value);
    randomC = 0x7A530221u;
    for (float& v : frameRandom)
        v = nextRandom();
    for (float& v : sampleRandom)
        v = nextRandom();
}

// Yields a value from 0 up to but not including 1. The low 23 bits become the mantissa of a float
// between 1 and 2, and 1 is taken off: mantissa 0x400000 makes 1.5, so 0.5 is returned. The state
// is unsigned, so its additions wrap round without undefined behaviour.
float AM_WavLoader::nextRandom()
{
    randomC += 0x3336A4C3u;
    randomX = (randomX ^ 0x0008C52Fu) + randomC;
    const std::uint32_t bits = 0x3F800000u | (randomX & 0x007FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

std::int32_t AM_WavLoader::runScript(std::int32_t maxFrames, std::int32_t frameSize, const char* text,
                                     std::int32_t /*length*/, float* progress)
{
    if (!text) text = "";
    if (frameSize != kFrameSize || maxFrames < 1)
    {
        AM_STD::logPrintf("ERROR(runScript): frames of %d samples, room for %d frames", frameSize, maxFrames);
        formatBounded(infoText, sizeof infoText, "Error in Line %d: %s (%s)", 0, "Bad frame layout", scriptName);
        return kParseFailed;
    }
    maxFrames = std::min(maxFrames, kMaxFrames);

    // A run without a budget (not imported, not started by a task) takes its own for itself.
    struct OwnBudget
    {
        std::shared_ptr<AM_WaveScriptBudget>& budget;
        // own is decided in the initialiser, before the body fills the pointer. The destructor
        // covers every return path; a budget left behind would be taken for a shared one, and the
        // next run would go on from its spent work and old deadline.
        const bool own;
        explicit OwnBudget(std::shared_ptr<AM_WaveScriptBudget>& b) : budget(b), own(!b)
        {
            if (own) budget = std::make_shared<AM_WaveScriptBudget>();
        }
        ~OwnBudget()
        {
            if (own) budget.reset();
        }
    } ownBudget(budget);
    // Each run costs its buffers, so imports that multiply cost even when they are empty.
    if (!budget->charge(maxFrames))
    {
        formatBounded(infoText, sizeof infoText, "Error in Line %d: %s (%s)", 0, budget->stopReason().c_str(),
                      scriptName);
        return budget->stopCode();
    }

    // 1. Buffers (a second run on the same loader gets fresh ones).
    releaseBuffers();
    frameCount = maxFrames;
    // Widened to 64 bits before multiplying, so the byte count is not worked out in 32 bits.
    const std::uint64_t bytes = static_cast<std::uint64_t>(maxFrames) * kFrameSize * sizeof(float);
    for (float** b : {&mainBuffer, &aux1Buffer, &aux2Buffer})
    {
        *b = static_cast<float*>(AM_MemoryRecord::alloc(bytes, __FILE__, __LINE__));
        std::memset(*b, 0, bytes);
    }
    bufferFrames = maxFrames;

    // 2. Envelope defaults and the line count for the progress.
    std::fill(std::begin(envelopeTimes), std::end(envelopeTimes), 100.0f);
    std::fill(std::begin(envelopeLevels), std::end(envelopeLevels), 0.0f);
    std::int32_t lineCount = 1;
    for (const char* p = text; *p; ++p)
        lineCount += *p == '\n';

    // 3. Commands; run-local settings live here.
    std::int32_t curveId = 1;
    float morphPosition = 0.0f;
    std::int32_t morphType = 4;
    const char* pxXY = nullptr;
    const char* pxIV = nullptr;
    const char* pxOV = nullptr;
    const char* pxMV = nullptr;
    const char* pxLoopStart = nullptr;
    const char* pxLoopEnd = nullptr;
    const char* loopStartText = nullptr;
    const char* loopEndText = nullptr;
    std::int32_t maxPoints = 15;
    std::int32_t simplifyTo = 2048;
    std::int32_t maxRounds = 100;
    float maxError = 0.00001f;
    const char* formulaText = nullptr;
    const char* infoValue = nullptr;

    // Declared after the locals it gets pointers to, so it is destroyed before them.
    auto parser = std::make_unique<os_CLP::commandParser>(); // 40 KB of token slots
    std::vector<const os_CLP::argumentParser*> usage;
    // usage holds pointers to the commands while more are added, so the references from addCommand
    // have to stay valid until the run ends.
    auto add = [&](const char* commandName, std::uint32_t code) -> os_CLP::argumentParser& {
        os_CLP::argumentParser& a = parser->addCommand(commandName, code);
        usage.push_back(&a);
        return a;
    };
    add("Info", kInfo).addString("value", &infoValue, true);
    add("NumFrames", kNumFrames).addInt("value", &frameCount, true);
    add("Seed", kSeed).addInt("value", &seed, true);
    // A fixed seed at the start of each run: a script without a Seed line gets the same random
    // tables however often the loader has run before.
    seedRandom(563784652);
    // These are members and outlive a run. Setting them before the commands bind them keeps one
    // script's values from showing up in the next script on the same loader.
    source = target = 0;
    lowest = 1;
    highest = 1023;
    // Wave, Spectrum and Phase share one argument list, and only the last two take the bin range.
    // End also gets the address of frameCount, so a NumFrames line changes what later lines find
    // there.
    auto addGenerator = [&](const char* commandName, std::uint32_t code, bool bins) {
        os_CLP::argumentParser& a = add(commandName, code);
        a.addInt("Start", &start, false);
        a.addInt("End", &end, false, &frameCount);
        a.addString("Value", &formulaText, true);
        a.addList("Blend", kBlendChoices, count(kBlendChoices), &blendMode);
        a.addList("Direction", kDirectionChoices, count(kDirectionChoices), &direction);
        a.addList("Target", kBufferChoices, count(kBufferChoices), &target);
        if (bins)
        {
            a.addInt("Lowest", &lowest, false);
            a.addInt("Highest", &highest, false);
        }
    };
    start = 0;
    blendMode = 0;
    direction = 0;
    addGenerator("Wave", kWave, false);
    addGenerator("Spectrum", kSpectrum, true);
    addGenerator("Phase", kPhase, true);
    {
        auto& a = add("Scriptify", kScriptify);
        a.addInt("MaxHarmonics", &maxHarmonics, false);
        // Frame is stored in start, which puts it under the same clamp as the Start of other
        // commands. In the same way, the To of Move shares the member from with the From of
        // Import.
        a.addInt("Frame", &start, false);
        a.addList("Source", kBufferChoices, count(kBufferChoices), &source);
        a.addFloat("Threshold", &scriptifyThreshold);
    }
    {
        auto& a = add("Export", kExport);
        a.addString("Value", &fileName, true);
        a.addList("Source", kBufferChoices, count(kBufferChoices), &source);
    }
    from = 0;
    {
        auto& a = add("Import", kImport);
        a.addInt("Start", &start, false);
        a.addInt("End", &end, false, &frameCount);
        a.addInt("From", &from, false);
        a.addString("Value", &fileName, true);
        a.addList("Blend", kBlendChoices, count(kBlendChoices), &blendMode);
        a.addList("Target", kBufferChoices, count(kBufferChoices), &target);
    }
    {
        auto& a = add("Move", kMove);
        a.addInt("Start", &start, true);
        a.addInt("End", &end, true);
        a.addInt("To", &from, true);
        a.addList("Blend", kBlendChoices, count(kBlendChoices), &blendMode);
        a.addList("Source", kBufferChoices, count(kBufferChoices), &source);
        a.addList("Target", kBufferChoices, count(kBufferChoices), &target);
    }
    {
        interpolationType = 0;
        weighting = 1;
        interpolationThreshold = -60.0f;
        snippets = 500;
        auto& a = add("Interpolate", kInterpolate);
        a.addInt("Start", &start, false);
        a.addInt("End", &end, false, &frameCount);
        a.addList("Type", kTypeChoices, count(kTypeChoices), &interpolationType);
        a.addList("Weighting", kWeightingChoices, count(kWeightingChoices), &weighting);
        a.addList("Target", kBufferChoices, count(kBufferChoices), &target);
        a.addFloat("Threshold", &interpolationThreshold);
        a.addInt("Snippets", &snippets, false);
    }
    envelopeCurve = 0;
    {
        static const char* const kLevels[] = {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"};
        static const char* const kTimes[] = {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8"};
        auto& a = add("Envelope", kEnvelope);
        a.addList("Curve", kEnvelopeChoices, count(kEnvelopeChoices), &envelopeCurve);
        for (int i = 0; i < 9; ++i)
            a.addFloat(kLevels[i], &envelopeLevels[i]);
        for (int i = 0; i < 8; ++i)
            a.addFloat(kTimes[i], &envelopeTimes[i]);
    }
    metric = 0;
    base = 0;
    level = 0.0f;
    {
        auto& a = add("Normalize", kNormalize);
        a.addInt("Start", &start, false);
        a.addInt("End", &end, false, &frameCount);
        a.addList("Metric", kMetricChoices, count(kMetricChoices), &metric);
        a.addList("Base", kBaseChoices, count(kBaseChoices), &base);
        a.addFloat("dB", &level);
        a.addList("Target", kBufferChoices, count(kBufferChoices), &target);
    }
    const os_CLP::argumentParser* curveUsage = nullptr;
    {
        auto& a = add("Curve", kCurve);
        curveUsage = &a;
        a.addInt("ID", &curveId, false);
        a.addFloat("MorphPosition", &morphPosition);
        a.addList("MorphType", kMorphTypeChoices, count(kMorphTypeChoices), &morphType);
    }
    {
        auto& a = add("PX", kPX);
        a.addString("XY", &pxXY, true);
        a.addString("IV", &pxIV, false);
        a.addString("OV", &pxOV, false);
        a.addString("MV", &pxMV, false);
        a.addString("LoopStart", &pxLoopStart, false);
        a.addString("LoopEnd", &pxLoopEnd, false);
    }
    {
        auto& a = add("LoopRegion", kLoopRegion);
        a.addString("Start", &loopStartText, true);
        a.addString("End", &loopEndText, true);
    }
    {
        auto& a = add("FitCurve", kFitCurve);
        a.addInt("Frame", &start, false);
        a.addList("Source", kBufferChoices, count(kBufferChoices), &source);
        a.addInt("ID", &curveId, false);
        a.addInt("MaxPoints", &maxPoints, false);
        a.addInt("SimplifyTo", &simplifyTo, false);
        a.addInt("MaxRounds", &maxRounds, false);
        a.addFloat("MaxError", &maxError);
    }

    // 4..9. Line by line.
    AM_STD::LineReader reader(text, true);
    char line[1024];
    char parserError[os_CLP::kErrorCapacity];
    // Only writes infoText, replacing whatever was there; a caller that wants to end the run has
    // to return as well.
    auto fail = [&](const char* what) {
        formatBounded(infoText, sizeof infoText, "Error in Line %d: %s (%s)", reader.line, what, scriptName);
    };
    auto stopForBudget = [&]
    {
        fail(budget->stopReason().c_str());
        return budget->stopCode();
    };
    while (reader.nextLine(line, 1023) != 0)
    {
        // The reader counts a lone carriage return as a line of its own, so the count of
        // line feeds can fall short: the progress stops at its end instead of running over.
        const float done =
            std::min(static_cast<float>(reader.line) / static_cast<float>(lineCount), 1.0f) * 0.6f + 0.2f;
        if (progress) *progress = done;
        // An imported script shares this budget, so reporting its own line count would make the
        // outer script's progress jump back and forth.
        if (importDepth == 0) budget->setProgress(done);
        if (std::strcmp(line, "?") == 0)
        {
            for (const auto* u : usage)
                u->printUsage();
            continue;
        }
        // Blank lines and the question mark leave the loop body before the charge, so they cost
        // nothing.
        if (line[0] == '\0') continue;

        std::uint32_t code = 0;
        const std::int32_t parsed = parser->parseLine(line, code, parserError);
        if (parsed != os_CLP::kOk || code == 0)
        {
            fail(parserError);
            return kParseFailed;
        }
        // frameCount goes first because the other limits derive from it, and its minimum of 1
        // keeps frameCount - 1 from dropping below 0, where std::clamp would be undefined. With 64
        // frames, an End of 64 becomes 63. start may still be greater than end afterwards.
        frameCount = std::clamp(frameCount, 1, maxFrames);
        start = std::clamp(start, 0, frameCount - 1);
        end = std::clamp(end, 0, frameCount - 1);
        from = std::clamp(from, 0, frameCount - 1);
        if (!budget->charge(touchesFrames(code) ? frameCount : 1)) return stopForBudget();

        // Stays 0 unless generating, exporting or importing sets it; those three also choose the
        // failText that goes with it.
        std::int32_t result = 0;
        const char* failText = "";
        switch (code)
        {
        case kInfo:
            if (std::strlen(infoValue ? infoValue : "") < 255)
                copyBounded(infoText, sizeof infoText, infoValue);
            else
                fail("Text too long for info field");
            break;
        // Nothing is left to do: parsing has stored the value and the clamp above has limited it.
        // Envelope is empty for a similar reason, as its curve, levels and times go straight into
        // members.
        case kNumFrames:
            break;
        case kSeed:
            seedRandom(seed);
            break;
        case kWave:
        case kSpectrum:
        case kPhase:
            result = generateFrames(formulaText, static_cast<std::int32_t>(code - kWave));
            failText = "Parse error";
            break;
        case kScriptify:
            scriptifyFrame();
            break;
        case kExport:
            AM_STD::logPrintf("\tfile = %s", fileName ? fileName : "");
            result = exportFrames();
            failText = "Export error";
            break;
        case kImport:
            AM_STD::logPrintf("\tfile = %s", fileName ? fileName : "");
            result = importFrames();
            failText = "Import error";
            break;
        case kMove:
            moveFrames();
            break;
        case kInterpolate:
            if (std::abs(end - start) <= 1) fail("Export error");
            interpolateFrames();
            break;
        case kEnvelope:
            break;
        case kNormalize:
            normalizeFrames();
            break;
        case kCurve:
            curveCommand(curveId, morphPosition, morphType);
            // A curve text's reader sees in the log which arguments its Curve line has.
            curveUsage->printUsage();
            break;
        case kPX:
            pointCommand(pxXY, pxIV, pxOV, pxMV, pxLoopStart, pxLoopEnd);
            break;
        case kLoopRegion:
            loopRegionCommand(loopStartText, loopEndText);
            break;
        case kFitCurve:
            fitCurve(curveId, maxPoints, simplifyTo, maxRounds, maxError);
            break;
        default:
            break;
        }
        if (result != 0)
        {
            // An import that ran out of the shared budget reports the budget, not itself.
            if (budget->stopped()) return stopForBudget();
            fail(failText);
            return result;
        }
    }
    // Reaching the end of the text counts as success even when fail was called on the way, so
    // infoText may hold a message although 0 is returned.
    return 0;
}
