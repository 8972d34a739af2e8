/*
 * Turns the display texts of a mode parameter into band layouts, applies the layout of a selected
 * mode and sends vowel formants out as port values. Selecting a mode first builds the list if
 * needed; building in turn selects the waiting or default mode, so selectFilterMode and
 * initFilterConfigurations call each other. layoutState keeps that from looping: 0 is not built, 1
 * is being built and 2 is ready. A mode asked for before state 2 waits in pendingMode. A mode
 * without a known layout gets the six-band fallback.
 */
#include "AM_View/Controls/eq/AM_GenericEQ_Layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DovuvUzuzuzuFrame/UnoSpline.h"
#include "ObjectLibrary/AM_Alloc.h"
#include "ObjectLibrary/AM_STD_Log.h"

FilterConfiguration::FilterConfiguration(std::int32_t modeId, const EqFilterType* kinds, std::int32_t count,
                                         bool gainless)
    : modeId(modeId), bandCount(count), gainless(gainless)
{
    // The object owns this copy of the kinds, so the caller's array need not outlive the
    // constructor. The block has to go back through AM_MemoryRecord::free, as the destructor does.
    filterKinds = static_cast<std::int32_t*>(
        AM_MemoryRecord::alloc(sizeof(std::int32_t) * static_cast<std::uint64_t>(count), __FILE__, __LINE__));
    for (std::int32_t i = 0; i < count; ++i)
        filterKinds[i] = kinds[i];
}

FilterConfiguration::~FilterConfiguration()
{
    AM_MemoryRecord::free(filterKinds, __FILE__, __LINE__);
}

std::string cutToWholeCharacters(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) return std::string(text);
    // text[end] is the first byte left out and exists because the text is longer than maxBytes.
    // For the bytes 61 C3 A9 cut to 2, A9 is a continuation byte, so end steps to 1 and only 61
    // remains.
    std::size_t end = maxBytes;
    // Step back over continuation bytes so the cut falls before a character's first byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

float eqFrequencyValue(float hertz)
{
    // The offset cancels the reference of the note scale: 110 Hz gives 69 - 57 = 12 whatever note
    // number frequencyToNote assigns to it.
    const float offset = 69.0f - UnoSpline::frequencyToNote(110.0f);
    return UnoSpline::frequencyToNote(hertz) - 57.0f + offset;
}

namespace
{
// Only the first count kinds are meaningful; the rest of a four-band row is zero-filled, which
// reads as Peak.
struct NamedLayout
{
    const char* name;
    std::int32_t count;
    EqFilterType kinds[6];
    bool gainless;
    bool bandpassMenu;
};

// Compared in this order, exactly (letter case included).
constexpr NamedLayout kNamedLayouts[] = {
    {"4 Peaks", 4, {Peak, Peak, Peak, Peak}, false, false},
    {"LS-Peak-Peak-HS", 4, {LowShelf, Peak, Peak, HighShelf}, false, false},
    {"LS-P-P-P-P-HS", 6, {LowShelf, Peak, Peak, Peak, Peak, HighShelf}, false, false},
    {"LP-BP-BP-HP", 4, {LowPass, BandPass, BandPass, HighPass}, true, false},
    {"4 Bandpasses", 4, {BandPass, BandPass, BandPass, BandPass}, true, true},
    {"Panned Bandpasses", 4, {BandPass, BandPass, BandPass, BandPass}, true, true},
};

constexpr EqFilterType kFallbackKinds[6] = {LowShelf, Peak, Peak, Peak, Peak, HighShelf};

// The tables have static lifetime, so the preset map can hold plain pointers to them.
struct NamedFormants
{
    const char* name;
    FormantTable table;
};

// Frequency, gain and Q of each of the four formants.
const NamedFormants kFormants[] = {
    {"Female A", {{800.53f, 0, 70, 1154.42f, 0, 64, 2803.46f, -12.5f, 54, 3499.77f, -24, 44, 0, 0}}},
    {"Female E", {{450.32f, 0, 70, 1782.59f, -12, 64, 2847.56f, -16, 54, 4109.73f, -24, 44, 0, 0}}},
    {"Female I", {{350.23f, 0, 65, 2077.51f, -15, 64, 3922.06f, -20, 54, 4954.64f, -24, 45, 0, 0}}},
    {"Female O", {{450.58f, 0, 70, 710.66f, -5, 64, 2829.51f, -14, 54, 3499.77f, -24, 44, 0, 0}}},
    {"Female U", {{325.44f, 0, 70, 630.52f, -10, 64, 2532.3f, -24, 54, 3499.77f, -24, 44, 0, 0}}},
    {"Male A", {{600.32f, 0, 70, 1003.41f, -7, 64, 2453.11f, -9, 52, 2755.25f, -20, 47, 0, 0}}},
    {"Male E", {{400, 0, 70, 1620, -12, 64, 2400, -9, 52, 2800, -12, 47, 0, 0}}},
    {"Male I", {{250, 0, 70, 1750, -24, 64, 2600, -16, 52, 3050, -22, 47, 0, 0}}},
    {"Male O", {{400, 0, 70, 750, -11, 64, 2400, -21, 52, 2600, -20, 47, 0, 0}}},
    {"Male U", {{350, 0, 70, 600, -20, 64, 2400, -24, 52, 2675, -24, 47, 0, 0}}},
    {"Child A", {{825.41f, 0, 62, 1444.51f, -8, 58, 3172.64f, -16, 54, 4450.25f, -24, 52, 0, 0}}},
    {"Child E", {{589.33f, 0, 62, 2391.57f, -8, 58, 3425.88f, -14, 54, 4394.13f, -24, 52, 0, 0}}},
    {"Child I", {{359.25f, 0, 62, 2290.25f, -10, 58, 3561.06f, -12, 56, 4439.99f, -24, 38, 0, 0}}},
    {"Child O", {{529.05f, 0, 60, 948.22f, -6, 58, 3105.53f, -14, 54, 4351.25f, -24, 44, 0, 0}}},
    {"Child U", {{466.5f, 0, 62, 1075.96f, -12, 58, 2978.93f, -20, 48, 4200.81f, -24, 25, 0, 0}}},
};
} // namespace

