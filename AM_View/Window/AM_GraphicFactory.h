#pragma once

#include <cstdint>
#include <string>

class AM_Graphic;
class AM_ViewMan;

// The bitmap graphic of a PNG file for the renderer of the editor that reads it: the
// native renderer draws its own uploaded bitmaps, the software and hybrid renderers the
// software pixel map (the hybrid uploads that itself, per context). The caller hands the
// graphic to the view manager.
AM_Graphic* AM_MakePngGraphic(AM_ViewMan& viewMan, const std::string& path, const char* name, std::int32_t id);
