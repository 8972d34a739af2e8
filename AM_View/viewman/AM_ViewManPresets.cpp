/*
 * Passes two kinds of change on from the view manager: the current preset's name goes down the
 * display chain as a message, and each module's parameters are published again through the view
 * interface.
 */
#include <string>

#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/AM_View_Interface.h"
#include "ObjectLibrary/AM_STD_Log.h"

void AM_ViewMan::handlePresetNameChanged()
{
    if (!displayChain)
    {
        AM_STD::logPrintf("AM_ViewMan::handlePresetNameChanged displayChain == nullptr");
        return;
    }
    // With no interface the message still goes out, carrying an empty name. The pointer sent is to
    // this local, so a receiver must copy the text before it returns.
    std::string name = viewInterface ? viewInterface->getCurrentPresetName("Presets") : std::string();
    // The same payload the preset lists post with this message: a std::string.
    displayChain->receiveMessage(this, kMsg_PresetName, 0, &name);
}

void AM_ViewMan::republishAllModules()
{
    if (!viewInterface) return;
    const std::int32_t count = viewInterface->getNumModules();
    for (std::int32_t module = 0; module < count; ++module)
        viewInterface->republishModuleParameters(module, false);
}
