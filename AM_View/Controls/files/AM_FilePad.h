#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_ViewControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"
#include "platform/AM_DropRouting.h"

namespace AM_Menu
{
class Menu;
}

// The sample pad ("FilePad"): holds the path of a sample file for up to eight text
// parameters of the engine. A press opens its menu ("Paste" of the clipboard's WAV files,
// "Clear", "Pick File" and, with "Use Sampefolder", the sample folder's files); WAV files
// dropped on it are taken, and a drag over it turns it green or red. Every new path goes
// to the first connected port that holds none (the last connected one when all do). A path
// longer than the engine's 511-byte text is refused, never cut: a cut path names another
// file. Editor thread only.
class AM_FilePad : public AM_ControlClass<AM_FilePad, AM_ViewControl>, public AM_DragDrop::DropTarget
{
public:
    static constexpr std::int32_t kPorts = 8;
    static constexpr std::size_t kMaxPath = 511;
    static constexpr std::size_t kDarkBelow = 10;

    AM_FilePad(AM_ViewMan* viewMan, const AM_Rect& bounds);
    ~AM_FilePad() override;
    static constexpr AM_ControlTypeFields typeFields{
        .typeName = "FilePad", .width = 64.0f, .height = 64.0f, .labelPlacement = kLabel_BelowCentred};

    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void draw(AM_Context& context) override;
    std::int32_t describeProperties(AM_View_Property* records) override;

    void dropOver(AM_DragDrop::RoutedDrop& drop) override;
    void dropLeave(AM_DragDrop::RoutedDrop& drop) override;
    void dropHere(AM_DragDrop::RoutedDrop& drop) override;
    // The drop as a session: true when a path was taken.
    bool drop(AM_DragDrop::Session& session);

    // The menu's entries.
    void fillMenu(AM_Menu::Menu& menu);
    void pasteFromClipboard();
    void clear();
    void pickFile();
    // The port a new path goes to: the first connected one without a path, else the last
    // connected one, 0 when none is connected.
    std::int32_t firstFreeSlot();
    // Stores and sends the path; false (and a log line) when it does not fit.
    bool takePath(const std::filesystem::path& path);

    std::string path;
    bool dragHover = false;
    bool dragAccept = false;
    bool useSampleFolder = false;

private:
    std::string portText(std::int32_t port);
};
