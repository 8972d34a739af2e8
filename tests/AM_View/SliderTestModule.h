#pragma once

// A test-only engine for the slider tests, behind the real parameter manager: a "SNAP"
// module (a modulation-target cutoff and the snap-point block of the slider's
// "Snapping" port), a "STEP" module of sixteen values and their position for the fader
// box, and two mod-matrix modules MM1, MM2 of two slots, in an engine of
// the product's id. An editor reaches it through SliderEngineInterface as a format's
// view interface does. Never linked into a plug-in.

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "SliderTestEngine.h" // the snap-point block

// A module of a fixed table of plain parameters, the complex ones kept in blocks of its own.
class SliderEngineModule : public AM_AudioObject
{
public:
    struct Spec
    {
        std::string name;
        std::int32_t kind;
        float minimum, maximum, defaultValue;
        std::uint32_t flags = 0;
    };

    SliderEngineModule(AM_IAudioObjectEngine* engine, const char* name, std::vector<Spec> specs)
        : AM_AudioObject(engine, name), table(specs.size()), blocks(specs.size())
    {
        numParameters = static_cast<std::int32_t>(specs.size());
        flags |= kAM_InCircuit;
        for (std::size_t i = 0; i < specs.size(); ++i)
        {
            const Spec& s = specs[i];
            AM_ParamInfo::init(table[i], s.name.c_str(), s.name.c_str(), s.kind, s.minimum, s.maximum,
                               s.defaultValue, kUnit_Generic);
            table[i].flags |= s.flags;
            table[i].localIndex = static_cast<std::int32_t>(i);
            if (s.kind == kParamKind_Complex) blocks[i].resize(static_cast<std::size_t>(s.maximum));
        }
    }
    std::int32_t getStateSize() override { return 16; }
    std::int32_t getParameterBlockSize() override
    {
        return static_cast<std::int32_t>(sizeof(float) * table.size());
    }
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t i) override
    {
        return i >= 0 && i < numParameters ? &table[static_cast<std::size_t>(i)] : nullptr;
    }
    void* getParameterPointer(std::int32_t i) override
    {
        if (i < 0 || i >= numParameters) return nullptr;
        if (!blocks[static_cast<std::size_t>(i)].empty()) return blocks[static_cast<std::size_t>(i)].data();
        return parameterBlock ? parameterBlock + 4 * i : nullptr;
    }

    std::vector<AM_ParamInfo> table;
    std::vector<std::vector<std::uint8_t>> blocks;
};

class SliderTestEngine : public AM_AudioMan
{
public:
    SliderTestEngine() : AM_AudioMan(nullptr, 10, 0) { setPluginId(AM_PluginDefinitions::kSarvoProId); }

