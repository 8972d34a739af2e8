#pragma once

// Whether the skin being written right now is a style file: such a file carries the
// controls' settings in STYLE lines of its own, so controls leave out their PROPERTY
// and prototype lines and write an empty slot only where a default exists to undo.
// GUI thread only, like every skin write.
namespace AM_ViewSkinStyleMode
{
bool active();

// Style mode for the lifetime of the scope; nests.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool previous;
};
} // namespace AM_ViewSkinStyleMode
