// The control's message protocol, its handler list, listener links and the timer and
// display chains the view manager builds from the control tree.
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/objects/AM_PopupEntries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AM_View/graphics/AM_Colour.h"
#include "AM_View/graphics/AM_Graphic.h"
#include "AM_View/viewman/AM_ViewMan.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "ObjectLibrary/AM_PreferenceDefinition.h"
#include "ObjectLibrary/AM_STD_Log.h"

// --- handlers ---------------------------------------------------------------------------

void AM_ViewControl::addMessageHandler(std::uint32_t message, MessageCallback callback)
{
    // A second registration for the number takes over: the first match answers, so an
    // appended one would never be called and the old callback would keep its stale state.
    for (Handler& existing : handlers)
        if (!existing.preference && !existing.named && existing.message == message)
        {
            // The entry is updated in place, so the list keeps one entry per message number and
            // the order of the others does not change.
            existing.onMessage = std::move(callback);
            return;
        }
    Handler h;
    h.message = message;
    h.onMessage = std::move(callback);
    handlers.push_back(std::move(h));
}

// Named handlers share the list with the numbered ones but carry the named flag, which
// receiveMessage skips. They are reached through findMessageHandler, so the caller there decides
// when to invoke the callback.
void AM_ViewControl::addMessageHandler(std::string_view name, MessageCallback callback, std::uintptr_t extra)
{
    for (Handler& existing : handlers)
        if (existing.named && existing.key == name)
        {
            existing.onMessage = std::move(callback);
            // The extra value is replaced together with the callback, so a lookup never pairs a
            // new callback with the value of an old registration.
            existing.extra = extra;
            return;
        }
    Handler h;
    h.named = true;
    // A string_view need not end in a null character, so the key is copied by length.
    h.key.assign(name.data(), name.size());
    h.extra = extra;
    h.onMessage = std::move(callback);
    handlers.push_back(std::move(h));
}

// The result points into the handler list, so a later registration that makes the vector grow
// invalidates it; use it at once and do not store it. With no match the result is null and extra
// is left untouched. A match can still hold an empty callback, so test the function as well as the
// pointer.
const AM_ViewControl::MessageCallback* AM_ViewControl::findMessageHandler(std::string_view name,
                                                                          std::uintptr_t* extra) const
{
    for (const Handler& h : handlers)
        if (h.named && h.key == name)
        {
            if (extra) *extra = h.extra;
            return &h.onMessage;
        }
    return nullptr;
}

// The entry is appended without a search for the key. preferenceChanged stops at its first match,
// so the earliest registration for a key is the one that answers.
void AM_ViewControl::addPreferenceHandler(const char* key, PreferenceCallback callback)
{
    Handler h;
    h.preference = true;
    // A std::string must not be built from a null pointer, so a null key is stored as an empty
    // one.
    h.key = key ? key : "";
    h.onPreference = std::move(callback);
    handlers.push_back(std::move(h));
}

void AM_ViewControl::preferenceChanged(const char* name, const char* value)
{
    if (!name) return;
    for (const Handler& h : handlers)
        if (h.preference && h.key == name)
        {
            // The callback gets an empty string for a null value, so handlers need no null check
            // of their own.
            if (h.onPreference) h.onPreference(value ? value : "");
            return;
        }
}

// registerPreferences asks this to decide whether the control subscribes to a key. An entry counts
// even if its callback is empty.
bool AM_ViewControl::isPreferenceHandled(const char* key) const
{
    if (!key) return false;
    for (const Handler& h : handlers)
        if (h.preference && h.key == key) return true;
    return false;
}

// --- messages ---------------------------------------------------------------------------

