#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The band layout model of the generic EQ view: which filter kind each band has for the
// equaliser mode the engine selects, built from the display texts of the "EQ Mode"
// parameter, and the vowel formant presets of four-band bandpass layouts. The view owns
// one and reaches the engine through its Host; everything runs on the editor thread.

// The filter kind of one EQ band.
enum EqFilterType : std::int32_t
{
    Peak = 0,
    BandPass = 1,
    LowShelf = 2,
    LowPass = 3,
    HighShelf = 4,
    HighPass = 5,
    Off = 6,
};

// One band layout: the mode id that selects it, the kind of every band and whether its
// bands carry a gain. The kinds live in a block of the tracked allocator.
class FilterConfiguration
{
public:
    FilterConfiguration(std::int32_t modeId, const EqFilterType* kinds, std::int32_t count, bool gainless);
    virtual ~FilterConfiguration();
    FilterConfiguration(const FilterConfiguration&) = delete;
    FilterConfiguration& operator=(const FilterConfiguration&) = delete;

    std::int32_t modeId = 0;
    std::int32_t* filterKinds = nullptr;
    std::int32_t bandCount = 0;
    bool gainless = false;
};

// Four formants (frequency in Hz, gain in dB, Q 0..100); the last two floats take no part.
struct FormantTable
{
    float values[14];
};

// The text cut to at most maxBytes bytes without splitting a UTF-8 character.
std::string cutToWholeCharacters(std::string_view text, std::size_t maxBytes);

// Frequency value 0..100 of the view for a frequency in Hz (0 is 55 Hz, 100 about 17.7 kHz).
float eqFrequencyValue(float hertz);

class AM_GenericEQ_Layout
{
public:
    static constexpr std::int32_t kMaxBands = 8;
    // What the layout needs of its view: the mode parameter (port 50), the held engine
    // description and sending port values.
    struct ModeParameter
    {
        std::int32_t kind = 0;
        float minimum = 0, maximum = 0, defaultValue = 0;
    };
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual bool holdsEqDescription() = 0;
        // Applies the held description (it ends with markReady()).
        virtual void applyEqDescription() = 0;
        // False while port 50 has no parameter.
        virtual bool modeParameter(ModeParameter& out) = 0;
        virtual std::string modeDisplayText(float value) = 0;
        virtual void sendPortValue(std::int32_t port, float value) = 0;
        virtual void invalidate() = 0;
    };

    explicit AM_GenericEQ_Layout(Host& host) : host(host) {}

    void addFilterConfigurationForName(std::int32_t id, const std::string& name);
    void initFilterConfigurations();
    void selectFilterMode(std::int32_t mode);
    void setFilterTypeFromParameter(std::int32_t band, float value);
    void buildFormantPresets();
    void applyFormantPreset(const std::string& name);

    // The context menu offers the vowel formants for a four-band layout of bandpasses. The
    // flag is set for the whole list, so a list that also holds "4 Peaks" checks the kinds
    // of the layout in use as well.
    bool offersFormantPresets() const;
    // A received EQ description starts the layout again (state 0).
    void resetForDescription() { layoutState = 0; }
    void markReady() { layoutState = 2; }
    // Band count from an engine description, limited to the eight bands the view holds.
    void setBandCountFromDescription(std::uint64_t count);

    // The configurations in mode order.
    const std::vector<std::unique_ptr<FilterConfiguration>>& configurations() const { return configs; }
    const std::map<std::string, const FormantTable*>& formantPresets() const { return formants; }
    bool formantPresetsBuilt() const { return formantsBuilt; }

    std::int32_t bandCount = 6;
    // Until a mode is applied: the six-band fallback.
    std::array<std::int32_t, kMaxBands> filterKinds{LowShelf, Peak, Peak, Peak, Peak, HighShelf, Peak, Peak};
    bool gainless = false;
    std::int32_t currentMode = -1;
    std::int32_t pendingMode = -1;
    std::int32_t layoutState = 0;
    bool bandpassMenu = false;
    std::function<std::int32_t(std::int32_t)> filterKindMapping;
    std::array<bool, kMaxBands> panFlags{};

private:
    void applyFallbackLayout();

    Host& host;
    std::vector<std::unique_ptr<FilterConfiguration>> configs;
    std::map<std::string, const FormantTable*> formants;
    bool formantsBuilt = false;
};
