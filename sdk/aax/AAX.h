#pragma once

#include <cstdint>

// Basic types, result codes and enumerators of our AAX stand-in. Numbers that hosts and
// saved sessions rely on (results, stem formats, notifications, property and category
// codes) carry the values the effect is written against; the rest are our own.

using AAX_Result = std::int32_t;
using AAX_CTypeID = std::uint32_t;
using AAX_CParamID = const char*;
using AAX_CFieldIndex = std::int32_t;
using AAX_CSampleRate = float;
using AAX_CBoolean = std::uint8_t;

inline constexpr AAX_CTypeID AAX_FourCC(const char (&c)[5])
{
    return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(c[3]));
}

// Failures are negative; a positive result is a success with a remark.
enum AAX_EError : AAX_Result
{
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_FIELD_INDEX = -20025,
    // Ours: a chunk whose data does not hold what its header says.
    AAX_ERROR_INVALID_CHUNK_DATA = -20090,
    // Ours: a value that has no text (not a number).
    AAX_ERROR_INVALID_VALUE = -20091,
};

inline bool AAX_Failed(AAX_Result r)
{
    return r < 0;
}

enum AAX_EStemFormat : std::uint32_t
{
    AAX_eStemFormat_Mono = 0x1,
    AAX_eStemFormat_Stereo = 0x10002,
    AAX_eStemFormat_LCR = 0x20003,
    AAX_eStemFormat_Quad = 0x40004,
    AAX_eStemFormat_5_0 = 0x50005,
    AAX_eStemFormat_5_1 = 0x60006,
    AAX_eStemFormat_7_0_DTS = 0xB0007,
    AAX_eStemFormat_7_1_DTS = 0xC0008,
};

// The channel count is the low 16 bits of a stem format.
inline constexpr std::int32_t AAX_STEM_FORMAT_CHANNEL_COUNT(std::uint32_t format)
{
    return static_cast<std::int32_t>(format & 0xFFFF);
}

enum AAX_ENotificationEvent : AAX_CTypeID
{
    AAX_eNotificationEvent_ASPreviewState = AAX_FourCC("ASPv"),
    AAX_eNotificationEvent_ASProcessingState = AAX_FourCC("AXPr"),
    AAX_eNotificationEvent_DelayCompensationState = AAX_FourCC("AXdc"),
    AAX_eNotificationEvent_GUIClosed = AAX_FourCC("AXgc"),
    AAX_eNotificationEvent_GUIOpened = AAX_FourCC("AXgo"),
    AAX_eNotificationEvent_InsertPositionChanged = AAX_FourCC("AXip"),
    AAX_eNotificationEvent_EnteringOfflineMode = AAX_FourCC("AXof"),
    AAX_eNotificationEvent_ExitingOfflineMode = AAX_FourCC("AXox"),
    AAX_eNotificationEvent_PresetOpened = AAX_FourCC("AXpo"),
    AAX_eNotificationEvent_SignalLatencyChanged = AAX_FourCC("AXsl"),
    AAX_eNotificationEvent_SessionBeingOpened = AAX_FourCC("AXso"),
    AAX_eNotificationEvent_SessionPathChanged = AAX_FourCC("AXsp"),
    AAX_eNotificationEvent_TrackNameChanged = AAX_FourCC("AXtn"),
    AAX_eNotificationEvent_TrackPositionChanged = AAX_FourCC("AXtp"),
    AAX_eNotificationEvent_TrackUIDChanged = AAX_FourCC("AXtu"),
};

enum AAX_EProperty : std::int32_t
{
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_SupportsSideChainInput = 116,
    AAX_eProperty_Meter_Type = 200,
    AAX_eProperty_Meter_Orientation = 201,
};

enum AAX_EPlugInCategory : std::uint32_t
{
    AAX_ePlugInCategory_None = 0x0,
    AAX_ePlugInCategory_EQ = 0x1,
    AAX_ePlugInCategory_Dynamics = 0x2,
    AAX_ePlugInCategory_Reverb = 0x8,
    AAX_ePlugInCategory_Delay = 0x10,
    AAX_ePlugInCategory_Modulation = 0x20,
    AAX_ePlugInCategory_Harmonic = 0x40,
    AAX_ePlugInCategory_SWGenerators = 0x800,
};

enum AAX_EMeterType : std::int32_t
{
    AAX_eMeterType_Input = 0,
    AAX_eMeterType_Output = 1,
    AAX_eMeterType_CLGain = 2,
};

enum AAX_EMIDINodeType : std::int32_t
{
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
    AAX_eMIDINodeType_Transport = 2,
};

enum AAX_EParameterType : std::int32_t
{
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

enum AAX_EUpdateSource : std::int32_t
{
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter = 1,
    AAX_eUpdateSource_Chunk = 2,
    AAX_eUpdateSource_Delay = 3,
};

enum AAX_EConstantPacketSize : std::int32_t
{
    AAX_eConstPacketSize_Unbuffered = 0,
};

// Private data blocks of a component: options of the block (none used here).
enum AAX_EPrivateDataOptions : std::int32_t
{
    AAX_ePrivateDataOptions_DefaultOptions = 0,
};

// The SDK's assertion report: where it failed and the condition text. Writes to standard
// error unless a handler is installed (the tests collect the reports).
using AAX_AssertHandler = void (*)(const char* sourceStem, std::int32_t line, const char* condition);
AAX_AssertHandler AAX_SetAssertHandler(AAX_AssertHandler handler);
void AAX_AssertReport(const char* sourceStem, std::int32_t line, const char* condition);