// An unknown name is logged and adds no configuration, so selecting that id later ends in the
// fallback layout. bandpassMenu is only ever raised here, so one matching name marks the whole
// list.
void AM_GenericEQ_Layout::addFilterConfigurationForName(std::int32_t id, const std::string& name)
{
    AM_STD::logPrintf("addFilterConfigurationForName is called with id %d and string %s", id, name.c_str());
    for (const NamedLayout& layout : kNamedLayouts)
    {
        if (name != layout.name) continue;
        if (layout.bandpassMenu) bandpassMenu = true;
        AM_STD::logPrintf("adding configuration for id %d, %s", id, name.c_str());
        configs.push_back(
            std::make_unique<FilterConfiguration>(id, layout.kinds, layout.count, layout.gainless));
        return;
    }
    AM_STD::logPrintf("Error: no configuration found for mode: %s.", name.c_str());
}

void AM_GenericEQ_Layout::initFilterConfigurations()
{
    if (layoutState == 1 || layoutState == 2) return;
    // Set before anything else is called, so that a selectFilterMode call made during the build
    // returns at the check above instead of building again.
    layoutState = 1;
    if (host.holdsEqDescription())
    {
        host.applyEqDescription();
        return;
    }
    // Rounds to -1 below, which equals the initial currentMode, so without a usable parameter the
    // initial six-band layout stays.
    float defaultMode = -1.1f;
    ModeParameter mode;
    if (!host.modeParameter(mode))
    {
        AM_STD::logPrintf("no ports yet?");
    }
    else
    {
        if (mode.kind == 0)
        {
            // Every value of the parameter gets its configuration, however many it has.
            const std::int32_t count = static_cast<std::int32_t>(mode.maximum - mode.minimum) + 1;
            // Both ends of the range count: 0 .. 5 gives six ids, 0 to 5.
            for (std::int32_t i = 0; i < count; ++i)
            {
                const float id = mode.minimum + static_cast<float>(i);
                addFilterConfigurationForName(static_cast<std::int32_t>(id),
                                              cutToWholeCharacters(host.modeDisplayText(id), 31));
            }
            defaultMode = mode.defaultValue;
        }
        layoutState = 2;
    }
    // A waiting mode wins over the parameter's default, and the default is used only while no mode
    // has been applied.
    if (currentMode < 0 && pendingMode < 0)
        selectFilterMode(static_cast<std::int32_t>(std::floor(defaultMode + 0.5f)));
    else if (pendingMode >= 0)
        selectFilterMode(pendingMode);
}

