#pragma once

class AM_ViewMan;

// While a skin script is read, every control it makes looks its default colours
// ("default" and the slot's name) up in the whole colour tree, and most of them do not
// exist: with many gradient stops in the tree each new control cost as much as the tree.
// During a read the view manager remembers the names it did not find, until the reader
// (or anything else) adds a named colour. GUI thread only.
namespace AM_ColourMisses
{
// Nested reads share one memory; it ends with the outermost read.
void begin(const AM_ViewMan* viewMan);
void end(const AM_ViewMan* viewMan);
// The view manager goes.
void drop(const AM_ViewMan* viewMan);
// A colour was added: what was missing may be there now.
void forget(const AM_ViewMan* viewMan);
// True when the name is remembered as missing.
bool missing(const AM_ViewMan* viewMan, const char* name);
void note(const AM_ViewMan* viewMan, const char* name);
} // namespace AM_ColourMisses
