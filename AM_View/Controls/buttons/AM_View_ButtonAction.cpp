/*
 * Connects buttons to the actions other controls offer and keeps those links as text in the skin.
 * setButtonActionProperty turns a property into bindings by finding the provider control and
 * matching its action names, writeButtonActions turns bindings back into properties, and the edit
 * menu changes them through listAvailableActions and toggleAction. These paths meet in the
 * client's `bound` list, which triggerActions runs at a click. The list holds plain pointers to
 * objects the providers own, so forgetProviderControl has to run before a deleted control's
 * actions are used again.
 */
#include "AM_View/Controls/buttons/AM_View_ButtonAction.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "AM_View/objects/AM_GuiObject.h"
#include "AM_View/objects/AM_Menu.h"
#include "AM_View/control/AM_ViewControl.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
// The format string in writeButtonActions spells these two characters out itself, so the two must
// change together.
constexpr std::string_view kDelimiter = "->";

bool containsDelimiter(const std::string& text)
{
    return text.find(kDelimiter) != std::string::npos;
}

// Depth first from `first`: a control, its children, then its following siblings.
template <class F>
void walkControls(AM_ViewControl* first, const F& visit)
{
    std::vector<AM_ViewControl*> pending;
    if (first) pending.push_back(first);
    while (!pending.empty())
    {
        AM_ViewControl* c = pending.back();
        pending.pop_back();
        visit(c);
        // The stack is last in, first out, so the sibling is pushed before the child to make the
        // child's subtree come first. For A with child B and sibling C, the visits are A, B, C.
        // The start control's own later siblings are walked too. Links are read after the visit,
        // so `visit` must leave the control alive.
        if (AM_ViewControl* next = c->nextControl()) pending.push_back(next);
        if (AM_ViewControl* child = c->firstChildControl()) pending.push_back(child);
    }
}
} // namespace

View_ButtonAction::View_ButtonAction(View_AbstractButtonActionProvider* owner, const char* actionName,
                                     bool byType)
    : provider(owner), byTypeName(byType)
{
    setAction(actionName);
}

void View_ButtonAction::setAction(const char* actionName)
{
    name = actionName ? actionName : "";
}

std::string View_ButtonAction::getQualifiedName() const
{
    // Without a provider the prefix is empty and an action "Next" reads ":Next".
    const std::string prefix =
        provider ? (byTypeName ? provider->getProviderTypeName() : provider->getProviderName())
                 : std::string();
    return prefix + ":" + name;
}

bool View_ButtonAction::sameAs(const View_ButtonAction& other) const
{
    if (name != other.name) return false;
    // Two actions without a provider match on name alone; one with and one without never match.
    if (!provider || !other.provider) return provider == other.provider;
    // Only this object's type flag is consulted, so a.sameAs(b) and b.sameAs(a) can differ when
    // the flags do.
    if (byTypeName && provider->getProviderTypeName() == other.provider->getProviderTypeName()) return true;
    return provider->getProviderName() == other.provider->getProviderName();
}

View_AbstractButtonActionProvider::~View_AbstractButtonActionProvider()
{
    for (View_ButtonAction* a : actions)
        delete a;
}

void View_AbstractButtonActionProvider::getActions(std::vector<View_ButtonAction*>& list)
{
    list.insert(list.end(), actions.begin(), actions.end());
}

void View_AbstractButtonActionProvider::deleteAllActions()
{
    for (View_ButtonAction* a : actions)
        delete a;
    actions.clear();
}

void View_AbstractButtonActionProvider::addOwnedAction(View_ButtonAction* action)
{
    // Each entry is deleted once per appearance in the list, so the same action must not be added
    // twice.
    if (action) actions.push_back(action);
}

void View_ButtonActionClient::addAction(View_ButtonAction* action)
{
    // With no control recorded, forgetProviderControl cannot match this binding; a client that
    // needs that overrides the method, as AM_View_Button does.
    if (action) bind(action, nullptr);
}

void View_ButtonActionClient::setButtonActionProperty(const char* key, const char* value,
                                                      AM_ViewControl* root)
{
    if (!key || std::strcmp(key, "buttonAction") != 0 || !value) return;
    const std::string_view text(value);
    const std::size_t at = text.find(kDelimiter);
    if (at == std::string_view::npos)
    {
        AM_STD::logPrintf(
            "View_ButtonActionClient::setButtonActionProperty no delimiter '->' found, will ignore: %s",
            value);
        return;
    }
    // "Table->Next" gives at = 5, so the provider is characters 0 to 4 and the action starts at 7.
    // For "Table->" the start equals the length, which substr accepts, giving an empty action
    // name.
    const std::string providerName(text.substr(0, std::min(at, kMaxNamePart)));
    const std::string actionName(text.substr(at + kDelimiter.size(), kMaxNamePart));
    auto* control =
        dynamic_cast<AM_ViewControl*>(root ? findGuiObjectByName(root, providerName.c_str()) : nullptr);
    if (!control)
    {
        AM_STD::logPrintf("Okay.. provider control with name %s totally not found..", providerName.c_str());
        return;
    }
    View_AbstractButtonActionProvider* provider = control->getButtonActionProvider();
    if (!provider) return;
    std::vector<View_ButtonAction*> offered;
    provider->getActions(offered);
    for (View_ButtonAction* a : offered)
        if (a && a->getName() == actionName) bind(a, control);
}