std::int32_t AM_ViewControl::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                            void* data)
{
    // A subclass's own handler takes the message whole.
    for (const Handler& h : handlers)
        if (!h.preference && !h.named && h.message == message)
            return h.onMessage ? h.onMessage(sender, argument, data) : 0;

    const bool disposing = isDisposing();
    switch (message)
    {
    // A selected control answers by sending the same message back with itself as the sender, so
    // one broadcast lets the asker gather the selection.
    case kMsg_QuerySelected:
        if (isSelected() && sender) sender->receiveMessage(this, kMsg_QuerySelected, argument, data);
        return 0;
    // The news goes out only if the control is already marked as disposing, so setDisposing has to
    // come first. The others then receive kMsg_ControlDeleted and drop their pointers to it.
    case kMsg_AnnounceDeletion:
        if (disposing) notifyAllControls(kMsg_ControlDeleted, 0, nullptr);
        return 0;
    case kMsg_WriteProperties:
        // Only the skin editor's own controls: a control read for playing, one outside
        // edit mode or one on its way out is no part of the saved text.
        if (data && !disposing && isEditMode() && isMutable())
            outputProperties(static_cast<std::FILE*>(data));
        return 0;
    case kMsg_ControlDeleted:
    {
        auto* deleted = dynamic_cast<AM_ViewControl*>(sender);
        // The cast also gives null for a null sender, so both cases end here.
        if (!deleted) return 0;
        // A control outlives its prototype by following the prototype's own one.
        if (prototype == deleted) prototype = deleted->prototype == this ? nullptr : deleted->prototype;
        // The links point at ports owned by the deleted control and would dangle once it is gone.
        cutLinksTo(deleted);
        return 0;
    }
    case kMsg_PrototypeResized:
        followPrototypeResize(sender, data);
        return 0;
    case kMsg_PrototypeGraphic:
        if (sender && sender == prototype)
            followPrototype([this, argument, data] { setGraphic(static_cast<AM_Graphic*>(data), argument); });
        return 0;
    case kMsg_PrototypeColour:
        if (sender && sender == prototype)
            followPrototype([this, argument, data] { setColour(static_cast<AM_Colour*>(data), argument); });
        return 0;
    // The argument is the number from the port's definition, not an index. The loop runs on after
    // a hit because several listener ports may be linked to the same source port.
    case kMsg_PortChanged:
        for (std::int32_t i = 0; i < numListenerPorts; ++i)
        {
            const AM_ParameterPort* link = listenerPorts[static_cast<std::size_t>(i)];
            if (link && link->owner == sender && link->definition &&
                link->definition->number == static_cast<std::uint32_t>(argument))
                listenerPortChanged(i, data);
        }
        return 0;
    // The data pointer is only compared with the slots, not followed. One match is enough, since a
    // graphic used in two slots still needs a single repaint.
    case kMsg_GraphicChanged:
        for (const AM_Graphic* g : graphics)
            if (g && g == data)
            {
                invalidate();
                break;
            }
        return 0;
    case kMsg_ColourChanged:
        for (const AM_Colour* c : colours)
            if (c && c == data)
            {
                invalidate();
                break;
            }
        return 0;
    case kMsg_RebindPorts:
        rebindPorts(argument, data);
        return 0;
    case kMsg_BoundsChanged:
        boundsChanged();
        return 0;
    case kMsg_ShowMe:
        // The parent learns which of its children asks, so a container can show its layer.
        if (!isVisible(false))
            if (AM_ViewControl* parent = parentControl())
                parent->receiveMessage(this, kMsg_ShowMe, argument, data);
        return 0;
    // The size is added to the number that data points to, so sending the message to many controls
    // yields a running total. A control without a registrar or type entry adds nothing.
    case kMsg_AddClassSize:
        if (data && viewMan && viewMan->getRegistrar())
            if (const AM_ControlTypeEntry* type = getTypeName())
                *static_cast<std::int32_t*>(data) +=
                    viewMan->getRegistrar()->getRegisteredSize(type->factory);
        return 0;
    case kMsg_SetColourSlot:
        setColour(static_cast<AM_Colour*>(data), argument);
        fillInspector();
        return 0;
    case kMsg_TextInputDone:
        if (isEditMode()) finishNameEdit(data);
        return 0;
    case kMsg_SkinSetUp:
        reloadPreferences();
        return 0;
    case kMsg_MenuLayeredContainer:
    case kMsg_MenuSameType:
    case kMsg_MenuContainer:
    case kMsg_MenuColour:
    case kMsg_MenuListenerTargets:
        addMenuEntryForQuery(sender, message, argument, data);
        return 0;
    default:
        return AM_GuiObject::receiveMessage(sender, message, argument, data);
    }
}

