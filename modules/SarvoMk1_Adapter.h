#pragma once

// Reads presets of the predecessor product ("#AM=SarvoMk1") into this product.
//
// While the preset reader walks such a text it lets the adapter rename modules and
// parameters (the old oscillator module "Sarvo" held the mixer and filter settings too),
// collects the values that have no direct counterpart (old pulse-width and "AR"
// modulation, two old matrix slots, the revision, the old waveform shapes), and at the
// end rewrites the result: value rules, minimum attack, revision fixes, key-follow
// folding and the conversion of the collected modulation into mod-matrix slots. Main
// thread only, inside the engine's state load.

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_PresetAdapter.h"

class AM_AudioMan;
struct AM_ParamInfo;

class SarvoMk1_Adapter : public AM_PresetAdapter
{
public:
    static constexpr std::uint32_t kSourceId = 0x764B6D31u; // 'vKm1'
    static constexpr std::int32_t kSourceMapSize = 64;

    struct OldMatrixSlot
    {
        std::int32_t source = 0;
        std::int32_t viaSource = 0;
        float viaDepth = 0.0f;
        float depth = 0.0f;
        char targetModule[32] = {};
        char targetParameter[32] = {};
    };

    explicit SarvoMk1_Adapter(AM_AudioMan* engine);
    ~SarvoMk1_Adapter() override;

    bool renameModule(char* moduleName) override;
    bool translateParameter(const char* moduleName, const char* parameterName, char* outModule,
                            char* outParameter) override;
    void noteParameter(const char* moduleName, const char* parameterName, const char* value) override;
    void noteModSource(std::int32_t storedIndex, const char* name) override;
    void applyRules() override;
    void begin() override;

    // This product's source index for an entry of the preset's source table (0 when the
    // entry is unknown).
    std::int32_t mappedSource(std::int32_t index) const;

    std::uint32_t sourceId = kSourceId;
    std::int32_t revision = 0;
    std::int32_t arDest = -1;
    float arDepth = 0.0f;
    std::int32_t arMod = 0;
    float pwDepth = 0.0f;
    std::int32_t pwSource = 0;
    bool pwSeen = false;
    float shape1 = 0.0f;
    float shape2 = 0.0f;
    bool shape1Seen = false;
    bool shape2Seen = false;
    std::int32_t sourceMap[kSourceMapSize];
    OldMatrixSlot oldMatrixSlots[2];

private:
    const AM_ParamInfo* find(const char* module, const char* parameter);
    float value(const AM_ParamInfo& info);
    void set(const AM_ParamInfo& info, float v);
    void set(const char* module, const char* parameter, float v);
    std::int32_t keyFollowSource();
    void foldKeyFollow(const char* module, const char* source, const char* depth, const char* target);
    void convertMatrixSlot(std::int32_t k);
    void convertPulseWidthModulation();
    void convertArModulation();

    AM_AudioMan* audioMan;
};