void View_ButtonActionClient::writeButtonActions(std::FILE* file)
{
    if (!file) return;
    for (const Binding& b : bound)
    {
        View_AbstractButtonActionProvider* provider = b.action->getProvider();
        const std::string providerName = provider ? provider->getProviderName() : std::string();
        // Reading splits at the first delimiter: provider "A->B" with action "Go" would come back
        // as provider "A" and action "B->Go". Such a binding is logged and left out, and the rest
        // are still written.
        if (containsDelimiter(providerName) || containsDelimiter(b.action->getName()))
        {
            AM_STD::logPrintf(
                "ERROR! And the lord said: You shall not use \"->\" in your action or control names for "
                "that will be see as a separator in the script file! Now go forth and multiply..");
            AM_STD::logPrintf("provider: %s", providerName.c_str());
            AM_STD::logPrintf("provider: %s", b.action->getName().c_str());
            continue;
        }
        std::fprintf(file, "\nPROPERTY control='%s' name='buttonAction' id='0' value='%s->%s'",
                     getControlName(), providerName.c_str(), b.action->getName().c_str());
    }
}

void View_ButtonActionClient::triggerActions()
{
    // An action may rebind the button: run the list as it stood at the click.
    const std::vector<View_ButtonAction*> run = getBoundActions();
    for (View_ButtonAction* a : run)
        a->trigger(this);
}

bool View_ButtonActionClient::holdsAction(const View_ButtonAction* action) const
{
    // Compares addresses, unlike sameAs, so an equally named action of another provider does not
    // count as held.
    return std::any_of(bound.begin(), bound.end(), [action](const Binding& b) { return b.action == action; });
}

void View_ButtonActionClient::toggleAction(View_ButtonAction* action, AM_ViewControl* providerControl)
{
    if (!action) return;
    const auto found =
        std::find_if(bound.begin(), bound.end(), [action](const Binding& b) { return b.action == action; });
    // An action bound twice stays bound after one toggle, and it takes a second to remove it.
    if (found != bound.end())
        bound.erase(found);
    else
        bind(action, providerControl);
}

std::vector<View_ButtonActionClient::Available>
View_ButtonActionClient::listAvailableActions(AM_ViewControl* root)
{
    std::vector<Available> listed;
    const std::string self = getControlName() ? getControlName() : "";
    walkControls(root,
                 [&](AM_ViewControl* c)
                 {
                     View_AbstractButtonActionProvider* provider = c->getButtonActionProvider();
                     // Leaves only this visit; the children of a skipped control are still walked.
                     if (!provider || provider->getProviderName() == self) return;
                     std::vector<View_ButtonAction*> offered;
                     provider->getActions(offered);
                     for (View_ButtonAction* a : offered)
                     {
                         const bool known =
                             std::any_of(listed.begin(), listed.end(),
                                         [a](const Available& l) { return l.action->sameAs(*a); });
                         // The first match in walk order stands for the others. If two controls of
                         // one type both offer "Next" by type name, one entry is listed and it
                         // carries the first control.
                         if (!known) listed.push_back({a, c});
                     }
                 });
    return listed;
}

void View_ButtonActionClient::addButtonActionsMenu(AM_Menu::Menu& menu, AM_ViewControl* root)
{
    AM_Menu::Menu* sub = menu.newSubMenu("Button Actions");
    for (const Available& entry : listAvailableActions(root))
    {
        View_ButtonAction* action = entry.action;
        AM_ViewControl* control = entry.control;
        // The callable keeps raw pointers, so the client, the action and its control must still
        // exist when the item is chosen. The check mark shows the state when the menu was built.
        AM_Menu::Action* item = sub->addAction(action->getQualifiedName(), true,
                                               [this, action, control] { toggleAction(action, control); });
        item->setChecked(holdsAction(action));
    }
}

void View_ButtonActionClient::forgetProviderControl(const AM_ViewControl* control)
{
    // Bindings made without a control store null, and a null argument would otherwise erase them
    // all. The pointer is only compared, never followed, so the control may already be partly
    // destroyed.
    if (!control) return;
    bound.erase(std::remove_if(bound.begin(), bound.end(),
                               [control](const Binding& b) { return b.control == control; }),
                bound.end());
}

std::vector<View_ButtonAction*> View_ButtonActionClient::getBoundActions() const
{
    std::vector<View_ButtonAction*> list;
    list.reserve(bound.size());
    for (const Binding& b : bound)
        list.push_back(b.action);
    return list;
}