// When the call itself triggers the build, the nested call made by initFilterConfigurations has
// already applied the mode; this outer call then finds mode equal to currentMode and returns.
void AM_GenericEQ_Layout::selectFilterMode(std::int32_t mode)
{
    pendingMode = mode;
    initFilterConfigurations();
    // pendingMode is kept here, so the request is served once the layout is ready.
    if (layoutState != 2) return;
    pendingMode = -1;
    if (mode == currentMode) return;
    bool matched = false;
    // The loop runs to the end, so with several configurations of one id the last one counts.
    // Kinds past its bandCount keep their earlier values.
    for (const auto& config : configs)
    {
        if (config->modeId != mode) continue;
        bandCount = config->bandCount;
        for (std::int32_t b = 0; b < config->bandCount && b < kMaxBands; ++b)
            filterKinds[static_cast<std::size_t>(b)] = config->filterKinds[b];
        gainless = config->gainless;
        matched = true;
    }
    if (!matched)
    {
        AM_STD::logPrintf("no matching filter configuration found for mode: %d. will use 6 band as fallback",
                          mode);
        applyFallbackLayout();
    }
    // Also recorded after the fallback, so asking for the same unknown mode again returns early.
    currentMode = mode;
}

void AM_GenericEQ_Layout::applyFallbackLayout()
{
    bandCount = 6;
    for (std::size_t b = 0; b < 6; ++b)
        filterKinds[b] = kFallbackKinds[b];
    gainless = false;
}

// Without a mapping function the band becomes a Peak, as it does for any mapped number not listed.
// A band outside 0 .. 7 is moved to the nearest end.
void AM_GenericEQ_Layout::setFilterTypeFromParameter(std::int32_t band, float value)
{
    EqFilterType kind = Peak;
    if (filterKindMapping)
    {
        switch (filterKindMapping(static_cast<std::int32_t>(value)))
        {
        case 0:
            kind = HighPass;
            break;
        case 1:
            kind = LowPass;
            break;
        case 2:
            kind = BandPass;
            break;
        case 5:
            kind = LowShelf;
            break;
        case 6:
            kind = HighShelf;
            break;
        case 8:
            kind = Off;
            break;
        default:
            kind = Peak;
            break;
        }
    }
    filterKinds[static_cast<std::size_t>(std::clamp(band, 0, kMaxBands - 1))] = kind;
    // The flags of all bands in use are worked out anew, since they depend on currentMode and
    // gainless as well as on the kind. In mode 1 or a gainless layout every one is set; otherwise
    // bandpass, lowpass, highpass and Off bands are not.
    for (std::int32_t b = 0; b < bandCount && b < kMaxBands; ++b)
    {
        const std::int32_t k = filterKinds[static_cast<std::size_t>(b)];
        panFlags[static_cast<std::size_t>(b)] =
            currentMode == 1 || gainless || k == Peak || k == LowShelf || k == HighShelf;
    }
}

void AM_GenericEQ_Layout::setBandCountFromDescription(std::uint64_t count)
{
    // Compared as 64-bit before the narrowing below, so a huge count cannot turn into a negative
    // or small one.
    if (count > static_cast<std::uint64_t>(kMaxBands))
    {
        AM_STD::logFormatted("EqDescription has {} bands, the view shows the first {}", count, kMaxBands);
        count = kMaxBands;
    }
    bandCount = static_cast<std::int32_t>(count);
}

bool AM_GenericEQ_Layout::offersFormantPresets() const
{
    return bandCount == 4 && bandpassMenu &&
           std::all_of(filterKinds.begin(), filterKinds.begin() + 4,
                       [](std::int32_t k) { return k == BandPass; });
}

// Calling it again only stores the same pointers under the same names.
void AM_GenericEQ_Layout::buildFormantPresets()
{
    for (const NamedFormants& f : kFormants)
        formants[f.name] = &f.table;
    formantsBuilt = true;
}

void AM_GenericEQ_Layout::applyFormantPreset(const std::string& name)
{
    // A name not in the map yields null, since operator[] value-initialises a new entry; nothing
    // is sent then.
    const FormantTable* table = formants[name];
    if (!table)
    {
        AM_STD::logPrintf("not in it?!?");
        return;
    }
    for (std::int32_t k = 0; k < 4; ++k)
    {
        // Each formant takes three floats: for "Male E", k = 2 reads 2400, -9 and 52 and sends
        // them to ports 2, 10 and 18, the frequency converted to the view's scale first.
        const float* formant = table->values + 3 * k;
        host.sendPortValue(k, eqFrequencyValue(formant[0]));
        host.sendPortValue(8 + k, formant[1]);
        host.sendPortValue(16 + k, formant[2]);
    }
    host.invalidate();
}
