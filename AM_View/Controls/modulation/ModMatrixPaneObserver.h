#pragma once

#include <array>
#include <cstdint>

#include "AM_View/panes/AM_View_Pane.h"

class AM_Colour;
class AM_View_ModAssigner;

// Keeps one mod-matrix slot pane in the colour of its modulation source: once per tick of
// the pane's timer it reads the slot's Source and Via selectors (the value displays that
// show them) and, when they or the watched displays changed, the pane's visibility changed
// or its countdown ran out, paints the slot's displays, labels and sliders in the colour of
// the assigner that stands for the source. A slot without a source is painted
// "invisible". GUI thread only (the pane's timer).
class ModMatrixPaneObserver : public AM_View_Pane::PaneObserver
{
public:
    explicit ModMatrixPaneObserver(AM_View_Pane* pane) : pane(pane) {}
    void update() override;
    void recolour(std::int32_t source, std::int32_t via);

    std::int32_t getAppliedSource() const { return source; }
    const AM_Colour* getAppliedColour() const { return colour; }

private:
    AM_View_Pane* pane;                          // not owned
    AM_View_ModAssigner* sourceControl = nullptr; // not owned, cached
    AM_Colour* colour = nullptr;
    std::int32_t source = -1;
    std::int32_t via = -2;
    std::array<std::int32_t, 4> watched{};
    bool visible = false;
    std::int32_t countdown = 5;
};