// The meaning of subMenu depends on the message: for the container and type queries it is the menu
// to add to, while for kMsg_MenuListenerTargets it is the index of the listener port to be linked.
// Entries go straight to the view manager, and a control that does not qualify simply returns.
void AM_ViewControl::addMenuEntryForQuery(AM_Object* sender, std::uint32_t message, std::int32_t subMenu,
                                          void* data)
{
    if (!viewMan) return;
    constexpr std::uint32_t kCheckedEntry = AM_PopupEntries::checkFlags(true);
    // Neither a control on its way out nor one another control made is offered.
    const bool disposing = isDisposing() || isGenerated();
    switch (message)
    {
    case kMsg_MenuLayeredContainer:
    case kMsg_MenuContainer:
        // The layered query has the extra condition of at least two layers; the plain container
        // query accepts any container.
        if (disposing || !container || (message == kMsg_MenuLayeredContainer && numLayers < 2)) return;
        viewMan->addPopupItem(subMenu, kCmdChooseContainer, getName(), nullptr,
                              data == this ? kCheckedEntry : 0, this);
        return;
    case kMsg_MenuSameType:
    {
        const auto* query = static_cast<const MenuTypeQuery*>(data);
        const AM_ControlTypeEntry* type = getTypeName();
        if (disposing || !query || !query->typeName || !type ||
            std::strcmp(type->typeName, query->typeName) != 0)
            return;
        // Controls inside skipWithin are left out. The walk starts at the parent, so skipWithin
        // itself can still be offered, and with a null skipWithin the loop does not run at all.
        for (const AM_ViewControl* up = parentControl(); up && query->skipWithin; up = up->parentControl())
            if (up == query->skipWithin) return;
        viewMan->addPopupItem(subMenu, query->command, getName(), nullptr,
                              query->current == this ? kCheckedEntry : 0, this);
        return;
    }
    case kMsg_MenuColour:
    {
        // For this message the sender is the colour being offered, not a control.
        auto* colour = dynamic_cast<AM_Colour*>(sender);
        const auto* query = static_cast<const MenuColourQuery*>(data);
        if (!colour || !query) return;
        const bool mutableColour = colour->isEditable();
        const bool isDefault = std::strncmp(colour->getName(), "default", 7) == 0;
        // Picks one of three neighbouring menus. With a base of 10, an editable colour goes to 10,
        // an editable one whose name starts with "default" goes to 12, and one that cannot be
        // edited goes to 11 whatever its name.
        const std::int32_t target =
            query->subMenuBase + (mutableColour && isDefault ? 2 : 0) + (mutableColour ? 0 : 1);
        // The slot travels in the bits above the low sixteen, so slot 3 adds 0x30000 to the
        // command. The listener entries below pack their port index in the same way.
        const std::int32_t command = (query->slot << 16) | kCmdChooseColour;
        viewMan->addPopupItem(target, command, colour->getName(), nullptr,
                              getColour(query->slot) == colour ? kCheckedEntry : AM_Menu::Action::kCheckable, colour);
        return;
    }
    case kMsg_MenuListenerTargets:
    {
        auto* listener = dynamic_cast<AM_ViewControl*>(sender);
        // Only controls whose name starts with an underscore are offered as link targets.
        if (disposing || !listener || getName()[0] != '_') return;
        const AM_ViewPortDefinition* wanted = listener->getListenerPortDefinition(subMenu);
        if (!wanted) return;
        const std::int32_t parentMenu = data ? *static_cast<const std::int32_t*>(data) : 0;
        // The submenu is made when the first matching port turns up, so a control without one
        // leaves no empty submenu behind. The value -1 means not made yet.
        std::int32_t ownMenu = -1;
        for (AM_ParameterPort& port : ports)
        {
            const AM_ViewPortDefinition* d = port.definition;
            if (!d) continue;
            bool accepts = false;
            // One type in common is enough: a listener that takes types 1 and 4 accepts a port
            // offering 4 and 7. Both loops stop at the first match.
            for (std::int32_t i = 0; i < wanted->numTypes && !accepts; ++i)
                for (std::int32_t k = 0; k < d->numTypes && !accepts; ++k)
                    accepts = wanted->types[i] == d->types[k];
            if (!accepts) continue;
            if (ownMenu < 0) ownMenu = viewMan->addSubMenu(parentMenu, getName(), nullptr, true);
            // The entry carries the address of the port itself, so it is valid only as long as the
            // port list is not rebuilt or moved.
            viewMan->addPopupItem(ownMenu, (subMenu << 16) | kCmdLinkListener, d->name, nullptr, 0, &port);
        }
        return;
    }
    default:
        return;
    }
}

