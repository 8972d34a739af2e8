#pragma once

#include <cstddef>
#include <cstdint>

// The numbered messages of the object broadcast (AM_Object::notifyBoss, receiveMessage).
//
// The engine with its modules and the editor with its controls are two trees of objects,
// each with its own host, and each tree numbers its messages itself: the engine's 12 counts
// modulation values while the editor's 12 asks for a debug report. Three tables therefore:
// the messages every object of either tree understands, the engine's and the editor's. The
// editor sits on this framework and sees all three; the preset lists, below the editor,
// post editor messages too. Each table is written once, as a list that gives both its enum and
// the array of its numbers, so that a number named twice within a tree fails to compile.
//
// The numbers are those of the skins and of the modules' own answers; they never change.

// Understood by every object of either tree (AM_Object::receiveMessage and its overrides).
#define AM_OBJECT_MESSAGES(X)                                                                                \
    X(kMsg_HostGoingAway, 0) /* out: the host; forget it */                                                  \
    X(kMsg_UserPointer, 1)   /* out: receives the user pointer */                                            \
    X(kMsg_InterCom, 8)      /* the sender is an AM_IInterComMessage being delivered */                      \
    X(kMsg_ReplyRequest, 34) /* argument: the message to answer the sender with */                           \
    X(kMsg_MidiAssignmentsChanged, 192)

enum AM_ObjectMessage : std::uint32_t
{
#define X(name, value) name = value,
    AM_OBJECT_MESSAGES(X)
#undef X
};

// The masks notifyBoss sends with beside the kind bits of its receivers: a message reaches
// the registered objects whose kind bits share a bit with the mask.
enum AM_MessageMask : std::uint32_t
{
    kMsgToAll = 0,               // every registered object, whatever its kind bits
    kMsgToAnyKind = 0xFFFFFFFFu, // every registered object that has a kind bit
};

// Engage and notification messages of the engine's tree: the engine, its circuits,
// modules and parameter manager.
#define AM_ENGINE_MESSAGES(X)                                                                                \
    X(kMsg_ModuleTable, 10)                                                                                  \
    X(kMsg_CountModSources, 11)                                                                              \
    X(kMsg_CountModSourceValues, 12)                                                                         \
    X(kMsg_ModSourceNames, 13)                                                                               \
    X(kMsg_CountModules, 14)                                                                                 \
    X(kMsg_ModulePointers, 15)                                                                               \
    X(kMsg_ParameterBlockChanged, 16)                                                                        \
    X(kMsg_IsAudioModule, 25)                                                                                \
    X(kMsg_CountCircuits, 26)                                                                                \
    X(kMsg_CircuitModules, 27)                                                                               \
    X(kMsg_ProcessorChainHead, 28)                                                                           \
    X(kMsg_VoicesSilent, 30)     /* the voice circuit: no voice sounds any more */                           \
    X(kMsg_NoteHistoryReset, 31) /* the voice circuit forgot its notes */                                    \
    X(kMsg_ResetControllers, 32) /* also at every preset load */                                             \
    X(kMsg_GateOn, 81)                                                                                       \
    X(kMsg_GateOff, 82)                                                                                      \
    X(kMsg_VoicesActive, 83)  /* the first key of the voice circuit went down */                             \
    X(kMsg_VoicesIdle, 84)    /* its last key was released */                                                \
    X(kMsg_PresetWriting, 89) /* argument 0 before a preset is written, 1 after */                           \
    X(kMsg_PresetRead, 90)    /* argument 0 before, the file's revision after */                             \
    X(kMsg_PresetChangedViaGui, 91)                                                                          \
    X(kMsg_ModulePresetText, 92) /* argument: the module filter; data: the text */                           \
    X(kMsg_SetProgram, 99)       /* argument: the program number */                                          \
    X(kMsg_RenderModeChanged, 111)                                                                           \
    X(kMsg_InitState, 198)       /* data: the plug-in's init state text */                                   \
    X(kMsg_ControlPolarity, 206) /* argument: 2 x control number, + 1 when bipolar */

enum AM_AudioObjectMessage : std::uint32_t
{
#define X(name, value) name = value,
    AM_ENGINE_MESSAGES(X)
#undef X
};

