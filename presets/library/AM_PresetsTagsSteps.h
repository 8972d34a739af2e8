#pragma once

#include "presets/library/AM_PresetsDatabaseImpl.h"

namespace AM_Presets
{

// Has the library's opening build its tags database from the tag list and NKS map and read
// it into the tags description.
void installTagsSteps(Database::Impl& library);

} // namespace AM_Presets
