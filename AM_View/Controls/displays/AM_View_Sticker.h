#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_Modifiers.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/text/AM_PortText.h"

class AM_Graphic;
class AM_PngGraphic;
namespace AM_Menu
{
class Menu;
}

// A note stuck on a pane: a picture of a set (a "Stickers" sub-folder of the skin's
// images) with a text on top. Text, picture and place are values of the parameters on its
// four ports, so they travel with the plug-in state and the preset; the skin says whether
// the user may move it, edit its text or open the picture folder.
//
// A movable sticker stays hidden from layer switching until its timer has put it at the
// stored place, so it never shows first where the skin drew it. Only one sticker is dragged
// at a time: the press record is shared. GUI thread only.
class AM_View_Sticker : public AM_ControlClass<AM_View_Sticker, AM_FontControl>
{
public:
    enum Port : std::int32_t
    {
        kTextPort = 0,
        kImagePort = 1,
        kPositionXPort = 2,
        kPositionYPort = 3,
    };
    // The short text's buffer, its terminating zero included.
    static constexpr std::size_t kShortTextBytes = 64;
    static constexpr std::int32_t kLongTextThreshold = AM_PortText<kShortTextBytes>::kLongThreshold;
    static constexpr std::int32_t kMaxPictures = 32;
    static constexpr std::uint32_t kRightButton = AM_Modifier::Secondary;

    AM_View_Sticker(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_View_Sticker() override;
    static constexpr AM_ControlTypeFields typeFields{.typeName = "Sticker", .width = 64.0f, .height = 12.0f};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    bool connectParameterPort(std::int32_t port, const AM_ParamInfo* parameter) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void doubleClick(const vec2& point, std::uint32_t modifiers) override;
    bool mouseDown(const vec2& point, std::uint32_t modifiers) override;
    AM_DragResult mouseDrag(const vec2& point) override;
    void mouseUp(const vec2&) override {}
    void mouseWheel(std::int32_t dx, std::int32_t dy, std::uint32_t modifiers, const vec2& point,
                    bool extra) override;
    bool handleKeyEvent(std::int32_t code, std::uint32_t modifiers) override;
    void timerTick() override;
    void draw(AM_Context& context) override;
    // Until it is placed a movable sticker hides whenever a layer switch shows it.
    void visibilitySetInLayers(bool shown, std::uint32_t layers) override;
    void outputProperties(std::FILE* file) override;
    void setProperty(const char* name, std::int32_t id, const char* value) override;
    std::int32_t describeProperties(AM_View_Property* records) override;
    std::size_t textPropertyCapacity(const AM_View_Property& record) const override;
    bool buildEditMenu(const vec2& point, bool topLevel) override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;

    // The picture menu: one check-mark entry per picture of the set (at most 32), then
    // "Open custom folder.. " when the sticker allows it. Empty without a set.
    AM_Menu::Menu buildPictureMenu();
    // The label of a picture file: a leading "<digits>_" dropped (when text follows), cut
    // before the first "."; "01_Yellow.png" is "Yellow".
    static std::string pictureLabel(const char* fileName);
    void selectPicture(std::int32_t index);
    // Opens the set's folder in the system's file browser.
    void openPictureFolder();

    // The text shown: the long buffer above 32 characters of capacity, else the short one.
    const char* getText() const { return stickerText.current(); }
    std::int32_t getTextCapacity() const { return stickerText.getCapacity(); }
    std::int32_t getImageIndex() const { return imageIndex; }
    bool isMovable() const { return movable; }
    bool isPositioned() const { return positioned; }
    // The text kMsg_TextInputDone sends; whoever ends a text entry fills it.
    char* getEntryText() { return entryText; }

private:
    AM_Graphic* pictureSet() const;
    // Child `index` of the set as a bitmap (none when it is not one).
    AM_PngGraphic* picture(std::int32_t index) const;
    std::int32_t pictureCount() const;
    bool pictureLoads(std::int32_t index) const;
    void sendPictureName(std::int32_t index);
    AM_Rect parentArea() const;

    AM_PortText<kShortTextBytes> stickerText;
    char entryText[64] = {};
    std::int32_t imageIndex = 0;
    std::int32_t cachedCount = 0;
    AM_Graphic* cachedSet = nullptr;
    bool movable = false;
    bool imageCustomizable = false;
    bool textEditable = false;
    float textOffsetX = 0.0f;
    float textOffsetY = 0.0f;
    bool positioned = false;
    char imageLabels[kMaxPictures][96] = {};
    char editDialogName[64] = {};
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
