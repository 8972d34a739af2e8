/*
 * Defines the browser panes' option names and lookup keys; including the header matters here,
 * because its extern declarations give these const objects external linkage.
 */
#include "AM_View/Controls/layout/AM_BrowserPaneTables.h"

namespace AM_BrowserPaneTables
{

// A name's position is its stored value, so 1 selects "Horizonal"; reordering a list would change
// what stored values mean.
const AM_Name32 kScrollDirectionNames[3] = {AM_Name32("Vertical"), AM_Name32("Horizonal"), AM_Name32()};
const AM_Name32 kScrollVisibleNames[4] = {AM_Name32("Always"), AM_Name32("IfRequired"), AM_Name32("OnScroll"),
                                          AM_Name32()};
const AM_Name32 kScrollPositionNames[3] = {AM_Name32("NextToView"), AM_Name32("Overlay"), AM_Name32()};
const AM_Name32 kScrollHandleStyleNames[3] = {AM_Name32("Square"), AM_Name32("Rounded"), AM_Name32()};

const char* const kSlotPrototypeKey = "SlotPrototype";
const char* const kModMatrixModulePrefix = "MM";

const char* const kNameTextKey = "NameText";
const char* const kAuthorTextKey = "AuthorText";
const char* const kDescriptionTextKey = "DescriptionText";
const char* const kUsageTextKey = "UsageText";

} // namespace AM_BrowserPaneTables
