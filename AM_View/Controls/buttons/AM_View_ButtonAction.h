#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "AM_View/graphics/AM_Rect.h"

class AM_ViewControl;
class AM_ViewMan;
class View_AbstractButtonActionProvider;
class View_ButtonActionClient;
namespace AM_Menu
{
class Menu;
}

// Button actions: a control that can do something (turn a table page, load the init
// state) is a provider and owns named actions; a button is a client and runs the actions
// it holds when clicked. The skin stores each link as a "buttonAction" property whose
// value is the provider's control name, "->" and the action's name, so neither name may
// contain "->". Providers own their actions; clients only point at them, and forget the
// actions of a provider control when it is deleted (kMsg_ControlDeleted). GUI thread only.
class View_ButtonAction
{
public:
    View_ButtonAction(View_AbstractButtonActionProvider* provider, const char* name, bool byTypeName);
    virtual ~View_ButtonAction() = default;
    View_ButtonAction(const View_ButtonAction&) = delete;
    View_ButtonAction& operator=(const View_ButtonAction&) = delete;

    // The action's command; `source` is the client face of the button that fired.
    virtual void trigger(View_ButtonActionClient* source) = 0;

    void setAction(const char* actionName);
    const std::string& getName() const { return name; }
    // "provider:name" for the edit menu, from the provider's name as it is now (its type
    // name when the action is identified by type): a provider is usually named by the
    // skin after it made its actions, and may be renamed later.
    std::string getQualifiedName() const;
    bool isByTypeName() const { return byTypeName; }
    View_AbstractButtonActionProvider* getProvider() const { return provider; }
    // Two actions are the same entry of a menu: equal names and equal provider names, or
    // with the type flag equal provider type names.
    bool sameAs(const View_ButtonAction& other) const;

private:
    View_AbstractButtonActionProvider* provider = nullptr;
    std::string name;
    bool byTypeName = false;
};

// The provider face of a control; it owns its actions and deletes them with itself.
class View_AbstractButtonActionProvider
{
public:
    View_AbstractButtonActionProvider() = default;
    virtual ~View_AbstractButtonActionProvider();
    View_AbstractButtonActionProvider(const View_AbstractButtonActionProvider&) = delete;
    View_AbstractButtonActionProvider& operator=(const View_AbstractButtonActionProvider&) = delete;

    // Appends the provider's actions in creation order.
    virtual void getActions(std::vector<View_ButtonAction*>& list);
    virtual std::string getProviderName() = 0;
    virtual std::string getProviderTypeName() = 0;
    virtual void deleteAllActions();
    // Takes ownership.
    void addOwnedAction(View_ButtonAction* action);

protected:
    std::vector<View_ButtonAction*> actions;
};

// The client face of a button: the actions it runs, in binding order (a line read twice
// binds twice). Each entry remembers the control that provides it.
class View_ButtonActionClient
{
public:
    static constexpr std::size_t kMaxNamePart = 30;

    virtual ~View_ButtonActionClient() = default;
    virtual const char* getControlName() = 0;
    // Appends without checking for duplicates.
    virtual void addAction(View_ButtonAction* action);

    // The "buttonAction" property: "provider->action" binds every action of that name
    // that the provider control (found from `root`, which must hold it already) offers.
    // Other keys are ignored; a malformed value or an unknown provider is logged.
    void setButtonActionProperty(const char* key, const char* value, AM_ViewControl* root);
    // One PROPERTY line per bound action, after the client control's own lines.
    void writeButtonActions(std::FILE* file);
    void triggerActions();
    // Added when not bound, else the first binding removed.
    void toggleAction(View_ButtonAction* action, AM_ViewControl* providerControl);
    bool holdsAction(const View_ButtonAction* action) const;
    // The actions of the tree below `root` (depth first, the client's own provider left
    // out), one per distinct action.
    struct Available
    {
        View_ButtonAction* action = nullptr;
        AM_ViewControl* control = nullptr;
    };
    std::vector<Available> listAvailableActions(AM_ViewControl* root);
    // The "Button Actions" sub-menu: the available actions, the bound ones checked;
    // choosing one toggles it.
    void addButtonActionsMenu(AM_Menu::Menu& menu, AM_ViewControl* root);
    // A deleted control takes the actions it provided with it.
    void forgetProviderControl(const AM_ViewControl* control);
    std::vector<View_ButtonAction*> getBoundActions() const;
    std::size_t countBoundActions() const { return bound.size(); }

protected:
    struct Binding
    {
        View_ButtonAction* action = nullptr;
        const AM_ViewControl* control = nullptr;
    };
    void bind(View_ButtonAction* action, const AM_ViewControl* control)
    {
        bound.push_back({action, control});
    }
    std::vector<Binding> bound;
};

// The handler another view attaches to a button: asked first on every press, it may take
// the click (and then gives the click's answer in `result`). Racks, the D-pad and later
// views implement it to open their own menus from a button.
class AM_View_MenuDelegate
{
public:
    virtual ~AM_View_MenuDelegate() = default;
    virtual bool menuRequested(bool& result, AM_ViewControl* control, const vec2& position,
                               std::uint32_t modifiers) = 0;
};
