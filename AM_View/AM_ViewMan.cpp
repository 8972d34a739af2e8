/*
 * Owns the editor's named colours and graphics, answers lookups by name and makes offscreen
 * contexts. Both collections keep a pointer to their first element and append later ones, so the
 * first added stays at the head. The empty virtual methods are hooks that do nothing unless
 * overridden.
 */
#include "AM_View/AM_ViewMan.h"

#include <cstring>

#include "AM_View/AM_Colour.h"
#include "AM_View/AM_Context.h"
#include "AM_View/AM_Graphic.h"
#include "AM_View/AM_View_Interface.h"

AM_ViewMan::AM_ViewMan() = default;

AM_ViewMan::~AM_ViewMan()
{
    // Graphics first: they may still refer to colours.
    delete graphics; // the whole tree
    delete colours;  // the whole chain, with every gradient's elements
}

AM_Colour* AM_ViewMan::findColour(const char* name) const
{
    if (!name) return colours;
    // With duplicate names the colour added first wins. The cast holds because addColour lets only
    // AM_Colour objects in.
    for (AM_Tree* c = colours; c; c = c->getNext())
        if (std::strcmp(c->getName(), name) == 0) return static_cast<AM_Colour*>(c);
    return nullptr;
}

void AM_ViewMan::addColour(AM_Colour* colour)
{
    if (!colour) return;
    colour->setBoss(&objectHost);
    if (colours)
        colours->appendSibling(colour);
    else
        colours = colour;
}

AM_Graphic* AM_ViewMan::findGraphic(const char* name) const
{
    if (!graphics || !name) return nullptr;
    // A node of that name that is not an AM_Graphic also gives null.
    return dynamic_cast<AM_Graphic*>(graphics->findByName(name));
}

void AM_ViewMan::addGraphic(AM_Graphic* graphic)
{
    if (!graphic) return;
    if (graphics)
        graphics->appendSibling(graphic);
    else
        graphics = graphic;
}

std::unique_ptr<AM_Context> AM_ViewMan::createOffscreenContext(const AM_Rect& rect)
{
    auto context = std::make_unique<AM_Context>();
    // The pixel size is cut off, not rounded: a width of 33 at scale 1.5 gives 49.
    const auto w = static_cast<std::int32_t>(rect.width * guiScale);
    const auto h = static_cast<std::int32_t>(rect.height * guiScale);
    context->resize(w, h);
    context->setScale(guiScale, w, h);
    context->setName("offscreen");
    return context;
}

void AM_ViewMan::attachViewInterface(AM_View_Interface* vi)
{
    // Stored before attachViewMan runs, so code called from there already finds the interface
    // through getViewInterface. Passing null just clears the pointer.
    viewInterface = vi;
    if (vi) vi->attachViewMan(this);
}

void AM_ViewMan::receiveCom(const char*, const char*) {}

void AM_ViewMan::notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out)
{
    objectHost.broadcast(nullptr, mask, message, argument, out);
}

void AM_ViewMan::modulatorParameterChanged(std::int32_t) {}

void AM_ViewMan::setLedValue(float) {}

void AM_ViewMan::selectPage(const char*) {}

void AM_ViewMan::showInfoLine(std::int32_t) {}

void AM_ViewMan::clearMidiLearnSelection() {}
