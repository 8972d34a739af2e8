#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_Layout.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/AM_View_Delegates.h"
#include "ObjectLibrary/AM_UserDataMixIn.h"

class AM_Colour;
class AM_Graphic;
class AM_View_MenuDelegate;

// A text button of any number of looks ("StateButton"), for views that build their own
// rows of buttons in code: category and tag buttons, page buttons, the D-pad's mode
// buttons. It has no parameter and does nothing on a click by itself: presses, drags,
// wheel steps and keys go to the delegates its owner (or, for the menu, mouse and
// progress delegates, its parent) provides, and a painter may replace its drawing. Each
// state holds a graphic and four colours (background, border, text, progress); the owner
// switches the current state to change the look. With "InfoDisplay" in its user data the
// button shows that text, and "Info2Display", in the info display while hovered
// (kMsg_ShowInfo with the button; without data it clears). GUI thread only.
namespace AM_StateButton
{
struct State
{
    enum ColourIndex : std::int32_t
    {
        kBackground = 0,
        kBorder = 1,
        kText = 2,
        kProgress = 3,
        kNumColours = 4,
    };
    std::vector<AM_Graphic*> graphics{nullptr};
    std::vector<AM_Colour*> colours{kNumColours, nullptr};
};

class Control : public AM_ControlClass<Control, AM_FontControl>,
                public AM_UserDataMixIn,
                public AM_Layout::ResizeSetable
{
public:
    using Painter = std::function<void(Control&, AM_Context&)>;

    Control(AM_ViewMan* viewMan, const AM_Rect& bounds);
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "StateButton", .width = 26.0f, .height = 12.0f};

    // --- what the owning view sets up ------------------------------------------------
    void setNumStates(std::int32_t count);
    std::int32_t getNumStates() const { return static_cast<std::int32_t>(states.size()); }
    State* getState(std::int32_t index);
    void setCurrentState(std::int32_t index) { currentState = index; }
    std::int32_t getCurrentState() const { return currentState; }
    void setText(std::string t) { text = std::move(t); }
    const std::string& getText() const { return text; }
    void setTextMargins(float horizontal, float vertical)
    {
        marginH = horizontal;
        marginV = vertical;
    }
    void setIconMode(std::int32_t mode) { iconMode = mode; }
    void setMenuDelegate(AM_View_MenuDelegate* d) { menuDelegate = d; }
    void setMouseDelegate(AM_View_MouseDelegate* d) { mouseDelegate = d; }
    void setProgressDelegate(AM_View_ProgressDelegate* d) { progressDelegate = d; }
    void setKeyDelegate(AM_View_KeyDelegate* d) { keyDelegate = d; }
    AM_View_MenuDelegate* getMenuDelegate() const { return menuDelegate; }
    AM_View_MouseDelegate* getMouseDelegate() const { return mouseDelegate; }
    AM_View_ProgressDelegate* getProgressDelegate() const { return progressDelegate; }
    void setPainter(Painter p) { painter = std::move(p); }

    // The text's width at the font size, rounded up, with both margins (and the icon
    // square in icon mode); the button takes that width.
    float getPreferredWidth(AM_Context& context);
    // A user-data value as text; none when the key is absent. A value of another type
    // throws boost::bad_any_cast.
    std::optional<std::string> getString(const std::string& key) const;
    // The two info texts ("InfoDisplay", "Info2Display"), empty when absent.
    std::string getInfoText(std::int32_t index) const;

    // --- control operations ------------------------------------------------------------
    // Messages 75 and 202 take the delegates still missing from the parent.
    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult playMouseDrag(const vec2& point) override;
    void playMouseUp(const vec2& point) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override;
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool mouseEnter(const vec2& point, const vec2& delta) override;
    void mouseExited(const vec2& point, const vec2& delta) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    bool checkKeyFocus() override { return keyDelegate != nullptr; }
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

private:
    void clearInfo();
    AM_Colour* stateColour(std::int32_t index);
    AM_Graphic* stateGraphic();

    std::vector<State> states{1};
    std::int32_t currentState = 0;
    std::string text;
    float marginH = 0.0f;
    float marginV = 0.0f;
    std::int32_t iconMode = 0;
    AM_View_MenuDelegate* menuDelegate = nullptr;
    AM_View_MouseDelegate* mouseDelegate = nullptr;
    AM_View_ProgressDelegate* progressDelegate = nullptr;
    AM_View_KeyDelegate* keyDelegate = nullptr;
    Painter painter;
};
} // namespace AM_StateButton
