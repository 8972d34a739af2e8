#pragma once

#include "ObjectLibrary/AM_Name32.h"

// Constant tables of the browser panes that the scroll view, the modulation-matrix rack
// and the preset saver read. The option lists are addressed by their first slot; their
// readers know the length (the range of the property that uses them). Each list is
// followed by one empty slot all the same, so that the property records, whose readers stop
// at an empty name, can point at it as it is. The names are the values skin files hold:
// "Horizonal" is one of them and stays as written.
namespace AM_BrowserPaneTables
{

// The scroll view's choices, by stored value.
extern const AM_Name32 kScrollDirectionNames[3];   // "Vertical", "Horizonal"
extern const AM_Name32 kScrollVisibleNames[4];     // "Always", "IfRequired", "OnScroll"
extern const AM_Name32 kScrollPositionNames[3];    // "NextToView", "Overlay"
extern const AM_Name32 kScrollHandleStyleNames[3]; // "Square", "Rounded"

// The modulation-matrix rack: the skin key of its slot prototype, and the prefix of the
// matrix modules' names.
extern const char* const kSlotPrototypeKey;
extern const char* const kModMatrixModulePrefix;

// The preset saver's value keys in its save dialog's result: a field name followed by
// "Text", as the dialogs' text entries are keyed.
extern const char* const kNameTextKey;
extern const char* const kAuthorTextKey;
extern const char* const kDescriptionTextKey;
extern const char* const kUsageTextKey;

} // namespace AM_BrowserPaneTables
