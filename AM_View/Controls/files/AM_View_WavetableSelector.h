#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "AM_View/control/AM_ControlClass.h"
#include "AM_View/control/AM_FontControl.h"
#include "AM_View/control/AM_View_ControlsRegistrar.h"

class AM_FileTree;

// The engine's wavetable description record, the value of its wavetable-file parameter:
// 624 bytes, little-endian. The path is the file's path below the mode's root folder
// (the formula text in state 3).
struct AM_WaveFileRecord
{
    static constexpr std::uint64_t kTag = 0x53464472; // "rDFS" in memory
    static constexpr std::int32_t kStateFile = 0, kStateFormula = 3, kStateNothing = 4, kStateModal = 5;
    static constexpr std::int32_t kSourceNotFound = 0, kSourceWavetable = 2, kSourcePresetFolder = 3,
                                  kSourceEmbedded = 6, kSourceModal = 7;

    char path[512];
    std::uint64_t tag;
    std::int32_t reserved0;
    std::int32_t sourceKind;
    std::int32_t state;
    std::int32_t reserved1;
    std::int32_t frameLength;
    std::int32_t frameCount;
    std::uint8_t reserved[80];
};
static_assert(sizeof(AM_WaveFileRecord) == 624);
static_assert(offsetof(AM_WaveFileRecord, tag) == 512 && offsetof(AM_WaveFileRecord, state) == 528 &&
              offsetof(AM_WaveFileRecord, frameCount) == 540);

// The wavetable selector ("WavetableSelector On-Off") and, in its second mode, the modal
// profile selector ("Modal Profile Selector"): two lines of text (where the current file
// comes from, and its name), a click's menu of every file below the data folder's
// "Wavetables" (or "Modal Profiles") folder, four listener ports stepping to the previous
// or next file or folder, and the record of the chosen file sent to the engine on port 0.
// The engine's loading progress arrives on port 1; when it reaches 1 the record the engine
// loaded is read back. The two file trees and the large-library flag are shared by every
// selector of the process. Editor thread only.
class AM_View_WavetableSelector : public AM_ControlClass<AM_View_WavetableSelector, AM_FontControl>
{
public:
    static constexpr std::int32_t kPortFile = 0, kPortStatus = 1;
    static constexpr std::int32_t kPrevFolder = 0, kNextFolder = 1, kPrevTable = 2, kNextTable = 3;
    static constexpr std::int32_t kLargeFolders = 120, kLargeFiles = 8000;
    static constexpr std::int32_t kCmdRefresh = 2, kCmdReveal = 3, kCmdUnload = 4;
    // The texts' buffers: paths up to 511 bytes, shown names up to 127.
    static constexpr std::size_t kMaxPath = 511, kMaxText = 127;
    static constexpr std::uint32_t kParamNoHover = 0x100;
    enum Colour : std::int32_t
    {
        kColBackground,
        kColBorder,
        kColText,
        kColBackgroundHilite,
        kColTextHilite
    };

    AM_View_WavetableSelector(AM_ViewMan* viewMan, const AM_Rect& bounds, std::int32_t mode = 0);
    ~AM_View_WavetableSelector() override;
    const AM_ControlTypeEntry* getTypeName() const override
    {
        return mode == 0 ? &typeRecord : &modalProfileRecord;
    }
    static AM_ViewControl* createModalProfileSelector(AM_ViewMan* viewMan, const AM_Rect& bounds);
    // Mode 0 is the class's own record, mode 1 a variant.
    static constexpr AM_ControlTypeFields typeFields{.typeName = "WavetableSelector On-Off",
                                                     .width = 26.0f,
                                                     .height = 12.0f,
                                                     .labelPlacement = kLabel_BelowCentred};
    static inline AM_ControlTypeEntry modalProfileRecord = makeControlType(
        {.typeName = "Modal Profile Selector", .width = 26.0f, .height = 12.0f, .labelPlacement = kLabel_BelowCentred},
        &createModalProfileSelector);
    static constexpr AM_ControlTypeEntry* variantRecords[]{&modalProfileRecord};

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                void* data) override;
    std::int32_t setParameterValue(std::int32_t port, const void* value) override;
    void listenerPortChanged(std::int32_t port, const void* value) override;
    void listenerValueChanged(std::int32_t port, std::int32_t value);
    bool playMouseDown(const vec2& point, std::uint32_t modifiers) override;
    void playDoubleClick(const vec2& point, std::uint32_t modifiers) override
    {
        playMouseDown(point, modifiers);
    }
    bool mouseEnter(const vec2&, const vec2&) override;
    void timerTick() override;
    bool executeMenuCommand(const vec2& point, std::int32_t kind, std::int32_t entryNumber,
                            const AM_MenuEntry& entry) override;
    using AM_FontControl::executeMenuCommand;
    void draw(AM_Context& context) override;
    void visibilitySet(bool shown) override;

    // Sends the record of a file below the mode's root, when its extension fits the mode.
    virtual void selectFile(const std::filesystem::path& relativePath);
    virtual void updateDisplayTexts();

    // The mode's shared tree, built when missing (or always when forced).
    void buildFileTree(bool force);
    AM_FileTree* tree() const;
    // One step of the listener ports: a file or a folder, forwards or backwards.
    void stepFile(bool folderStep, bool backwards);
    // The text cut from its end, whole characters at a time, until it fits the width
    // times the context's scale; it stops at the empty text, and a byte that starts no
    // valid character goes as one.
    static std::string fitText(AM_Context& context, std::string text, float width);

    // The shared state, for the process's selectors; the trees are dropped by
    // releaseSharedTrees (the last editor, and tests).
    static bool isLargeLibrary();
    static void releaseSharedTrees();

    std::int32_t mode = 0;
    AM_WaveFileRecord record{};
    std::string currentPath;
    std::string upperText, nameText;
    float lastProgress = 0.0f;
    bool browsingFolder = false;
    std::string browsedFolderPath, browsedFolderName;
    bool wasShown = false;

private:
    std::optional<std::filesystem::path> modeDirectory() const;
    // Whether a path fits its 511-byte buffer; one that does not is logged.
    static bool pathFits(const std::string& path, const char* what);
    void sendRecord(const AM_WaveFileRecord& r);
};
