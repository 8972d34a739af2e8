#include "AM_View/AM_ViewMan.h"

#include <cstring>

#include "AM_View/AM_Colour.h"

AM_ViewMan::AM_ViewMan() = default;

AM_ViewMan::~AM_ViewMan()
{
    delete colours; // the whole chain, with every gradient's elements
}

AM_Colour* AM_ViewMan::findColour(const char* name) const
{
    if (!name) return colours;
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
