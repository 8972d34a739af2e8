#pragma once
// Byte streams the host passes for component and controller state.

#include "sdk/vst3/funknown.h"

namespace Steinberg
{

// A host-owned stream. read and write move at most numBytes and report the count actually
// moved through the optional out pointer; a plug-in must not assume one call moves all.
class IBStream : public FUnknown
{
public:
    enum IStreamSeekMode
    {
        kIBSeekSet = 0,
        kIBSeekCur,
        kIBSeekEnd
    };

    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) = 0;
    // Moves to pos relative to mode (an IStreamSeekMode) and reports the new absolute position.
    virtual tresult seek(int64 pos, int32 mode, int64* result = nullptr) = 0;
    virtual tresult tell(int64* pos) = 0;

    SARVO_VST3_INTERFACE_ID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

// Optional second face of a stream: its total size without seeking.
class ISizeableStream : public FUnknown
{
public:
    virtual tresult getStreamSize(int64& size) = 0;
    virtual tresult setStreamSize(int64 size) = 0;

    SARVO_VST3_INTERFACE_ID(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
};

} // namespace Steinberg
