#pragma once

// A view interface over a real product engine that delivers editor changes to the engine
// as a format interface does, with the engaged engine and the guard that keeps the
// process-wide instance records of one test to itself.

#include <cstdint>

#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_InstanceRecs.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "modules/SarvoPro_AudioMan.h"

class EngineViewInterface : public AM_View_Interface
{
public:
    explicit EngineViewInterface(SarvoPro_AudioMan& e) : engine(e)
    {
        copyModuleTable(engine);
    }

    AM_AudioMan* getAudioMan() override { return &engine; }

    std::int32_t view_setParameter(std::int32_t position, const void* value) override
    {
        ++editorChanges;
        if (const AM_ParamInfo* info = getParamInfo(position, false); info && value)
        {
            if (info->kindLow() == kParamKind_Complex)
                engine.setParameterValueComplex(position, value, 0);
            else
                engine.setParameterValue(position, *static_cast<const float*>(value), false);
        }
        return AM_View_Interface::view_setParameter(position, value);
    }

    SarvoPro_AudioMan& engine;
    std::int32_t editorChanges = 0;
};

// Keeps the process-wide instance records of one test to itself.
struct InstanceRecordsGuard
{
    InstanceRecordsGuard() { AM_InstanceRecs::resetForTesting(); }
    ~InstanceRecordsGuard()
    {
        AM_InstanceRecs::destroyPreferences();
        AM_InstanceRecs::resetForTesting();
    }
};

struct EngagedEngine : SarvoPro_AudioMan
{
    EngagedEngine() : SarvoPro_AudioMan(AM_PluginDefinitions::kSarvoProId) { engage(); }
};
