#pragma once

// The controls of this library as the registry of control types sees them.
namespace AM_View_Controls
{
// Hands every control class of this library to the registry of control types. Whoever
// builds editors calls it before the first one opens (the editor window's view manager
// does); a second call changes nothing. GUI thread only.
void provideControlClasses();
} // namespace AM_View_Controls
