#include "AM_AAX/AM_AAX_EffectGUI.h"

#include <cstdlib>
#include <string>

#include <xcb/xcb.h>

#include "AM_AAX/AM_AAX_Describe.h"
#include "AM_AAX/AM_AAX_Parameters.h"
#include "AM_AAX/AM_AAX_ViewInterface.h"
#include "AM_View/Window/AM_Editor.h"
#include "AM_View/Window/AM_HostedEditor.h"
#include "DovuvUzuzuzuFrame/AM_ProcessDescription.h"
#include "ObjectLibrary/AM_Guarded.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/x11/AM_XcbConnection.h"

AM_AAX_EffectGUI::AM_AAX_EffectGUI() : editor(std::make_unique<AM_HostedEditor>()) {}

AM_AAX_EffectGUI::~AM_AAX_EffectGUI()
{
    DeleteViewContainer();
    AM_STD::logText("~AM_AAX_EffectGUI_Win");
}

AAX_IEffectGUI* AM_AAX_EffectGUI::create()
{
    try
    {
        return new AM_AAX_EffectGUI();
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("AM_AAX_EffectGUI::create failed: %s", e.what());
        return nullptr;
    }
}

AM_HostedEditor& AM_AAX_EffectGUI::hostedEditor()
{
    return *editor;
}

void AM_AAX_EffectGUI::CreateViewContents()
{
    AM_STD::logText("Hello CreateViewContents");
}

AAX_Result AM_AAX_EffectGUI::GetViewSize(AAX_Point* size) const
{
    AM_STD::logText("AM_AAX_EffectGUI_Win::GetViewSize (AAX_Point * oViewSize ) const");
    if (!size) return AAX_SUCCESS;
    if (editor->isOpen())
    {
        std::uint32_t w = 0, h = 0;
        editor->getSize(w, h);
        *size = AAX_Point{static_cast<float>(h), static_cast<float>(w)};
    }
    else
        *size = AAX_Point{300.0f, 300.0f};
    return AAX_SUCCESS;
}

void AM_AAX_EffectGUI::CreateViewContainer()
{
    AAX_IViewContainer* container = GetViewContainer();
    if (!container) return;
    const std::uint32_t parent = container->GetNativeWindow();
    try
    {
        viewInterface = std::make_unique<AM_AAX_ViewInterface>(GetEffectParameters(), this, parent);
        AM_ProcessDescription description{};
        viewInterface->getPluginInfo(description);
        std::string error;
        if (!editor->attach(viewInterface.get(), description, parent, error))
        {
            AM_STD::logPrintf("Error(AM_AAX_EffectGUI_Win::CreateViewContainer): %s", error.c_str());
            viewInterface.reset();
            return;
        }
        std::uint32_t w = 0, h = 0;
        editor->getSize(w, h);
        container->SetViewSize(AAX_Point{static_cast<float>(h), static_cast<float>(w)});
        viewInterface->presentPresetChanged();
    }
    catch (const std::exception& e)
    {
        AM_STD::logPrintf("Error(AM_AAX_EffectGUI_Win::CreateViewContainer): %s", e.what());
        editor->close();
        viewInterface.reset();
    }
}

void AM_AAX_EffectGUI::DeleteViewContainer()
{
    if (!viewInterface && !editor->isOpen()) return;
    AM_STD::logText("/AM_AAX_EffectGUI_Win::DeleteViewContainer");
    if (viewInterface) viewInterface->resetModulePresetLists();
    editor->close();
    viewInterface.reset();
    AM_STD::logText("/AM_AAX_EffectGUI_Win::DeleteViewContainer");
}

AAX_Result AM_AAX_EffectGUI::ParameterUpdated(AAX_CParamID identifier)
{
    if (!viewInterface || !identifier) return AAX_SUCCESS;
    const std::int32_t published = AM_AAX_Parameters::parseParameterId(identifier);
    const AM_ParamInfo* r = viewInterface->getParamInfo(published, true);
    if (!r || r->kindLow() == kParamKind_Meter || (r->flags & kParam_Internal) != 0) return AAX_SUCCESS;
    const std::int32_t position = viewInterface->getParameterIdSafe(published, true);
    if (position < 0) return AAX_SUCCESS;
    if (r->kindLow() == kParamKind_Complex)
        viewInterface->AM_View_Interface::extern_setParameter(
            position, viewInterface->getParameterValueComplex(position, false), false, false);
    else
    {
        const float value = viewInterface->getParameterValue(position, false);
        viewInterface->AM_View_Interface::extern_setParameter(position, &value, false, false);
    }
    return AAX_SUCCESS;
}

AAX_Result AM_AAX_EffectGUI::TimerWakeup()
{
    if (editor->isOpen()) AM_Guarded::run("AAX editor timer", [&] { editor->tick(); });
    return AAX_SUCCESS;
}

AM_AAX_EffectGUI::Buttons AM_AAX_EffectGUI::pointerButtons(xcb_connection_t* c)
{
    Buttons b;
    if (!c || xcb_connection_has_error(c)) return b;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) return b;
    if (xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, screens.data->root), nullptr))
    {
        b.left = (p->mask & XCB_BUTTON_MASK_1) != 0;
        b.right = (p->mask & XCB_BUTTON_MASK_3) != 0;
        std::free(p);
    }
    if (xcb_get_pointer_mapping_reply_t* m = xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr))
    {
        const std::uint8_t* map = xcb_get_pointer_mapping_map(m);
        b.swapped = xcb_get_pointer_mapping_map_length(m) >= 3 && map[0] == 3;
        std::free(m);
    }
    return b;
}

std::int32_t AM_AAX_EffectGUI::modifierWord(std::uint32_t hostBits, const Buttons& b)
{
    std::int32_t word = 0;
    if (b.left && b.swapped) word = 2;
    if (b.right) word = b.swapped ? 0 : 2;
    if (hostBits & 0x4u) word |= 8;
    if (hostBits & 0x8u) word |= 4;
    if (hostBits & 0x1u) word |= 1;
    if (hostBits & 0x2u) word |= 2;
    return word;
}

std::int32_t AM_AAX_EffectGUI::getKeyModifiers()
{
    AAX_IViewContainer* container = GetViewContainer();
    std::uint32_t hostBits = 0;
    if (!container || container->GetModifiers(&hostBits) > 0)
    {
        AM_STD::logText("AAX: Unable to get key modifiers!");
        return 0;
    }
    if (buttons) return modifierWord(hostBits, buttons());
    AM_Editor* open = editor ? editor->getEditor() : nullptr;
    return modifierWord(hostBits, pointerButtons(open ? open->connection().raw() : nullptr));
}

void AM_AAX_EffectGUI::offerToHosts(bool offer)
{
    AM_AAX_Describe::setEditorFactory(offer ? &AM_AAX_EffectGUI::create : nullptr);
}
