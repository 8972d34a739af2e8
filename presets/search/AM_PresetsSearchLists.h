#pragma once

#include "presets/library/AM_PresetsDatabaseImpl.h"

namespace AM_Presets
{

// Has the library's opening create its search history and saved searches (tables checked,
// loaded or created anew, predefined searches installed) and a later opening reload them.
void installSearchLists(Database::Impl& library);

} // namespace AM_Presets