// A follower passes a change on to its own followers, but prototypes that follow each
// other in a ring must not echo it back: while a control sends or follows a change, a
// change coming round to it again is ignored.
void AM_ViewControl::followPrototype(const std::function<void()>& change)
{
    if (followingPrototype) return;
    followingPrototype = true;
    change();
    followingPrototype = false;
}

void AM_ViewControl::notifyFollowers(std::uint32_t message, std::int32_t argument, void* data)
{
    // Sending can happen inside followPrototype, where the flag is already set. Restoring the
    // earlier value instead of writing false keeps the outer guard up until that change has
    // finished.
    const bool was = followingPrototype;
    followingPrototype = true;
    notifyAllControls(message, argument, data);
    followingPrototype = was;
}

void AM_ViewControl::followPrototypeResize(AM_Object* sender, const void* data)
{
    // A selected control keeps its own size while its prototype is resized.
    if (!sender || sender != prototype || isSelected() || !data) return;
    const auto* d = static_cast<const ResizeChange*>(data);
    followPrototype([this, d] { resizeBy(d->left, d->top, d->right, d->bottom, false); });
}

// Moves the ports bound to one relative parameter over to another offset. A port with parameter 21
// and offset 16 has relative number 5; with a new offset of 32 it is connected to parameter 37.
void AM_ViewControl::rebindPorts(std::int32_t relative, const void* data)
{
    AM_View_Interface* vi = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!vi || !data) return;
    const std::int32_t newOffset = *static_cast<const std::int32_t*>(data);
    for (AM_ParameterPort& port : ports)
    {
        // A negative parameter marks a port that is not bound, and the subtraction must not be
        // tried on it.
        if (port.parameter < 0 || port.parameter - port.parameterOffset != relative) continue;
        if (port.parameterOffset == newOffset) continue;
        const std::int32_t target = relative + newOffset;
        const AM_ParamInfo* info = vi->getParamInfo(target, false);
        // If the target is unknown or the connection fails, the port keeps its old offset and the
        // loop goes on with the next one.
        if (!info || !vi->connect(&port, target, true)) continue;
        port.parameterOffset = newOffset;
        // The current value is fetched right after connecting, so the control does not go on
        // showing the value of the former parameter until the next change.
        if (info->kindLow() == kParamKind_Complex)
            setParameterValue(port.port, vi->getParameterValueComplex(target, false));
        else
        {
            const float value = vi->getParameterValue(target, false);
            setParameterValue(port.port, &value);
        }
    }
}

// The links are cleared directly and not through setListenerPort, which would call watchPort on
// the owner that is being deleted.
void AM_ViewControl::cutLinksTo(const AM_ViewControl* deleted)
{
    for (AM_ParameterPort*& link : listenerPorts)
        if (link && link->owner == deleted) link = nullptr;
}

// --- renaming in place -------------------------------------------------------------------

namespace
{
// The one rename in progress. The control pointer is used only for comparison with the control
// that is finishing, so it is not followed later.
struct NameEdit
{
    AM_ViewControl* control = nullptr;
    std::string oldName;
};
NameEdit& nameEdit()
{
    // A single instance serves all controls, so starting a second rename replaces the first, whose
    // finish is then ignored.
    static NameEdit edit;
    return edit;
}
} // namespace

// Call this before the name buffer is changed, because the old name is taken from the control
// here. A null control cancels the pending edit.
void AM_ViewControl::beginNameEdit(AM_ViewControl* control)
{
    nameEdit().control = control;
    nameEdit().oldName = control ? control->getName() : "";
}

void AM_ViewControl::finishNameEdit(const void* data)
{
    // The dialog edited the name buffer itself; only that edit finishes here.
    NameEdit& edit = nameEdit();
    // The addresses are compared, not the texts: data must be this control's own name buffer.
    if (edit.control != this || data != name) return;
    edit.control = nullptr;
    // A copy is needed because the setName calls below overwrite the name while the wanted text is
    // still in use.
    const std::string wanted = name;
    if (wanted == edit.oldName) return;
    // Names of fewer than three characters are refused, so typing "ab" brings the old name back.
    if (wanted.size() < 3)
        setName(edit.oldName.c_str());
    else
    {
        // Out of the way while the tree is searched, so the control does not find itself.
        setName("###");
        // Without a root view there is nothing to search, and the wanted name is taken as it is.
        AM_GuiObject* root = viewMan ? viewMan->getRootView() : nullptr;
        if (root && findGuiObjectByName(root, wanted.c_str()))
        {
            AM_STD::logPrintf("A Control called %s already exists!", wanted.c_str());
            setName(edit.oldName.c_str());
        }
        else
            setName(wanted.c_str());
    }
    invalidate();
}

