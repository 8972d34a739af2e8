/*
 * Lets a test play the host's part around the processor. Plugin builds the processor against a
 * HostApplication and a ComponentHandler and sets it up for 48 kHz. The test then fills an
 * EventList or ParameterChanges, hangs it on the data of an AudioBlock, calls process and reads
 * the result from the block's samples, while saved states travel through a MemoryStream. Calls
 * coming from the plug-in are mostly recorded in public vectors for the test to inspect. The
 * objects point at one another without owning, so each one handed over has to outlive its use by
 * the processor.
 */
#pragma once

// Host-side doubles for driving the VST3 processor the way a host does: an application
// context, a component handler that records restarts, a memory stream with optional
// attributes, parameter-change queues and an event list.

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AM_VST3/AM_VST3_Processor.h"
#include "AM_VST3/AM_VST3_Text.h"
#include "sdk/nks/nks.h"
#include "sdk/vst3/vst3.h"

namespace vst3test
{
using namespace Steinberg;

// Reference counting that never deletes: the doubles live on the test's stack.
#define VST3TEST_UNKNOWN(FirstInterface)                                                                     \
    uint32 addRef() override                                                                                 \
    {                                                                                                        \
        return ++refs;                                                                                       \
    }                                                                                                        \
    uint32 release() override                                                                                \
    {                                                                                                        \
        return --refs;                                                                                       \
    }                                                                                                        \
    std::atomic<uint32> refs{1};

// Keeps the key colours a plug-in sends, in order of arrival, so a test can compare the whole
// sequence, repeats included.
struct NksHost : nks::INKSHost
{
    VST3TEST_UNKNOWN(nks::INKSHost)
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    int32 nksHostRequest(uint32 selector, int32 size, void* data, float) override
    {
        // Only a two-byte key colour request is recorded, and other requests get the same answer
        // of 1 without leaving a trace. The bytes are read as unsigned before they widen to int,
        // so the bytes 60 and 255 become the pair (60, 255) and not (60, -1).
        if (selector == nks::Selector::kHostKeyColour && size == 2)
        {
            const auto* b = static_cast<const std::uint8_t*>(data);
            keyColours.emplace_back(b[0], b[1]);
        }
        return 1;
    }
    std::vector<std::pair<int, int>> keyColours;
};

// The frame a host gives an editor view, which is also the host's run loop on Linux: it
// records the resizes the view asks for and what it registers; serve() calls each handler
// and timer in turn, as a host's loop would once they are due.
struct PlugFrame : IPlugFrame, Linux::IRunLoop
{
    // One pair of overrides serves both base interfaces, so references taken through IPlugFrame
    // and through IRunLoop share a single count.
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    tresult queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (iidEqual(iid, Linux::IRunLoop::iid))
        {
            // The caller receives a counted reference. The cast matters because IRunLoop is the
            // second base: a plain this stored in the void pointer would lead to the IPlugFrame
            // part instead.
            addRef();
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    tresult resizeView(IPlugView*, ViewRect* r) override
    {
        // The wanted size is only noted. The view's onSize is not called from here, so a test that
        // wants the resize carried out has to do that itself.
        resizes.push_back(*r);
        return kResultOk;
    }
    tresult registerEventHandler(Linux::IEventHandler* h, Linux::FileDescriptor fd) override
    {
        handlers.emplace_back(h, fd);
        return kResultOk;
    }
    tresult unregisterEventHandler(Linux::IEventHandler* h) override
    {
        // Drops each entry of this handler, whatever its descriptor, and answers kResultOk even
        // when there was none.
        std::erase_if(handlers, [&](const auto& e) { return e.first == h; });
        return kResultOk;
    }
    tresult registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override
    {
        timers.emplace_back(h, ms);
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* h) override
    {
        std::erase_if(timers, [&](const auto& e) { return e.first == h; });
        return kResultOk;
    }
    // The host's loop: the editor's timer and connection, for a while.
    void serve(int rounds)
    {
        // Descriptors are not polled and intervals are not waited for, so a handler can be called
        // with nothing to read. With two handlers and one timer, serve(3) makes six onFDIsSet
        // calls and three onTimer calls, handlers before timers in each round. The loops walk the
        // live vectors, so a callback must not register or unregister anything here.
        for (int i = 0; i < rounds; ++i)
        {
            for (const auto& [h, fd] : handlers)
                h->onFDIsSet(fd);
            for (const auto& [t, ms] : timers)
                t->onTimer();
        }
    }
    std::atomic<uint32> refs{1};
    std::vector<ViewRect> resizes;
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<std::pair<Linux::ITimerHandler*, Linux::TimerInterval>> timers;
};

// The host's event loop: records the timers the plug-in registers.
struct RunLoop : Linux::IRunLoop
{
    VST3TEST_UNKNOWN(Linux::IRunLoop)
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    tresult registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override
    {
        // Descriptors are refused, so a plug-in under this loop has timers alone to work with. The
        // loop never fires them: a test calls onTimer on the recorded handlers itself.
        return kNotImplemented;
    }
    tresult unregisterEventHandler(Linux::IEventHandler*) override { return kNotImplemented; }
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        timers.emplace_back(handler, ms);
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* handler) override
    {
        // Removes the first match only, so a handler registered twice needs two calls. Returning
        // straight after the erase matters, because the erase invalidates the iterator. A handler
        // that is not registered gets kInvalidArgument, unlike in PlugFrame, which lets a test
        // notice an unbalanced unregister.
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->first == handler)
            {
                timers.erase(it);
                return kResultOk;
            }
        return kInvalidArgument;
    }
    std::vector<std::pair<Linux::ITimerHandler*, Linux::TimerInterval>> timers;
};