// Messages of the editor's tree: the view manager, its controls, colours, graphics and the
// preset lists shown in it.
#define AM_EDITOR_MESSAGES(X)                                                                                \
    X(kMsg_Debug, 12)                                                                                        \
    X(kMsg_ModSourceHighlighted, 29) /* argument: the source (0 or -1 = none) */                             \
    X(kMsg_QuerySelected, 35)                                                                                \
    X(kMsg_UnitState, 36) /* argument: on; data: the unit's name */                                          \
    X(kMsg_MenuAboutToShow, 37)                                                                              \
    X(kMsg_AnnounceDeletion, 38)                                                                             \
    X(kMsg_ControlDeleted, 39)                                                                               \
    X(kMsg_WriteSkin, 40)       /* out: the std::FILE* to write to */                                        \
    X(kMsg_WriteProperties, 41) /* out: the std::FILE* */                                                    \
    X(kMsg_PrototypeResized, 43)                                                                             \
    X(kMsg_PrototypeGraphic, 44)                                                                             \
    X(kMsg_PrototypeColour, 45)                                                                              \
    X(kMsg_LayerChanged, 46) /* a pane or rack shows another layer or was shown or hidden */                 \
    X(kMsg_MasterValue, 47)                                                                                  \
    X(kMsg_MenuLayeredContainer, 48) /* data: the current control; panes list themselves */                  \
    X(kMsg_MenuSameType, 50)         /* data: a MenuTypeQuery */                                             \
    X(kMsg_MenuContainer, 51)        /* data: the current control */                                         \
    X(kMsg_MenuColour, 52)           /* sender a colour; data: a MenuColourQuery */                          \
    X(kMsg_MenuListenerTargets, 53)  /* argument: the sender's listener port; data: the sub-menu */          \
    X(kMsg_PortChanged, 54)                                                                                  \
    X(kMsg_GraphicChanged, 55) /* data: the graphic or shape */                                              \
    X(kMsg_ColourChanged, 57)  /* data: the colour */                                                        \
    X(kMsg_ColourForMenu, 58)                                                                                \
    X(kMsg_GraphicForMenu, 59)                                                                               \
    X(kMsg_EmbedInto, 60)                                                                                    \
    X(kMsg_DisplayValue, 61)                                                                                 \
    X(kMsg_ShowInfo, 62)                                                                                     \
    X(kMsg_Progress, 63)                                                                                     \
    X(kMsg_PresetName, 64)                                                                                   \
    X(kMsg_ToggleGrid, 65)                                                                                   \
    X(kMsg_TextInputDone, 68) /* argument: 0 = committed */                                                  \
    X(kMsg_RebindPorts, 69)                                                                                  \
    X(kMsg_PresetChanged, 71)       /* argument 1 = bring into view; also the plug-in's notification */      \
    X(kMsg_PresetListRefreshed, 72) /* data: the list's name */                                              \
    X(kMsg_PresetListRootChanged, 73)                                                                        \
    X(kMsg_ModuleArrived, 74) /* data: the module's name */                                                  \
    X(kMsg_SkinSetUp, 75)     /* the skin is loaded and every control exists; argument: open count */        \
    X(kMsg_BoundsChanged, 76) /* also the GUI scale */                                                       \
    X(kMsg_TypeKeys, 77)                                                                                     \
    X(kMsg_BackgroundClicked, 78)                                                                            \
    X(kMsg_HighlightByName, 79) /* argument: select 1 or deselect 0; data: the name */                       \
    X(kMsg_WireCount, 93)                                                                                    \
    X(kMsg_WireFindBoss, 94)                                                                                 \
    X(kMsg_WireRegister, 95)                                                                                 \
    X(kMsg_WireMoveSource, 96)                                                                               \
    X(kMsg_WireReHang, 97)                                                                                   \
    X(kMsg_PlaceRackMember, 100)                                                                             \
    X(kMsg_ShowMe, 101)                                                                                      \
    X(kMsg_WirePreferences, 102) /* argument: the command number */                                          \
    X(kMsg_AddClassSize, 104)                                                                                \
    X(kMsg_WriteSection, 105)                                                                                \
    X(kMsg_ShowColourSlot, 108)                                                                              \
    X(kMsg_SetColourSlot, 109)                                                                               \
    X(kMsg_ViewStateChanged, 110)                                                                            \
    X(kMsg_ShowParentFolder, 112)                                                                            \
    X(kMsg_ShowRootFolder, 113) /* data: the list's name ("Presets" clears the browser's folder) */          \
    X(kMsg_BrowserRestore, 114)                                                                              \
    X(kMsg_SearchListsRebuilt, 115)                                                                          \
    X(kMsg_SearchEndReached, 116)                                                                            \
    X(kMsg_ShownFolderChanged, 117)                                                                          \
    X(kMsg_ShowFolderInTree, 118) /* data: the asking control */                                             \
    X(kMsg_TagInspectorToggled, 119)                                                                         \
    X(kMsg_LibraryReady, 121)                                                                                \
    X(kMsg_LibraryBusy, 122) /* argument 0, 1, 2: library state 2, 3, 4 */                                   \
    X(kMsg_LibraryFullScan, 123)                                                                             \
    X(kMsg_DirectoryMode, 124)                                                                               \
    X(kMsg_SearchMode, 125)                                                                                  \
    X(kMsg_AskSearchMode, 126)                                                                               \
    X(kMsg_PresetListItemsChanged, 127) /* data: the list */                                                 \
    X(kMsg_LoadPending, 128)            /* out: the std::int32_t pass counter */                             \
    X(kMsg_QueryErrorShown, 129)                                                                             \
    X(kMsg_DotLine, 190)                                                                                     \
    X(kMsg_ListKnobs, 191)                                                                                   \
    X(kMsg_TwoLevelVisibility, 196)                                                                          \
    X(kMsg_ShowTagGroup, 197)                                                                                \
    X(kMsg_FoldersChanged, 199) /* the wavetable folders; the preset library's notice to the view manager */ \
    X(kMsg_WireStopCache, 200)                                                                               \
    X(kMsg_ControlCreated, 202)                                                                              \
    X(kMsg_Direction, 203)                                                                                   \
    X(kMsg_ParameterChanged, 204) /* argument: the parameter */                                              \
    X(kMsg_OtherGridFocus, 205)

enum AM_ViewMessage : std::uint32_t
{
#define X(name, value) name = value,
    AM_EDITOR_MESSAGES(X)
#undef X
};

namespace AM_MessageTables
{
#define X(name, value) value,
inline constexpr std::uint32_t kEngineTree[] = {AM_OBJECT_MESSAGES(X) AM_ENGINE_MESSAGES(X)};
inline constexpr std::uint32_t kEditorTree[] = {AM_OBJECT_MESSAGES(X) AM_EDITOR_MESSAGES(X)};
#undef X

template <std::size_t N>
constexpr bool allDistinct(const std::uint32_t (&numbers)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (numbers[i] == numbers[j]) return false;
    return true;
}
static_assert(allDistinct(kEngineTree), "two names for one message number of the engine's tree");
static_assert(allDistinct(kEditorTree), "two names for one message number of the editor's tree");
} // namespace AM_MessageTables