// --- preferences ---------------------------------------------------------------------------

std::string AM_ViewControl::preferenceSection(const PreferenceRegistration& r) const
{
    if (r.scope == kScopeClass)
    {
        const AM_ControlTypeEntry* type = getTypeName();
        // The length is capped at the size of the array, so a type name that fills it without a
        // terminator is not read past its end.
        return type ? std::string(type->typeName, strnlen(type->typeName, sizeof type->typeName))
                    : std::string();
    }
    if (r.scope == kScopeAll) return "All";
    // Any other scope uses the control's own name, so a rename also changes the section that this
    // returns.
    return getName();
}

// Without siblings this covers the control and its whole subtree; the recursion always includes
// siblings because it starts at a first child. When out is given, it collects the registrations of
// all controls visited, in tree order with parents before children.
void AM_ViewControl::registerPreferences(bool withSiblings, std::vector<PreferenceRegistration>* out)
{
    for (AM_ViewControl* c = this; c; c = withSiblings ? c->nextControl() : nullptr)
    {
        std::vector<PreferenceRegistration> list;
        c->getPreferenceRegistrations(list);
        for (const PreferenceRegistration& r : list)
        {
            if (!c->viewMan) break;
            const std::string section = c->preferenceSection(r);
            // A default is written only where no value is stored yet, so a user's earlier choice
            // survives repeated registration.
            if (!c->viewMan->getPreference(section.c_str(), r.key.c_str(), r.id))
                c->viewMan->setPreference(section.c_str(), r.key.c_str(), r.defaultText.c_str(), r.id, r.kind,
                                          false);
            if (out) out->push_back(r);
            if (r.definition) c->offerPreferenceValues(section.c_str(), *r.definition);
            if (c->isPreferenceHandled(r.key.c_str()))
            {
                c->viewMan->registerListenerToPreference(section.c_str(), r.key.c_str(), r.id, c);
                // Registering again must not add a second record, or forgetPreferenceListeners
                // would unregister the same subscription twice.
                const bool known =
                    std::any_of(c->listening.begin(), c->listening.end(),
                                [&](const Listening& l)
                                { return l.section == section && l.key == r.key && l.id == r.id; });
                if (!known) c->listening.push_back({section, r.key, r.id, r.scope});
            }
        }
        std::vector<const AM_PreferenceDefinition*> definitions;
        c->getPreferenceDefinitions(definitions);
        for (const AM_PreferenceDefinition* d : definitions)
        {
            if (!c->viewMan || !d) break;
            // Created in the record's own kind: a memory-only record stays out of the file
            // until the user chooses a value.
            if (!c->viewMan->getPreference(d->section, d->name, d->id))
                c->viewMan->setPreference(d->section, d->name, d->defaultValue, d->id, d->kind, false);
            c->offerPreferenceValues(d->section, *d);
        }
        if (AM_ViewControl* child = c->firstChildControl()) child->registerPreferences(true, out);
    }
}

// Hands the selectable values to the shared preference view. Without options, or if the view does
// not know the preference, nothing happens.
void AM_ViewControl::offerPreferenceValues(const char* section, const AM_PreferenceDefinition& d)
{
    if (!viewMan || !d.options || d.optionCount <= 0) return;
    if (AM_PreferencesView* store = viewMan->getSharedPreferenceView())
        if (store->getSetupPreferences(section, d.name, d.id))
            store->setPreferenceUIInf(section, d.name, d.id, d.options, d.optionCount);
}

void AM_ViewControl::forgetPreferenceListeners(bool log)
{
    // The records are moved out first, so the walk does not depend on the member list while the
    // view manager is being called. Each record holds the section used at registration, so
    // unregistering still finds it after the control has been renamed.
    const std::vector<Listening> leaving = std::move(listening);
    listening.clear();
    for (const Listening& l : leaving)
    {
        if (log)
        {
            if (l.scope == kScopeClass)
                AM_STD::logPrintf("unregister %s:%s:'%s' from prefs", getName(), l.section.c_str(),
                                  l.key.c_str());
            else if (l.scope == kScopeAll)
                AM_STD::logPrintf("unregister %s:PREFS_ALL:'%s' from prefs", getName(), l.key.c_str());
            else
                AM_STD::logPrintf("unregister %s:'%s' from prefs", getName(), l.key.c_str());
        }
        if (viewMan) viewMan->unregisterListenerToPreference(l.section.c_str(), l.key.c_str(), l.id, this);
    }
}