// The context passed to initialize. What it offers depends on its fields at the moment of each
// query, so a field changed later affects later queries only.
struct HostApplication : Vst::IHostApplication
{
    VST3TEST_UNKNOWN(Vst::IHostApplication)
    explicit HostApplication(std::string n = "Test Host", bool offerName = true)
        : name(std::move(n)), answersName(offerName)
    {
    }
    tresult queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        // With answersName false the host still answers FUnknown but denies IHostApplication,
        // which stands for a host whose name cannot be asked.
        if (iidEqual(iid, FUnknown::iid) || (answersName && iidEqual(iid, Vst::IHostApplication::iid)))
        {
            addRef();
            *obj = static_cast<Vst::IHostApplication*>(this);
            return kResultOk;
        }
        if (runLoop && iidEqual(iid, Linux::IRunLoop::iid))
        {
            // The reference is counted on the run loop, the object handed out, and not on this
            // host, so the plug-in's later release balances the right counter.
            runLoop->addRef();
            *obj = static_cast<Linux::IRunLoop*>(runLoop);
            return kResultOk;
        }
        if (nks && iidEqual(iid, nks::INKSHost::iid))
        {
            nks->addRef();
            *obj = static_cast<nks::INKSHost*>(nks);
            return kResultOk;
        }
        return kNoInterface;
    }
    tresult getName(Vst::String128 out) override
    {
        // The limit of 128 counts characters, the capacity of String128, and not bytes.
        AM_VST3_Text::copyTo(out, 128, name);
        return kResultOk;
    }
    tresult createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
    std::string name;
    bool answersName;
    // Both pointers are borrowed and may stay null, in which case the matching interface is
    // refused. Plugin sets runLoop before initialize but leaves nks alone.
    NksHost* nks = nullptr;
    RunLoop* runLoop = nullptr;
};

struct ComponentHandler : Vst::IComponentHandler
{
    VST3TEST_UNKNOWN(Vst::IComponentHandler)
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    tresult beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult endEdit(Vst::ParamID) override { return kResultOk; }
    tresult restartComponent(int32 flags) override
    {
        // Each call adds its own entry and flags are not merged, so a test can check the number
        // and order of restarts as well as their bits.
        restarts.push_back(flags);
        return kResultOk;
    }
    std::vector<int32> restarts;
};

// Attributes of a state stream, of which only the preset's file path can hold a value.
struct AttributeList : Vst::IAttributeList
{
    VST3TEST_UNKNOWN(Vst::IAttributeList)
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    tresult setInt(AttrID, int64) override { return kNotImplemented; }
    tresult getInt(AttrID, int64&) override { return kResultFalse; }
    tresult setFloat(AttrID, double) override { return kNotImplemented; }
    tresult getFloat(AttrID, double&) override { return kResultFalse; }
    tresult setString(AttrID, const Vst::TChar*) override { return kNotImplemented; }
    tresult getString(AttrID id, Vst::TChar* out, uint32 sizeInBytes) override
    {
        // An empty path is answered like an absent attribute, so a default AttributeList behaves
        // as one without a path.
        if (std::strcmp(id, Vst::PresetAttributes::kFilePathStringType) != 0 || path.empty())
            return kResultFalse;
        // The interface gives the size in bytes while copyTo counts characters: 256 bytes hold 128
        // of the two-byte TChar.
        AM_VST3_Text::copyTo(out, sizeInBytes / sizeof(Vst::TChar), path);
        return kResultOk;
    }
    tresult setBinary(AttrID, const void*, uint32) override { return kNotImplemented; }
    tresult getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }
    std::string path;
};

