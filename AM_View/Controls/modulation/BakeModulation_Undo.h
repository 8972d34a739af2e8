#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "AM_View/modulation/ModMatrix_Complete_Undo.h"

// A knob's "Bake Modulation": the engine folds a modulation source into the parameters it
// modulates, so besides the matrix the record keeps those parameters' values before the
// bake and after it. The step is kept even when the matrix looks unchanged, because the
// baked values changed. GUI thread only.
class BakeModulation_Undo : public ModMatrix_Complete_Undo
{
public:
    using Values = std::vector<std::pair<std::int32_t, float>>;

    // sourceName: the long name of the baked knob's parameter.
    BakeModulation_Undo(AM_ViewMan* viewMan, const char* sourceName);
    const char* getTypeName() const override { return "BakeModulation_Undo"; }
    bool captureAfter() override;
    void undo() override;
    void redo() override;

    // The parameters the bake of that source can change, each once, in the order found.
    void collectAffectedParameters(const char* sourceName);
    void recordValues(Values& list) const;

    const std::vector<std::int32_t>& getAffectedParameters() const { return affectedParameters; }

private:
    void add(std::int32_t parameter);
    void setValues(const Values& list) const;

    std::vector<std::int32_t> affectedParameters;
    Values valuesBefore;
    Values valuesAfter;
};