void AM_ViewControl::unregisterPreferences(bool withSiblings)
{
    for (AM_ViewControl* c = this; c; c = withSiblings ? c->nextControl() : nullptr)
    {
        c->forgetPreferenceListeners(true);
        if (AM_ViewControl* child = c->firstChildControl()) child->unregisterPreferences(true);
    }
}

// Feeds the stored values back through the same handlers that answer a live change. A preference
// with no stored value is skipped, so its handler is not called.
void AM_ViewControl::reloadPreferences()
{
    std::vector<PreferenceRegistration> list;
    getPreferenceRegistrations(list);
    for (const PreferenceRegistration& r : list)
    {
        if (!viewMan) break;
        const std::string section = preferenceSection(r);
        if (const auto value = viewMan->getPreference(section.c_str(), r.key.c_str(), r.id))
            preferenceChanged(r.key.c_str(), value->c_str());
    }
    // Called once after all values have been delivered, so an override can rely on the complete
    // set.
    preferencesReloaded();
}

// --- listener ports ---------------------------------------------------------------------

const AM_ViewPortDefinition* AM_ViewControl::getListenerPortDefinition(std::int32_t index) const
{
    return listenerPortDefinitions && index >= 0 && index < numListenerPorts ? &listenerPortDefinitions[index]
                                                                             : nullptr;
}

// A null name or a missing definition table ends the loop before its first step and gives -1.
std::int32_t AM_ViewControl::findListenerPort(const char* name) const
{
    for (std::int32_t i = 0; name && listenerPortDefinitions && i < numListenerPorts; ++i)
        if (std::strcmp(listenerPortDefinitions[i].name, name) == 0) return i;
    return -1;
}

AM_ParameterPort* AM_ViewControl::getListenerPort(std::int32_t index) const
{
    return index >= 0 && index < numListenerPorts ? listenerPorts[static_cast<std::size_t>(index)] : nullptr;
}

// A null port removes the link. The old source is released before the new one is watched, so
// setting the same port again takes its count from 1 to 0 and back to 1.
void AM_ViewControl::setListenerPort(std::int32_t index, AM_ParameterPort* port)
{
    if (index < 0 || index >= numListenerPorts) return;
    AM_ParameterPort*& link = listenerPorts[static_cast<std::size_t>(index)];
    if (link && link->owner) link->owner->watchPort(link->port, false);
    link = port;
    if (link && link->owner) link->owner->watchPort(link->port, true);
}

void AM_ViewControl::watchPort(std::int32_t port, bool on)
{
    // The count stops at zero, so an extra release cannot turn it negative.
    if (AM_ParameterPort* p = getPort(port)) p->watchers += on ? 1 : (p->watchers > 0 ? -1 : 0);
}

// --- chains -----------------------------------------------------------------------------

namespace
{
// Chains are rebuilt while an edit operation deletes a subtree, so the walk follows the
// plain tree links: a node already past its control part is passed over with its
// subtree instead of ending the walk, and a control marked disposing never joins.
template <class Qualifies, class Link>
void appendToChain(AM_Tree* first, AM_ViewControl**& tail, Qualifies qualifies, Link link)
{
    // The tail is the address of the link to fill next and is passed by reference, so siblings
    // carry on where the children ended. If A has a child B and a sibling C and all qualify, the
    // chain is A, B, C. When nothing qualifies the head is not written, so the caller has to null
    // it beforehand.
    for (AM_Tree* node = first; node; node = node->getNext())
    {
        auto* c = dynamic_cast<AM_ViewControl*>(node);
        if (!c || c->isDisposing()) continue;
        if (qualifies(c))
        {
            // The link may still hold a value from an earlier build; clearing it keeps the chain
            // terminated after each step.
            link(c) = nullptr;
            *tail = c;
            tail = &link(c);
        }
        appendToChain(c->getFirstChild(), tail, qualifies, link);
    }
}
} // namespace