// A state stream; with attributes it also answers IStreamAttributes.
struct MemoryStream : IBStream, Vst::IStreamAttributes
{
    VST3TEST_UNKNOWN(IBStream)
    explicit MemoryStream(std::string b = {}) : bytes(std::move(b)) {}
    tresult queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        // Without attributes the query fails, as on a host whose streams carry none. The test
        // therefore has to set the pointer before it hands the stream to setState.
        if (attributes && iidEqual(iid, Vst::IStreamAttributes::iid))
        {
            addRef();
            *obj = static_cast<Vst::IStreamAttributes*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }
    tresult read(void* buffer, int32 n, int32* got) override
    {
        const int64 left = static_cast<int64>(bytes.size()) - position;
        // A read is cut to what is left and to maxChunk. With 1500 bytes and a maxChunk of 700,
        // requests for 1024 return 700, 700, 100 and then 0. The result is kResultOk even at the
        // end, so a reader has to go by the count in got.
        const int64 k = std::max<int64>(0, std::min<int64>(std::min<int64>(n, left), maxChunk));
        std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(k));
        position += k;
        if (got) *got = static_cast<int32>(k);
        return kResultOk;
    }
    tresult write(void* buffer, int32 n, int32* written) override
    {
        const int64 k = std::min<int64>(n, maxChunk);
        // Overwrites from the current position and grows the string where the data runs past its
        // end: four bytes written at position 4 of a six-byte string leave eight. A writer must go
        // on from the count in written, since with a maxChunk of 1000 a write of 2500 bytes takes
        // three calls.
        bytes.replace(static_cast<std::size_t>(position), static_cast<std::size_t>(k),
                      static_cast<const char*>(buffer), static_cast<std::size_t>(k));
        position += k;
        if (written) *written = static_cast<int32>(k);
        return kResultOk;
    }
    tresult seek(int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end. The new position is not clamped,
        // and read and write use it as an offset into bytes, so it has to stay between 0 and
        // bytes.size().
        const int64 base = mode == kIBSeekSet   ? 0
                           : mode == kIBSeekCur ? position
                                                : static_cast<int64>(bytes.size());
        position = base + pos;
        if (result) *result = position;
        return kResultOk;
    }
    tresult tell(int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }
    tresult getFileName(Vst::String128) override { return kNotImplemented; }
    Vst::IAttributeList* getAttributes() override { return attributes; }

    std::string bytes;
    // Shared by reading and writing. After getState it stands at the end, which is why the tests
    // load from a new stream built from the saved bytes.
    int64 position = 0;
    // Hosts may move fewer bytes per call than asked for.
    int64 maxChunk = 1 << 30;
    AttributeList* attributes = nullptr;
};

struct ParamValueQueue : Vst::IParamValueQueue
{
    VST3TEST_UNKNOWN(Vst::IParamValueQueue)
    explicit ParamValueQueue(Vst::ParamID i = 0) : id(i) {}
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    Vst::ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return static_cast<int32>(points.size()); }
    tresult getPoint(int32 index, int32& offset, Vst::ParamValue& value) override
    {
        // An index out of range leaves offset and value as the caller had them.
        if (index < 0 || index >= getPointCount()) return kInvalidArgument;
        offset = points[static_cast<std::size_t>(index)].first;
        value = points[static_cast<std::size_t>(index)].second;
        return kResultOk;
    }
    tresult addPoint(int32 offset, Vst::ParamValue value, int32& index) override
    {
        // The index is taken before the append, so it names the new point. Points keep the order
        // they were added in and are not sorted by offset.
        index = getPointCount();
        points.emplace_back(offset, value);
        return kResultOk;
    }
    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

