#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct AM_Name32;

// Value names of a list parameter: the count and a table of 32-byte name slots.
using AM_ValueNamesFunction = std::int32_t (*)(std::int32_t localIndex, const AM_Name32** table);

// Parameter kinds (low byte of the kind word) and the sub-kinds of complex parameters
// (second byte). A text parameter therefore has the kind word 0x604.
enum AM_ParamKind : std::uint32_t
{
    kParamKind_Int = 0,
    kParamKind_Float = 1,
    kParamKind_XYAxis = 2,
    kParamKind_Meter = 3,
    kParamKind_Complex = 4,
    kParamKind_ParamRef = 5,

    kParamComplex_Plain = 0,
    kParamComplex_OnRequest = 1,
    kParamComplex_Text = 6,

    kParamKind_DataBlock = kParamKind_Complex | (kParamComplex_OnRequest << 8), // 0x104
    kParamKind_Text = kParamKind_Complex | (kParamComplex_Text << 8),           // 0x604
};

// Unit codes; codes 3 and 9 are not defined.
enum AM_ParamUnit : std::int32_t
{
    kUnit_Generic = 0,
    kUnit_Ratio = 1,
    kUnit_Mix = 2,
    kUnit_Percent = 4,
    kUnit_Hertz = 5,
    kUnit_Milliseconds = 6,
    kUnit_Decibel = 7,
    kUnit_InchPerSecond = 8,
    kUnit_Balance = 10,
    kUnit_Cent = 11,
    kUnit_Custom = 12,
};

// `flags` (offset 196).
enum AM_ParamFlags : std::uint32_t
{
    kParam_Continuous = 0x1,
    kParam_Smoothed = 0x2,           // ramps over 50 steps
    kParam_Automatable = 0x4,        // published to the host
    kParam_ModTarget = 0x8,          // storage may hold a modulated value; offered for MIDI learn
    kParam_ModSourceSelector = 0x10, // value indexes the modulation-source list
    kParam_NotifyModule = 0x20,      // owning module broadcasts kMsg_ParameterBlockChanged after a change
    kParam_ViewSelector = 0x40,
    kParam_AlwaysCallHook = 0x80, // change hook runs also with a storage cell
    kParam_Hidden = 0x100,
    kParam_WrapAround = 0x200,
    kParam_DisplayOnly = 0x400,
    kParam_Locked = 0x800,
    kParam_LearnCommand = 0x1000,
    kParam_ChangesOthers = 0x2000, // a change sets other parameters too: the editor and host read all again
    kParam_InstanceSetting = 0x8000,
    kParam_SourceGroupMask = 0x0F0000,
    kParam_SourceGroupShift = 16,
    kParam_SourceGroupAbove1 = 0x0E0000, // any source group from 2 up (the groups that restrict a selector)
    kParam_SourceGroupBit1 = 0x020000,   // bit 1 of the source group (groups 2, 3, 6, 7, 10, 11, 14, 15)
    kParam_SelectorDefault = 0x100000,
    kParam_VcaSourceSelector = 0x400000,
    kParam_SelectorAltDefault = 0x800000,
    kParam_NoMidiLearn = 0x1000000,
    kParam_Transient = 0x4000000,
    kParam_ByteBlock = 0x8000000,
    kParam_Internal = 0x10000000,
    kParam_NotInMenus = 0x20000000,
    kParam_ButtonHint = 0x40000000,
    kParam_Trigger = 0x80000000u, // every choice is sent even when unchanged; menus show no check mark
};

// Second readings of bits above, where a reader outside the parameter manager gives a bit a
// meaning of its own.
enum AM_ParamHints : std::uint32_t
{
    kParamHint_NoHover = kParam_Hidden,            // the editor shows no hover information
    kParamHint_FilterTypes = kParam_WrapAround,    // the value names are filter types (NKS export)
    kParamHint_Waveforms = kParam_DisplayOnly,     // the value names are waveforms (NKS export)
};

// `flags2` (offset 216).
enum AM_ParamFlags2 : std::uint32_t
{
    kParam2_ApplyLocked = 0x1, // the module applies a change under its voice lock
    kParam2_NotInModulePreset = 0x2,
    kParam2_NamedValueMenu = 0x4, // has a named value list under its short name
    kParam2_MaxPlusVoices = 0x8,
    kParam2_HostModulatable = 0x20,
    kParam2_PerVoiceHostMod = 0x40,
    kParam2_PerVoiceHostMod2 = 0x80,
    kParam2_EditorDirect = 0x100,     // an editor change goes to the engine, not through the host
    kParam2_CoreAutomatable = 0x1000, // never a modulation-matrix target
    kParam2_Mapped = 0x2000,          // the allowed-value bitmap is in force
    kParam2_Unclamped = 0x4000,       // not clamped while a preset is read
    kParam2_UntrackedValue = 0x8000,  // the editor reads back no pending value of it
};

// Where a simple module keeps a parameter's value (see AM_AudioObjectTmpl).
enum AM_ParamStorage : std::int32_t
{
    kParamStorage_None = 0,
    kParamStorage_ParameterBlock = 1,
    kParamStorage_StateMemory = 2,
    kParamStorage_ModuleObject = 3,
    kParamStorage_Absolute = 4,
};

// One parameter definition, 264 bytes. The layout is an exchange format: the engine and
// its editor copy whole arrays of these byte for byte, so every offset is binding.
struct AM_ParamInfo
{
    static constexpr std::size_t kShortNameWritten = 8; // 7 characters and the terminator
    static constexpr std::size_t kMaxShortName = 7;
    static constexpr std::size_t kMaxLongName = 59;

