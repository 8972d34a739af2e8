#pragma once

// Pictures for the sticker, scene and cursor tests: a bitmap that loads or fails as told
// and notes where it was painted, and a picture set made of them.

#include <cstdint>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"

class TestPicture : public AM_PngGraphic
{
public:
    struct Paint
    {
        AM_Rect rect;
        float position;
        float alpha;
    };
    TestPicture(AM_ViewMan* vm, const char* name, bool loads = true, float w = 32.0f, float h = 16.0f)
        : AM_PngGraphic(vm, name, 0), loads(loads)
    {
        setName(name);
        setWidth(w);
        setHeight(h);
    }
    bool isLoaded() override { return loads; }
    bool ensureLoaded() override { return loads; }
    bool load() override { return loads; }
    void paint(AM_Context&, const AM_Rect& rect, float position, float, float alpha, const AM_Colour*,
               const AM_Colour*) override
    {
        paints.push_back({rect, position, alpha});
    }
    bool loads;
    std::vector<Paint> paints;
};

// A set named `name` of pictures by name; a name starting with "!" is one that fails to load.
inline AM_MultiFrameGraphic* makePictureSet(AM_ViewMan& vm, const char* name,
                                            const std::vector<std::string>& files)
{
    auto* set = new AM_MultiFrameGraphic(&vm, 0);
    set->setName(name);
    for (const std::string& file : files)
    {
        const bool broken = !file.empty() && file[0] == '!';
        set->add(new TestPicture(&vm, broken ? file.c_str() + 1 : file.c_str(), !broken));
    }
    vm.addGraphic(set);
    return set;
}
