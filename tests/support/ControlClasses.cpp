// Test programs that build editors get the controls' classes into the registry before
// their first test, as the editor window's view manager hands them in before an editor
// opens.
#include "AM_View/Controls/AM_View_Controls.h"

namespace
{
const bool controlClassesProvided = (AM_View_Controls::provideControlClasses(), true);
} // namespace