    std::int32_t ParamID;             // 0 global id; its index in the parameter manager's table
    char shortName[32];               // 4; aliases follow the first name when hasAlias is set
    char longName[60];                // 36
    char companionShortName[8];       // 96
    std::int32_t unitType;            // 104
    std::int32_t displayVariants[8];  // 108 alternative display kinds
    std::int32_t numDisplayVariants;  // 140
    char unitText[16];                // 144
    std::uint8_t reserved160[16];     // 160
    std::uint32_t kind;               // 176 kind byte, complex sub-kind byte, two zero bytes
    float minValue;                   // 180
    float maxValue;                   // 184 complex: capacity in bytes; reference: highest id
    float defaultValue;               // 188
    float curvation;                  // 192 0.5 = straight mapping
    std::uint32_t flags;              // 196
    std::int32_t ownerIndex;          // 200 module index, -1 in definitions
    std::int32_t localIndex;          // 204
    std::int32_t hostIndex;           // 208 -1 when not host-visible
    std::int32_t automationSlot;      // 212 host order key
    std::uint32_t flags2;             // 216
    std::uint32_t stepMask[4];        // 220 allowed values 0..127
    std::uint8_t stepMaskActive;      // 236
    std::uint8_t hasAlias;            // 237
    std::uint8_t padding238[2];       // 238
    std::int32_t storageKind;         // 240 AM_ParamStorage
    std::uint8_t padding244[4];       // 244
    std::int64_t storageOffset;       // 248
    AM_ValueNamesFunction valueNames; // 256

    std::uint32_t kindLow() const { return kind & 0xFF; }
    std::uint32_t complexKind() const { return (kind >> 8) & 0xFF; }
    // The byte count an editor hands a complex value over with: a data block whole (its
    // capacity), a text up to its terminator (0).
    std::int32_t editorComplexLength() const
    {
        return kind == kParamKind_Text ? 0 : static_cast<std::int32_t>(maxValue);
    }
    std::uint32_t sourceGroup() const { return (flags & kParam_SourceGroupMask) >> kParam_SourceGroupShift; }

    // Clears what construction clears (display variants, unit text, bitmap switch, the
    // storage tail) and the reserved bytes.
    void clear();

    static AM_ParamInfo& init(AM_ParamInfo& record, const char* shortName, const char* longName,
                              std::int32_t kind, float minValue, float maxValue, float defaultValue,
                              std::int32_t unitType);
    static AM_ParamInfo& setNames(AM_ParamInfo& record, const char* shortName, const char* longName);
    static bool isMappedValue(const AM_ParamInfo& record, std::int32_t valueIndex);
};

// 264 bytes on x86-64; the closing function pointer takes 4 on 32-bit x86.
static_assert(sizeof(AM_ParamInfo) == 256 + sizeof(AM_ValueNamesFunction));
static_assert(offsetof(AM_ParamInfo, ParamID) == 0);
static_assert(offsetof(AM_ParamInfo, shortName) == 4);
static_assert(offsetof(AM_ParamInfo, longName) == 36);
static_assert(offsetof(AM_ParamInfo, companionShortName) == 96);
static_assert(offsetof(AM_ParamInfo, unitType) == 104);
static_assert(offsetof(AM_ParamInfo, displayVariants) == 108);
static_assert(offsetof(AM_ParamInfo, numDisplayVariants) == 140);
static_assert(offsetof(AM_ParamInfo, unitText) == 144);
static_assert(offsetof(AM_ParamInfo, reserved160) == 160);
static_assert(offsetof(AM_ParamInfo, kind) == 176);
static_assert(offsetof(AM_ParamInfo, minValue) == 180);
static_assert(offsetof(AM_ParamInfo, maxValue) == 184);
static_assert(offsetof(AM_ParamInfo, defaultValue) == 188);
static_assert(offsetof(AM_ParamInfo, curvation) == 192);
static_assert(offsetof(AM_ParamInfo, flags) == 196);
static_assert(offsetof(AM_ParamInfo, ownerIndex) == 200);
static_assert(offsetof(AM_ParamInfo, localIndex) == 204);
static_assert(offsetof(AM_ParamInfo, hostIndex) == 208);
static_assert(offsetof(AM_ParamInfo, automationSlot) == 212);
static_assert(offsetof(AM_ParamInfo, flags2) == 216);
static_assert(offsetof(AM_ParamInfo, stepMask) == 220);
static_assert(offsetof(AM_ParamInfo, stepMaskActive) == 236);
static_assert(offsetof(AM_ParamInfo, hasAlias) == 237);
static_assert(offsetof(AM_ParamInfo, storageKind) == 240);
static_assert(offsetof(AM_ParamInfo, storageOffset) == 248);
static_assert(offsetof(AM_ParamInfo, valueNames) == 256);

// Stores the unit code and copies the unit's suffix into the record.
AM_ParamInfo& setParamUnitType(AM_ParamInfo& record, std::int32_t unitType);
// Unit name ("Hertz", "Balace", ...) and suffix ("Hz", ...); empty for undefined codes.
const char* getUnitName(std::int32_t unitType);
const char* getUnitSuffix(std::int32_t unitType);
// The first code whose unit name equals the text exactly.
std::optional<std::int32_t> getUnitType(const char* text);