// Controls in edit mode are left out, so their timers rest while the skin is edited. The timer and
// display chains use separate links, so one control can be in both.
void AM_ViewControl::buildTimerChain(AM_ViewControl* first, AM_ViewControl**& tail)
{
    appendToChain(
        first, tail, [](AM_ViewControl* c) { return !c->isEditMode() && c->hasTimer(); },
        [](AM_ViewControl* c) -> AM_ViewControl*& { return c->timerNext; });
}

void AM_ViewControl::buildDisplayChain(AM_ViewControl* first, AM_ViewControl**& tail)
{
    appendToChain(
        first, tail, [](AM_ViewControl* c) { return c->hasFlags(kObjectFlagDisplay); },
        [](AM_ViewControl* c) -> AM_ViewControl*& { return c->displayNext; });
}

void AM_ViewControl::tickTimerChain(AM_ViewControl* first)
{
    AM_ViewControl* c = first;
    for (; c; c = c->timerNext)
    {
        // A set mark means the chain has led back to a control already ticked. With A, B, C and a
        // link from C back to B, each is ticked once and the walk stops on meeting B again.
        if (c->inTimerTick)
        {
            AM_STD::logPrintf("circular timer!");
            break;
        }
        c->inTimerTick = true;
        c->timerTick();
    }
    // Every control the walk marked lies on the path from the first one up to the loop,
    // so clearing along the chain until an unmarked control undoes exactly those marks.
    for (AM_ViewControl* m = first; m && m->inTimerTick; m = m->timerNext)
        m->inTimerTick = false;
}

// Walking by the address of each link treats the head and a middle control alike. The removed
// control keeps its own next pointers, and one that is in neither chain changes nothing.
void AM_ViewControl::unlinkFromChains(AM_ViewControl* control, AM_ViewControl*& timerHead,
                                      AM_ViewControl*& displayHead)
{
    for (AM_ViewControl** link = &timerHead; *link; link = &(*link)->timerNext)
        if (*link == control)
        {
            *link = control->timerNext;
            break;
        }
    for (AM_ViewControl** link = &displayHead; *link; link = &(*link)->displayNext)
        if (*link == control)
        {
            *link = control->displayNext;
            break;
        }
}

void AM_ViewControl::setTimerActive(bool on)
{
    if (on == hasTimer()) return;
    if (on)
        addFlags(kObjectFlagTimer);
    else
        clearFlags(kObjectFlagTimer);
    // The flag is read only while the chain is being built, so a change has no effect on the
    // current chain until it is rebuilt.
    if (viewMan) viewMan->requestTimerChainUpdate();
}

// This covers the later siblings as well as the subtrees, so calling it on a control in the middle
// of a list also switches those that follow it.
void AM_ViewControl::setEditMode(bool on)
{
    for (AM_ViewControl* c = this; c; c = c->nextControl())
    {
        c->controlFlags = on ? (c->controlFlags | kEditMode) : (c->controlFlags & ~kEditMode);
        if (AM_ViewControl* child = c->firstChildControl()) child->setEditMode(on);
        c->invalidate();
    }
}

// Without siblings only this control and its subtree are marked. The mark keeps them out of newly
// built chains, menu offers and the saved text.
void AM_ViewControl::setDisposing(bool on, bool withSiblings)
{
    for (AM_ViewControl* c = this; c; c = withSiblings ? c->nextControl() : nullptr)
    {
        c->controlFlags = on ? (c->controlFlags | kDisposing) : (c->controlFlags & ~kDisposing);
        if (AM_ViewControl* child = c->firstChildControl()) child->setDisposing(on, true);
    }
}

// --- topmost controls -------------------------------------------------------------------

void AM_ViewControl::collectTopmostControls(std::vector<AM_ViewControl*>& list, std::int32_t maxLevel)
{
    // A hidden control ends the search for its whole subtree, whereas one above maxLevel is merely
    // not listed and its children are still examined.
    if (!isVisible(false)) return;
    if (getPriority() <= maxLevel && viewMan)
        if (AM_ViewControl* root = viewMan->getRootControl())
        {
            // Only the centre is tested: a control at x 10 with width 40 is probed at x 30. One
            // that is partly covered is still listed if the hit test at its centre returns it.
            const vec2 centre{bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f};
            if (root->getControlInPoint(centre, false, nullptr) == this) list.push_back(this);
        }
    for (AM_ViewControl* c = firstChildControl(); c; c = c->nextControl())
        c->collectTopmostControls(list, maxLevel);
}

// --- the name label ---------------------------------------------------------------------
