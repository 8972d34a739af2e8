/*
 * Defines constant names for scroll bar settings and constant text keys, with no logic of its own.
 */
#include "AM_View/Controls/AM_BrowserPaneTables.h"

namespace AM_BrowserPaneTables
{

// The array bounds are written out here, so a further name also needs a larger bound; too many
// entries would not compile.
const AM_Name32 kScrollDirectionNames[2] = {AM_Name32("Vertical"), AM_Name32("Horizonal")};
const AM_Name32 kScrollVisibleNames[3] = {AM_Name32("Always"), AM_Name32("IfRequired"),
                                          AM_Name32("OnScroll")};
const AM_Name32 kScrollPositionNames[2] = {AM_Name32("NextToView"), AM_Name32("Overlay")};
const AM_Name32 kScrollHandleStyleNames[2] = {AM_Name32("Square"), AM_Name32("Rounded")};

const char* const kSlotPrototypeKey = "SlotPrototype";
const char* const kModMatrixModulePrefix = "MM";

const char* const kNameTextKey = "NameText";
const char* const kAuthorTextKey = "AuthorText";
const char* const kDescriptionTextKey = "DescriptionText";
const char* const kUsageTextKey = "UsageText";

} // namespace AM_BrowserPaneTables