struct ParameterChanges : Vst::IParameterChanges
{
    VST3TEST_UNKNOWN(Vst::IParameterChanges)
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
    Vst::IParamValueQueue* getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[static_cast<std::size_t>(index)].get()
                                                         : nullptr;
    }
    Vst::IParamValueQueue* addParameterData(const Vst::ParamID& id, int32& index) override
    {
        index = getParameterCount();
        // Each call opens a new queue, even for an id that already has one. The queues sit behind
        // unique_ptr so that a pointer returned earlier stays valid when the vector grows.
        queues.push_back(std::make_unique<ParamValueQueue>(id));
        return queues.back().get();
    }
    ParameterChanges& set(Vst::ParamID id, Vst::ParamValue value, int32 offset = 0)
    {
        int32 index = 0;
        // The index is used twice, first for the queue and then for the point, and neither value
        // is kept. Calls can be chained: set(4, 0.6).set(5, 0.8) gives two queues of one point
        // each, and setting one id twice also gives two queues.
        addParameterData(id, index)->addPoint(offset, value, index);
        return *this;
    }
    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};

// Notes for one block, handed out in the order they were added. Nothing sorts them, so a test adds
// them by rising offset.
struct EventList : Vst::IEventList
{
    VST3TEST_UNKNOWN(Vst::IEventList)
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    int32 getEventCount() override { return static_cast<int32>(events.size()); }
    tresult getEvent(int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= getEventCount()) return kInvalidArgument;
        e = events[static_cast<std::size_t>(index)];
        return kResultOk;
    }
    tresult addEvent(Vst::Event& e) override
    {
        events.push_back(e);
        return kResultOk;
    }
    void noteOn(int16 channel, int16 pitch, float velocity, int32 offset = 0, float tuning = 0.0f,
                int32 noteId = -1)
    {
        Vst::Event e{};
        e.type = Vst::Event::kNoteOnEvent;
        // Counted from the start of the block and not of the render: a note at sample 1000 in a
        // block that begins at 768 has offset 232.
        e.sampleOffset = offset;
        e.noteOn = {channel, pitch, tuning, velocity, 0, noteId};
        events.push_back(e);
    }
    void noteOff(int16 channel, int16 pitch, int32 offset = 0, float tuning = 0.0f, int32 noteId = -1)
    {
        Vst::Event e{};
        e.type = Vst::Event::kNoteOffEvent;
        e.sampleOffset = offset;
        // The field order differs from noteOn: tuning comes last here but third there, before the
        // velocity. The release velocity is fixed at 1.
        e.noteOff = {channel, pitch, 1.0f, noteId, tuning};
        events.push_back(e);
    }
    std::vector<Vst::Event> events;
};

// One stereo output block of fixed size and the process data that points at it.
struct AudioBlock
{
    // The samples start at zero, so whatever the processor leaves unwritten reads as silence. The
    // block must stay where it was built, because data and output hold pointers into its own
    // members.
    explicit AudioBlock(int32 frames = 256, int32 channels = 2)
        : samples(channels, std::vector<float>(frames))
    {
        for (auto& c : samples)
            pointers.push_back(c.data());
        output.numChannels = channels;
        output.silenceFlags = 0;
        // Taken only after the loop, since push_back may move the pointer array while it grows.
        output.channelBuffers32 = pointers.data();
        data.numSamples = frames;
        data.numOutputs = 1;
        data.outputs = &output;
        data.symbolicSampleSize = Vst::kSample32;
    }
    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
    Vst::AudioBusBuffers output{};
    // Zeroed apart from what the constructor fills in, so there are no inputs, events or parameter
    // changes until the test attaches them.
    Vst::ProcessData data{};
};

// A processor initialised under a host of the given name; released at the end.
struct Plugin
{
    explicit Plugin(const std::string& hostName = "Test Host", RunLoop* loop = nullptr) : host(hostName)
    {
        // Has to come before initialize, so that a query for the run loop made during that call
        // already finds it.
        host.runLoop = loop;
        processor = new AM_VST3_Processor_vKsm(0x764B736D);
        processor->initialize(&host);
        processor->setComponentHandler(&handler);
        // Blocks of up to 1024 frames are announced, so a test that passes larger ones needs its
        // own setupProcessing call first, as does one that wants another rate. Activation is left
        // to the test.
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 1024, 48000.0};
        processor->setupProcessing(setup);
    }
    ~Plugin()
    {
        // The body runs before the members are destroyed, so host and handler still exist while
        // the processor shuts down and lets go of them. The processor is given up through release
        // and not delete, since its lifetime is reference counted.
        processor->terminate();
        processor->setComponentHandler(nullptr);
        static_cast<Vst::IComponent*>(processor)->release();
    }
    // A copy would terminate and release the same processor a second time.
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    HostApplication host;
    ComponentHandler handler;
    AM_VST3_Processor* processor = nullptr;
};

} // namespace vst3test
