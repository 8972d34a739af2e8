// No exception leaves a call the host makes: one thrown below the processor is logged as an
// error, the call answers kInternalError, and the instance goes on working.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Vst3TestHost.h"
#include "tests/DovuvUzuzuzuFrame/AM_FrameLogCapture.h"

namespace
{
using namespace Steinberg;
using namespace vst3test;

// Throws one of two kinds: a std::exception whose message must show up in the log, or an int,
// which only a catch-all handler stops here. noreturn lets the overrides below end without a
// return value.
[[noreturn]] void fail(bool standard)
{
    if (standard) throw std::runtime_error("host object gone");
    throw 3; // not even an exception class
}

// A host stream that fails by throwing.
struct ThrowingStream : MemoryStream
{
    explicit ThrowingStream(bool standardException) : standard(standardException) {}
    tresult read(void*, int32, int32*) override { fail(standard); }
    tresult write(void*, int32, int32*) override { fail(standard); }
    tresult seek(int64, int32, int64*) override { fail(standard); }
    tresult tell(int64*) override { fail(standard); }
    bool standard;
};

// Parameter changes whose queues cannot be read.
struct ThrowingChanges : ParameterChanges
{
    explicit ThrowingChanges(bool standardException) : standard(standardException) {}
    int32 getParameterCount() override { fail(standard); }
    bool standard;
};

using StreamCall = tresult (AM_VST3_Processor::*)(IBStream*);
// The method is a template argument, so each instantiation is a plain function with the signature
// that Case::run needs.
template <StreamCall call>
tresult withThrowingStream(AM_VST3_Processor& p, bool standard)
{
    ThrowingStream stream(standard);
    return (p.*call)(&stream);
}

tresult processWithThrowingChanges(AM_VST3_Processor& p, bool standard)
{
    AudioBlock block;
    ThrowingChanges changes(standard);
    block.data.inputParameterChanges = &changes;
    return p.process(block.data);
}

struct Case
{
    // Also the name expected in the log line, so it has to match the text the processor logs for
    // that call.
    const char* call;
    tresult (*run)(AM_VST3_Processor&, bool standardException);
};

const Case kCases[] = {
    {"setState", withThrowingStream<&AM_VST3_Processor::setState>},
    {"getState", withThrowingStream<&AM_VST3_Processor::getState>},
    {"getNksMetadata", withThrowingStream<&AM_VST3_Processor::getNksMetadata>},
    {"process", processWithThrowingChanges},
};
} // namespace

TEST(Vst3Guarded, AnExceptionBelowAHostCallIsLoggedAndAnswersAnInternalError)
{
    for (const Case& c : kCases)
        for (const bool standard : {true, false})
        {
            SCOPED_TRACE(std::string(c.call) + (standard ? " (std::exception)" : " (other)"));
            // A new instance for each combination, so that no case depends on the state an earlier
            // exception left.
            Plugin plugin;
            AM_VST3_Processor& p = *plugin.processor;
            {
                AM_FrameLogCapture log;
                EXPECT_EQ(c.run(p, standard), kInternalError);
                // Exactly one line, for example "ERROR(VST3 setState): host object gone"; an
                // exception logged at two levels would count 2 and fail.
                EXPECT_EQ(log.count(std::string("ERROR(VST3 ") + c.call +
                                    "): " + (standard ? "host object gone" : "unknown exception")),
                          1);
            }
            // The instance still answers the host.
            MemoryStream saved;
            EXPECT_EQ(p.getState(&saved), kResultOk);
            // Saving moved the position to the end of the data; without the rewind setState would
            // have nothing to read.
            saved.position = 0;
            EXPECT_EQ(p.setState(&saved), kResultOk);
            AudioBlock block;
            EXPECT_EQ(p.process(block.data), kResultOk);
        }
}