    void createModules() override
    {
        constexpr std::uint32_t kTarget = kParam_Automatable | kParam_ModTarget;
        snap = new SliderEngineModule(this, "SNAP: Snap Points",
                                      {{"Cutoff", kParamKind_Float, 0, 100, 50, kTarget},
                                       {"Points", kParamKind_Complex, 0, sizeof(SliderTestSnapBlock), 0}});
        addModule(snap);
        std::vector<SliderEngineModule::Spec> steps;
        for (int i = 1; i <= 16; ++i)
            steps.push_back({"Value" + std::to_string(i), kParamKind_Float, 0, 10, 0});
        steps.push_back({"Position", kParamKind_Int, -100, 100, 0});
        addModule(new SliderEngineModule(this, "STEP: Step Values", steps));
        for (const char* name : {"MM1: Matrix 1", "MM2: Matrix 2"})
        {
            std::vector<SliderEngineModule::Spec> specs{
                {"Active", kParamKind_Float, 0, 1, 0},
                {"Source", kParamKind_Int, 0, 16, 0, kParam_ModSourceSelector},
                {"Via", kParamKind_Float, 0, 16, 0}};
            for (int s = 1; s <= 2; ++s)
            {
                specs.push_back({"Dest" + std::to_string(s), kParamKind_Float, -1, 1000, -1});
                specs.push_back({"Depth" + std::to_string(s), kParamKind_Float, -100, 100, 0});
                for (const char* word : {"Curve", "Qntze", "Rect", "Slew", "SH"})
                    specs.push_back({word + std::to_string(s), kParamKind_Float, 0, 10, 0});
            }
            addModule(new SliderEngineModule(this, name, specs));
        }
        // The D-pad's blocks: a mode of twelve values, its position in the table and the
        // table itself (room for 48 cells); a second table too small for any cell.
        dpad = new SliderEngineModule(this, "DPAD: Mode Pad",
                                      {{"Mode", kParamKind_Int, 0, 11, 0},
                                       {"Coord", kParamKind_Complex, 0, 2 * sizeof(std::int32_t), 0},
                                       {"Matrix", kParamKind_Complex, 0, 8 + 4 * 48, 0},
                                       {"LayMem", kParamKind_Int, 0, 4, 0},
                                       {"Tiny", kParamKind_Complex, 0, 10, 0}});
        addModule(dpad);
    }
    // Writes the table block: rows, columns, then the cells row by row.
    void setDPadMatrix(std::int32_t rows, std::int32_t columns, const std::vector<std::int32_t>& cells,
                       std::int32_t block = 2)
    {
        std::vector<std::uint8_t>& bytes = dpad->blocks[static_cast<std::size_t>(block)];
        std::fill(bytes.begin(), bytes.end(), 0);
        const std::int32_t header[2] = {rows, columns};
        std::memcpy(bytes.data(), header, std::min(sizeof header, bytes.size()));
        const std::size_t cellBytes = std::min(cells.size() * sizeof(std::int32_t),
                                               bytes.size() > sizeof header ? bytes.size() - sizeof header : 0);
        if (cellBytes) std::memcpy(bytes.data() + sizeof header, cells.data(), cellBytes);
    }
    const std::int32_t* dpadCoord() const { return reinterpret_cast<const std::int32_t*>(dpad->blocks[1].data()); }
    SliderTestSnapBlock& snapBlock()
    {
        return *reinterpret_cast<SliderTestSnapBlock*>(snap->blocks[1].data());
    }

    SliderEngineModule* snap = nullptr;
    SliderEngineModule* dpad = nullptr;
};

// The process's instance records, fresh for one test and cleared after it.
struct SliderEngineRecords
{
    SliderEngineRecords() { AM_InstanceRecs::resetForTesting(); }
    ~SliderEngineRecords()
    {
        AM_InstanceRecs::destroyPreferences();
        AM_InstanceRecs::resetForTesting();
    }
};
// The engine engaged as a host engages it.
struct EngagedSliderTestEngine : SliderTestEngine
{
    EngagedSliderTestEngine() { engage(); }
};

// The editor's side: changes go to the engine, then to the controls bound to them.
class SliderEngineInterface : public AM_View_Interface
{
public:
    explicit SliderEngineInterface(SliderTestEngine& e) : engine(e) { copyModuleTable(engine); }
    AM_AudioMan* getAudioMan() override { return &engine; }
    std::int32_t view_setParameter(std::int32_t position, const void* value) override
    {
        if (const AM_ParamInfo* info = getParamInfo(position, false); info && value)
        {
            if (info->kindLow() == kParamKind_Complex)
                // A whole block: the editor sends every byte the parameter holds.
                engine.setParameterValueComplex(position, value, static_cast<std::int32_t>(info->maxValue));
            else
                engine.setParameterValue(position, *static_cast<const float*>(value), false);
        }
        return AM_View_Interface::view_setParameter(position, value);
    }
    float value(const char* module, const char* name)
    {
        return getParameterValue(findParameter(module, name)->ParamID, false);
    }
    void set(const char* module, const char* name, float v)
    {
        engine.setParameterValue(findParameter(module, name)->ParamID, v, false);
    }

    SliderTestEngine& engine;
};
