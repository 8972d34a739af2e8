/*
 * Drives AM_AudioObject through small subclasses whose sizes, tables and latencies a test sets and
 * whose received calls it reads back. Layout tests follow a fixed order: compute the totals,
 * create buffers of that size, then let assignMemory walk the tree and advance the two cursors.
 * Messaging tests join objects to an AM_ObjectHost, where the order of joining decides the
 * numbering, and detach them before the scope ends. Tests of diagnostics create the log capture
 * before the action that logs. Child modules are made with new, handed to the tree through add and
 * not deleted by the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AM_FrameLogCapture.h"
#include "AM_FrameTestEngine.h"
#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"
#include "ObjectLibrary/AM_Alloc.h"

namespace
{
// A module with a configurable state size, parameter table and latency.
class Module : public AM_AudioObject
{
public:
    // The name may be null, which the base class turns into "untitled". The table and the cells
    // get one entry per parameter, and no test makes them longer later, so the addresses handed
    // out by the two lookups below stay valid.
    Module(AM_IAudioObjectEngine* e, const char* n, std::int32_t stateBytes = 16, std::int32_t params = 0,
           std::int32_t blockBytes = 0)
        : AM_AudioObject(e, n), stateSize(stateBytes), blockSize(blockBytes)
    {
        numParameters = params;
        for (std::int32_t i = 0; i < params; ++i)
        {
            AM_ParamInfo r;
            const std::string shortName = std::string("p") + std::to_string(i);
            // A std::string must not be built from a null pointer, so a missing name counts as
            // empty text. The temporary strings live until the end of the full expression, hence
            // throughout the init call.
            AM_ParamInfo::init(r, shortName.c_str(), (std::string(n ? n : "") + " " + shortName).c_str(),
                               kParamKind_Float, 0, 1, 0.5f, kUnit_Generic);
            table.push_back(r);
        }
        cells.assign(static_cast<std::size_t>(params), 0.0f);
    }
    std::int32_t getStateSize() override { return stateSize; }
    std::int32_t getParameterBlockSize() override { return blockSize; }
    // Checks against the table and not against numParameters. A test can therefore shorten the
    // table and get null for an index the module still claims to have.
    const AM_ParamInfo* getLocalParameterInfo(std::int32_t i) override
    {
        return i >= 0 && i < static_cast<std::int32_t>(table.size()) ? &table[static_cast<std::size_t>(i)]
                                                                     : nullptr;
    }
    // Each cell is four bytes that hold a float or, for Int parameters, the bits of an integer;
    // the kind in the table tells which.
    void* getParameterPointer(std::int32_t i) override
    {
        return i >= 0 && i < static_cast<std::int32_t>(cells.size()) ? &cells[static_cast<std::size_t>(i)]
                                                                     : nullptr;
    }
    // Marks the module's own state with a recognisable byte, so that layout tests can see where it
    // ended up and whether it was copied. stateWords counts 4-byte words, hence the factor 4; it
    // must have been set by computeStateTotal before.
    void memoryAssigned(AM_ProcessRecord*) override
    {
        if (fillByte >= 0 && stateMemory)
            std::memset(stateMemory, fillByte, static_cast<std::size_t>(stateWords) * 4);
    }
    bool keepsLatencyWhenInactive() override { return keepLatency; }
    std::int32_t getInactiveLatency() override { return inactiveLatency; }
    void executeCommand(const char* command, const char* argument) override
    {
        commands.push_back(std::string(command) + "|" + argument);
    }
    // Packs both arguments into one number for easy comparison: start 1 and length 3 give 103.
    // This is unambiguous while length stays below 100.
    void process(std::int32_t* start, std::int32_t* length, CircuitModule* entry, AM_ProcessRecord*) override
    {
        processed.push_back(*start * 100 + *length);
        lastEntry = entry;
    }

    std::int32_t stateSize;
    std::int32_t blockSize;
    std::vector<AM_ParamInfo> table;
    std::vector<float> cells;
    // A negative value leaves the state untouched; 0 to 255 is the byte written over it.
    int fillByte = -1;
    bool keepLatency = false;
    std::int32_t inactiveLatency = 0;
    std::vector<std::string> commands;
    std::vector<std::int32_t> processed;
    CircuitModule* lastEntry = nullptr;
};

class Container : public Module
{
public:
    // Has 32 bytes of state and no parameters. The copy count multiplies the state of the
    // children, not the container's own.
    Container(AM_IAudioObjectEngine* e, const char* n, std::int32_t copies = 1) : Module(e, n, 32)
    {
        flags |= kAM_IsContainer;
        numVoiceCopies = copies;
    }
};

// Combines both link types in one object, so a single anchor can head the MIDI chain and the gate
// chain in the same test.
struct ChainRecorder : AM_MidiEventChain, AM_GateEventChain
{
};

class ChainModule : public Module
{
public:
    // Keeps a reference to the journal, so the vector must outlive the module. Several modules
    // share one journal, which is what makes their calling order visible.
    ChainModule(const char* n, std::vector<std::string>& j) : Module(nullptr, n), journal(j) {}
    // Returning false leaves the event unconsumed, so it goes on to later members.
    bool receiveEvent(AM_MidiEvent& e, std::uint32_t& time) override
    {
        journal.push_back(std::string(shortName) + ":" + std::to_string(e.type) + "@" + std::to_string(time));
        return false;
    }
    void receiveGateFields(std::int32_t& voice, std::int32_t& kind, float&, float&,
                           AM_ProcessRecord*) override
    {
        journal.push_back(std::string(shortName) + ":gate" + std::to_string(kind) + "v" +
                          std::to_string(voice));
    }
    std::vector<std::string>& journal;
};

// Supplies zeroed memory with a 16-byte aligned start, which a byte vector does not promise. The
// 16 extra bytes pay for the shift of at most 15, so n usable bytes remain behind start().
struct Block
{
    explicit Block(std::size_t n) : bytes(n + 16, 0) {}
    std::uint8_t* start()
    {
        auto p = reinterpret_cast<std::uintptr_t>(bytes.data());
        // The outer remainder turns a shift of 16 into 0 when the address is already aligned; an
        // address ending in 8 is moved up by 8.
        return bytes.data() + ((16 - p % 16) % 16);
    }
    std::vector<std::uint8_t> bytes;
};
} // namespace

TEST(AM_AudioObject, NamesAndTheirDerivedForms)
{
    struct Case
    {
        const char* name;
        const char* fullName;
        const char* shortName;
        const char* baseName;
        const char* withoutIndex;
        const char* tableLongName;
        bool indexed;
    };
    // The short name is the text before the colon, without trailing spaces and cut to 7
    // characters; the full name is cut to 31. getShortNameWithoutIndex drops the first digit
    // alone, so LFO12 becomes LFO2 and 1234567 becomes 234567. getBaseName removes the whole
    // number where the name counts as indexed, as in LFO12, and leaves Pmod16 as it is.
    const Case cases[] = {
        {"ENV1: Envelope 1", "ENV1: Envelope 1", "ENV1", "ENV", "ENV", "Envelope 1", true},
        {nullptr, "untitled", "untitle", "untitle", "untitle", "untitled", false},
        {"VCO: Oscillator", "VCO: Oscillator", "VCO", "VCO", "VCO", "Oscillator", false},
        {"StdAlne: StandAloneParams", "StdAlne: StandAloneParams", "StdAlne", "StdAlne", "StdAlne",
         "StandAloneParams", false},
        {"LFO12: LFO 12", "LFO12: LFO 12", "LFO12", "LFO", "LFO2", "LFO 12", true},
        {"AB  : spaced", "AB  : spaced", "AB", "AB", "AB", "spaced", false},
        {"main: Main Output", "main: Main Output", "main", "main", "main", "Main Output", false},
        {"1234567890", "1234567890", "1234567", "1234567", "234567", "1234567890", false},
        {"Pmod16: ParaMod 16 with a very long name", "Pmod16: ParaMod 16 with a very ", "Pmod16", "Pmod16",
         "Pmod6", "ParaMod 16 with a very ", false},
    };
    for (const Case& c : cases)
    {
        Module m(nullptr, c.name);
        EXPECT_STREQ(m.getName(), c.fullName);
        EXPECT_STREQ(m.getShortName(), c.shortName);
        EXPECT_EQ(m.getBaseName(), c.baseName) << c.fullName;
        EXPECT_EQ(m.getShortNameWithoutIndex(), c.withoutIndex) << c.fullName;
        EXPECT_EQ(m.isIndexed(), c.indexed) << c.fullName;
        AM_ModuleTableEntry table[1] = {};
        // Sent straight to the module, without a host. A module that was never counted must still
        // write its row at index 0, the one entry there is.
        m.receiveMessage(nullptr, kMsg_ModuleTable, 0, table);
        EXPECT_STREQ(table[0].longName, c.tableLongName) << c.fullName;
        EXPECT_STREQ(table[0].shortName, c.shortName);
    }
}

TEST(AM_AudioObject, ShortNameMatching)
{
    Module vco(nullptr, "VCO: Oscillator");
    struct Case
    {
        const char* text;
        bool match;
    };
    // Pins how loose the match is: VCA is accepted although its third letter differs from VCO, VX
    // fails at its second letter, VCOX fails by being longer than the short name, and empty text
    // matches.
    for (const Case& c : {Case{"VC", true}, Case{"VCA", true}, Case{"VCOX", false}, Case{"", true},
                          Case{"V", true}, Case{"VCO", true}, Case{"XCO", false}, Case{"VX", false}})
        EXPECT_EQ(vco.matchesShortName(c.text), c.match) << c.text;
}

TEST(AM_AudioObject, ConstructionDefaults)
{
    Module m(nullptr, "VCA: Amplifier");
    // -1 stands for "not assigned" in the tag and the indices, while the counts start at 1 because
    // they act as factors: with zero instances a module would have no state.
    EXPECT_EQ(m.getFlags(), kAM_IsAudioObject);
    EXPECT_EQ(m.getTag(), -1);
    EXPECT_EQ(m.circuitIndex, -1);
    EXPECT_EQ(m.infoValue, -1);
    EXPECT_EQ(m.modulationKey, 0xFFFFFFFFull);
    EXPECT_EQ(m.numVoiceCopies, 1);
    EXPECT_EQ(m.copyCount, 1);
    EXPECT_EQ(m.numInstances, 1);
    EXPECT_EQ(m.numChannels, 1);
    EXPECT_EQ(m.enabled, 1);
    EXPECT_TRUE(m.wantsParameterCopy());
    EXPECT_TRUE(m.keepsModulationInRange());
    EXPECT_EQ(m.getCpuReportText(), nullptr);
    // A module that overrides none of the method hooks must refuse reads, writes and calls instead
    // of pretending success. The value text is empty as well, but its template is already usable.
    EXPECT_EQ(m.getMethod("x", 1), nullptr);
    double v = 0;
    EXPECT_FALSE(m.readMethodParameter(0, "a.b", 2, v));
    EXPECT_FALSE(m.writeMethodParameter(0, "a.b", 2, 1.0));
    EXPECT_FALSE(m.callMethod(0, "a.b", 2));
    const AM_ValueToString::ValueString text = m.valueToUnitString(0, 0.5f, 0);
    EXPECT_STREQ(text.value, "");
    EXPECT_STREQ(text.unit, "");
    EXPECT_STREQ(text.templ, "{value} {unit}");
}

TEST(AM_AudioObject, StateSizesRoundToSixteenAndInstancesFollowEachOther)
{
    struct Case
    {
        std::int32_t stateSize;
        std::int32_t instances;
        std::int64_t total;
    };
    // Each instance is rounded up before multiplying: 20 bytes become 32, so two instances need
    // 64, and 1 byte becomes 16, so four need 64. A size of 0 stays 0 however many instances there
    // are.
    for (const Case c : {Case{20, 1, 32}, Case{20, 2, 64}, Case{32, 1, 32}, Case{0, 3, 0}, Case{1, 4, 64}})
    {
        Module m(nullptr, "M: m", c.stateSize);
        m.numInstances = c.instances;
        EXPECT_EQ(m.computeStateTotal(), c.total) << c.stateSize << " x " << c.instances;
        EXPECT_EQ(m.stateWords, c.total / 4);
    }
    Module m(nullptr, "M: m", 20);
    // Must be set before computeStateTotal, since the instance count is part of the total that
    // sizes the buffer.
    m.numInstances = 2;
    Block block(m.computeStateTotal());
    std::uint8_t* state = block.start();
    // Both cursors may start at the same address here because this module has a parameter block
    // size of 0, so the two areas cannot overlap.
    std::uint8_t* params = state;
    m.computeParameterTotal();
    m.assignMemory(&state, &params, nullptr);
    EXPECT_EQ(static_cast<std::uint8_t*>(m.getStateMemory(1)) -
                  static_cast<std::uint8_t*>(m.getStateMemory(0)),
              32);
    EXPECT_EQ(state - block.start(), 64);
    // With no instances the accessor must return null even though memory has already been
    // assigned.
    m.numInstances = 0;
    EXPECT_EQ(m.getStateMemory(0), nullptr);
}

TEST(AM_AudioObject, VoiceCopiesAreLaidOutBackToBackAndIdentical)
{
    // main (32) -> [ A (20 x 2 instances), voices (32, 8 copies) -> [ X (1000), Y (16) ] ]
    Container main(nullptr, "main: Main Output");
    // The last argument is the parameter block size. It is rounded like the state: 40 becomes 48,
    // 8 becomes 16 and 100 becomes 112.
    auto* a = new Module(nullptr, "A: a", 20, 0, 40);
    a->numInstances = 2;
    auto* voices = new Container(nullptr, "VC: Voices", 8);
    auto* x = new Module(nullptr, "X: x", 1000, 0, 8);
    auto* y = new Module(nullptr, "Y: y", 16, 0, 100);
    main.add(a);
    main.add(voices);
    voices->add(x);
    voices->add(y);
    x->fillByte = 0x5A;
    y->fillByte = 0x3C;

    // Both totals come before assignMemory: they size the buffers, and computeStateTotal also sets
    // the stateWords that the fill in memoryAssigned relies on.
    const std::int64_t stateTotal = main.computeStateTotal();
    const std::int64_t parameterTotal = main.computeParameterTotal();
    // Called on x, the total also takes in its later sibling y: 1000 rounds to 1008, plus 16 gives
    // 1024. This is the size of one voice, without the copy factor.
    EXPECT_EQ(x->computeStateTotal(), 1024); // the children together
    // The terms are main, two instances of a at 32 each, the container's own state once, and eight
    // copies of the 1024 bytes below it.
    EXPECT_EQ(stateTotal, 32 + 64 + 32 + 8 * 1024);
    EXPECT_EQ(parameterTotal, 48 + 16 + 112); // not multiplied by voices

    Block stateBlock(static_cast<std::size_t>(stateTotal));
    Block paramBlock(static_cast<std::size_t>(parameterTotal));
    std::uint8_t* base = stateBlock.start();
    std::uint8_t* s = base;
    std::uint8_t* p = paramBlock.start();
    main.assignMemory(&s, &p, nullptr);
    EXPECT_EQ(s - base, stateTotal);
    EXPECT_EQ(p - paramBlock.start(), parameterTotal);
    // The offsets follow tree order: main takes 0 to 31, a 32 to 95, voices 96 to 127, and the
    // first voice starts at 128. Within it y lies behind the 1008 bytes of x.
    EXPECT_EQ(a->stateMemory - base, 32);
    EXPECT_EQ(voices->stateMemory - base, 96);
    EXPECT_EQ(x->stateMemory - base, 128);
    EXPECT_EQ(y->stateMemory - base, 128 + 1008);
    EXPECT_EQ(y->parameterBlock - paramBlock.start(), 48 + 16);
    for (AM_AudioObject* m : {static_cast<AM_AudioObject*>(&main), static_cast<AM_AudioObject*>(a),
                              static_cast<AM_AudioObject*>(voices), static_cast<AM_AudioObject*>(x),
                              static_cast<AM_AudioObject*>(y)})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m->stateMemory) % 16, 0u) << m->getName();
    // Count and stride are noted on the modules inside the container. The stride spans the whole
    // group, so adding k * 1024 to the state of x or y leads to the same module in voice k. The
    // container itself exists once.
    EXPECT_EQ(x->copyCount, 8);
    EXPECT_EQ(x->copyStride, 1024);
    EXPECT_EQ(y->copyCount, 8);
    EXPECT_EQ(voices->copyCount, 1);

    // Compares copies 1 to 7 with copy 0. The fill bytes written in memoryAssigned must show up in
    // each copy, so the copying has to come after that call. The checks below read the last copy
    // directly, where offset 1008 from x is already the state of y.
    for (int k = 1; k < 8; ++k)
        ASSERT_EQ(std::memcmp(x->stateMemory, x->stateMemory + k * 1024, 1024), 0) << "copy " << k;
    EXPECT_EQ(x->stateMemory[7 * 1024], 0x5A);
    EXPECT_EQ(y->stateMemory[7 * 1024], 0x3C);
    EXPECT_EQ(x->stateMemory[7 * 1024 + 1008], 0x3C);
}

TEST(AM_AudioObject, ModulationSourceBitsAndNames)
{
    AM_ObjectHost host(16);
    AM_Object engine;
    engine.setBoss(&host);
    Module m1(nullptr, "ENV: Envelope", 16), m2(nullptr, "LFO1: LFO 1"), m3(nullptr, "MM: Many"),
        none(nullptr, "N: none");
    m1.numModSources = m1.numModSourceValues = 22;
    m2.numModSources = m2.numModSourceValues = 2;
    m3.numModSources = m3.numModSourceValues = 23;
    // The order of this loop sets the numbering: m1, m2, none, m3. It differs from the order of
    // declaration, and the expected source numbers depend on it.
    for (AM_AudioObject* m : {&m1, &m2, &none, &m3})
        m->setBoss(&host);

    // Counting starts at 1, which leaves 0 to mean "no sources", as seen for the module none. The
    // running value goes 1, 23, 25, 48, and a module's first source is the value it finds.
    std::int32_t sources = 1, values = 1;
    engine.notifyBoss(kAM_IsAudioObject, kMsg_CountModSourceValues, 0, &values);
    engine.notifyBoss(kAM_IsAudioObject, kMsg_CountModSources, 0, &sources);
    EXPECT_EQ(sources, 48);
    EXPECT_EQ(values, 48);
    EXPECT_EQ(m2.firstModSource, 23);
    EXPECT_EQ(m3.firstModSourceValue, 25);
    EXPECT_EQ(none.firstModSource, 0);
    // A mask word holds 23 sources: source s sets bit (s - 1) % 23 of word (s - 1) / 23. Source 22
    // is bit 21 of word 0, and source 46 is bit 22 of word 1. The 0x7FFFFE of m3 therefore begins
    // at bit 1, because bit 0 belongs to source 24 of m2.
    EXPECT_EQ(m1.modSourceMask[0], 0x3FFFFFu); // sources 1..22
    EXPECT_EQ(m1.modSourceMask[1], 0u);
    EXPECT_EQ(m2.modSourceMask[0], 1u << 22); // source 23: top used bit
    EXPECT_EQ(m2.modSourceMask[1], 1u);       // source 24: bit 0 of the second word
    EXPECT_EQ(m3.modSourceMask[0], 0u);
    EXPECT_EQ(m3.modSourceMask[1], 0x7FFFFEu); // 25..46; 47 sets no bit

    // The array is indexed by source number, so it needs 48 entries for the sources 1 to 47.
    AM_ModSourceName names[48] = {};
    engine.notifyBoss(kAM_IsAudioObject, kMsg_ModSourceNames, 0, names);
    EXPECT_STREQ(names[1].name, "Envelope 0");
    EXPECT_STREQ(names[22].name, "Envelope 21");
    EXPECT_STREQ(names[23].name, "LFO 1 0");
    EXPECT_STREQ(names[24].name, "LFO 1 1");
    // With a single source the long name stands alone; modules with several sources append the
    // local index, counted from 0.
    Module single(nullptr, "LFO2: LFO 2");
    single.numModSources = 1;
    AM_ModSourceName one{};
    single.getModulationSourceName(0, &one);
    EXPECT_STREQ(one.name, "LFO 2");
    EXPECT_EQ(one.flags, 0xA0000u);
    EXPECT_EQ(one.set, 1);
    // Detaches each object that joined the host before the locals are destroyed. The host is
    // declared first and thus destroyed last.
    for (AM_Object* o :
         {static_cast<AM_Object*>(&engine), static_cast<AM_Object*>(&m1), static_cast<AM_Object*>(&m2),
          static_cast<AM_Object*>(&m3), static_cast<AM_Object*>(&none)})
        o->setBoss(nullptr);
}

TEST(AM_AudioObject, EngageMessagesNumberModulesInRegistrationOrder)
{
    AM_ObjectHost host(16);
    Container main(nullptr, "main: Main Output");
    // Only main and the engine call setBoss. The children added afterwards must become known to
    // the host through add, otherwise the module count below would be 1.
    main.setBoss(&host);
    auto* a = new Module(nullptr, "A: a", 16, 2);
    auto* voices = new Container(nullptr, "VC: voices");
    main.add(a);
    main.add(voices);
    AM_Object engine;
    engine.setBoss(&host);

    // The counts must run first. They hand out the module and circuit indices that the later
    // messages use as positions in the arrays passed to them.
    std::int32_t modules = 0, circuits = 0;
    engine.notifyBoss(kMsgToAll, kMsg_CountCircuits, 0, &circuits);
    engine.notifyBoss(kMsgToAll, kMsg_CountModules, 0, &modules);
    EXPECT_EQ(modules, 3);
    EXPECT_EQ(circuits, 2);
    EXPECT_EQ(main.getModuleIndex(), 0);
    EXPECT_EQ(a->getModuleIndex(), 1);
    EXPECT_EQ(voices->getModuleIndex(), 2);
    // Circuits are numbered separately from modules, and containers alone take part: voices is
    // module 2 but circuit 1, while a keeps -1.
    EXPECT_EQ(a->circuitIndex, -1);
    EXPECT_EQ(voices->circuitIndex, 1);

    AM_AudioObject* pointers[3] = {};
    engine.notifyBoss(kMsgToAll, kMsg_ModulePointers, 0, pointers);
    EXPECT_EQ(pointers[1], a);
    // The -7 can be no index, so an entry that was not written would be noticed. The array maps a
    // circuit index to a module index.
    std::int32_t circuitModules[2] = {-7, -7};
    engine.notifyBoss(kMsgToAll, kMsg_CircuitModules, 0, circuitModules);
    EXPECT_EQ(circuitModules[0], 0);
    EXPECT_EQ(circuitModules[1], 2);
    AM_ModuleTableEntry table[3] = {};
    a->tag = 5;
    engine.notifyBoss(kMsgToAll, kMsg_ModuleTable, 0, table);
    EXPECT_EQ(table[1].moduleIndex, 1);
    EXPECT_EQ(table[1].tag, 5);
    // A yes or no value, not a count: a has two parameters and still reports 1.
    EXPECT_EQ(table[1].hasParameters, 1);
    EXPECT_EQ(table[2].hasParameters, 0);
    EXPECT_EQ(table[2].infoValue, -1);

    int marker = 0;
    a->userPointer = &marker;
    void* out = nullptr;
    // The data argument is the address of a void pointer, which the module overwrites with its
    // userPointer.
    a->receiveMessage(nullptr, kMsg_UserPointer, 0, &out);
    EXPECT_EQ(out, &marker);
    engine.setBoss(nullptr);
    main.setBoss(nullptr);
}

TEST(AM_AudioObject, InterComMessagesBecomeCommands)
{
    // Is both the sender on the host and the carrier of the text. The message is sent with null
    // data, so the module can obtain subject and body from the sender alone.
    struct Queue : AM_Object, AM_IInterComMessage
    {
        const char* getSubject() const override { return "BakeModulation"; }
        const char* getBody() const override { return "now"; }
    };
    AM_ObjectHost host(8);
    Queue queue;
    Module m(nullptr, "MM1: ModMatrix 1");
    queue.setBoss(&host);
    m.setBoss(&host);
    queue.notifyBoss(kAM_IsAudioObject, kMsg_InterCom, 0, nullptr);
    EXPECT_EQ(m.commands, (std::vector<std::string>{"BakeModulation|now"}));
    queue.setBoss(nullptr);
    m.setBoss(nullptr);
}

TEST(AM_AudioObject, ParameterTreeIndex)
{
    // R (2) -> [ C1 (3) -> [ G (1) ], C2 (4) ]
    Module r(nullptr, "R: r", 16, 2);
    auto* c1 = new Module(nullptr, "C1: c1", 16, 3);
    auto* g = new Module(nullptr, "G: g", 16, 1);
    auto* c2 = new Module(nullptr, "C2: c2", 16, 4);
    r.add(c1);
    r.add(c2);
    c1->add(g);
    // No host numbers the modules in this test, so the indices are set by hand. They have to be
    // distinct because copyParameterInfo writes them into ownerIndex.
    c1->moduleIndex = 1;
    g->moduleIndex = 2;
    c2->moduleIndex = 3;
    EXPECT_EQ(r.getNumParameters(false), 2);
    EXPECT_EQ(r.getNumParameters(true), 10);
    EXPECT_EQ(c1->getNumParameters(true), 8); // its subtree and its later sibling

    struct Case
    {
        std::int32_t tree;
        Module* owner;
        std::int32_t local;
    };
    // Tree indices run depth first: r has 0 and 1, c1 has 2 to 4, g has 5 and c2 has 6 to 9. Index
    // 4 is thus local 2 of c1 (4 - 2), and index 6 is local 0 of c2 (6 - 2 - 3 - 1).
    for (const Case& c : {Case{0, &r, 0}, Case{1, &r, 1}, Case{2, c1, 0}, Case{4, c1, 2}, Case{5, g, 0},
                          Case{6, c2, 0}, Case{9, c2, 3}})
    {
        // Compares addresses, so the lookup has to return the owner's record itself. The copy made
        // below is where owner and local index are filled in.
        EXPECT_EQ(r.getParameterInfo(c.tree), &c.owner->table[static_cast<std::size_t>(c.local)]) << c.tree;
        AM_ParamInfo copy{};
        r.copyParameterInfo(c.tree, &copy);
        EXPECT_STREQ(copy.longName, c.owner->table[static_cast<std::size_t>(c.local)].longName);
        EXPECT_EQ(copy.ownerIndex, c.owner->moduleIndex);
        EXPECT_EQ(copy.localIndex, c.local);
        EXPECT_EQ(r.getTreeParameterPointer(c.tree), &c.owner->cells[static_cast<std::size_t>(c.local)]);
    }
    // Covers a negative index, the first one past the ten parameters, and one far beyond. The 77
    // shows that a failed copy leaves the target alone.
    for (std::int32_t outside : {-1, 10, 50})
    {
        EXPECT_EQ(r.getParameterInfo(outside), nullptr);
        EXPECT_EQ(r.getTreeParameterPointer(outside), nullptr);
        AM_ParamInfo untouched{};
        untouched.ParamID = 77;
        r.copyParameterInfo(outside, &untouched);
        EXPECT_EQ(untouched.ParamID, 77);
    }
    // A lookup started on a child continues into its later siblings.
    EXPECT_EQ(c1->getParameterInfo(4), &c2->table[0]);

    AM_FrameLogCapture log;
    // Removes the last row but leaves numParameters at 4. Index 9 still leads to local 3 of c2,
    // where the module now returns null; the log names that local index, not the tree index.
    c2->table.pop_back();
    EXPECT_EQ(r.getParameterInfo(9), nullptr);
    EXPECT_EQ(log.count("getParameterInfo ( 3 ) is NULL in C2: c2"), 1);
}

TEST(AM_AudioObject, ParameterValuesGoThroughTheEngine)
{
    AM_FrameTestEngine engine;
    Module m(&engine, "M: m", 16, 2);
    // Local parameter i corresponds to engine value 40 + i, so parameter 1 is read and written at
    // 41.
    m.setParameterOffset(40);
    engine.values[41] = 0.25f;
    EXPECT_EQ(m.getParameterValue(1), 0.25f);
    // The last argument decides whether the engine reports the change. The value is stored either
    // way, and the report carries the engine's number, not the local one.
    m.setParameterValue(1, 0.75f, false);
    EXPECT_EQ(engine.values[41], 0.75f);
    EXPECT_TRUE(engine.reported.empty());
    m.setParameterValue(0, 0.5f, true);
    EXPECT_EQ(engine.reported, (std::vector<std::int32_t>{40}));

    // getParameterFloat reads the module's own cell and not the engine's value.
    m.cells[0] = 0.5f;
    EXPECT_EQ(m.getParameterFloat(0), 0.5f);
    m.table[1].kind = kParamKind_Int;
    std::int32_t asInt = 7;
    // Stores the integer's bits in the float cell; memcpy does this without breaking the aliasing
    // rules. The Int kind set above makes the read convert them to 7.0. Index 5 has no cell, so
    // its pointer is null and the result is 0.
    std::memcpy(&m.cells[1], &asInt, 4);
    EXPECT_EQ(m.getParameterFloat(1), 7.0f);
    EXPECT_EQ(m.getParameterFloat(5), 0.0f);
}

TEST(AM_AudioObject, TotalLatencyCountsActiveMembers)
{
    AM_FrameTestEngine engine;
    Container circuit(&engine, "main: Main Output");
    circuit.latency = 5;
    auto* a = new Module(&engine, "A: a");
    auto* b = new Module(&engine, "B: b");
    a->latency = 16;
    b->latency = 32;
    circuit.add(a);
    circuit.add(b);
    // The container's own latency counts too: 5 + 16 + 32.
    EXPECT_EQ(circuit.getTotalLatency(), 53);

    // b only runs while one of its sources is in use.
    b->addFlags(kAM_GatedByModulation);
    // None of the engine's sources is in use yet, so b is inactive and its 32 drop out: 5 + 16 =
    // 21.
    b->modSourceMask[0] = 0x4;
    EXPECT_EQ(circuit.getTotalLatency(), 21);
    b->keepLatency = true;
    // The low 16 bits of 0x10010 are 0x10, so b adds 16 to the 21. Once its source is in use, the
    // regular 32 replace this value.
    b->inactiveLatency = 0x10010; // read as 16 bits
    EXPECT_EQ(circuit.getTotalLatency(), 37);
    engine.inUse[0] = 0x4;
    EXPECT_EQ(circuit.getTotalLatency(), 53);

    // A non-container does not count its children.
    Module plain(&engine, "P: p");
    plain.latency = 3;
    auto* child = new Module(&engine, "Q: q");
    child->latency = 100;
    plain.add(child);
    EXPECT_EQ(plain.getTotalLatency(), 3);
}

TEST(AM_AudioObject, ActivityFollowsFlagsSourcesAndParent)
{
    AM_FrameTestEngine engine;
    Container parent(&engine, "P: parent");
    auto* m = new Module(&engine, "M: m");
    parent.add(m);
    EXPECT_TRUE(m->isActiveSelf());

    m->addFlags(kAM_GatedByModulation);
    // The mask is compared word by word with the sources in use. Bit 1 of word 1 must be met in
    // word 1, and bits in word 0 do not help.
    m->modSourceMask[1] = 0x2;
    EXPECT_FALSE(m->isActiveSelf());
    engine.inUse[0] = 0xFFFF; // the wrong word
    EXPECT_FALSE(m->isActiveSelf());
    engine.inUse[1] = 0x2;
    EXPECT_TRUE(m->isActiveSelf());

    // The parent has no source in its mask, so gating leaves it inactive whatever the engine
    // reports.
    parent.addFlags(kAM_GatedByModulation);
    EXPECT_FALSE(m->isActiveSelf()); // an inactive parent switches the child off
    // Overrides the inactive parent. Clearing it again has to remove the flag itself, or the
    // module would stay on for good.
    m->setAlwaysActive(true);
    EXPECT_TRUE(m->isActiveSelf());
    m->setAlwaysActive(false);
    EXPECT_FALSE(m->hasFlags(kAM_AlwaysActive));

    m->addFlags(kAM_InCircuit);
    EXPECT_TRUE(m->belongsToCircuit(&parent));
    // Flag and parent are unchanged, so the disabled state alone takes the module out of the
    // circuit.
    m->enabled = 0;
    EXPECT_FALSE(m->belongsToCircuit(&parent));
}

// Module walks must skip plain tree nodes (editor objects, grouping nodes) beside or
// above a module, or a slot would call into an object that is no module.
TEST(AM_AudioObject, ModuleWalksSkipPlainTreeNodes)
{
    AM_FrameTestEngine engine;
    Container top(&engine, "T: top");
    auto* a = new Module(&engine, "A: a");
    top.add(a);
    EXPECT_EQ(a->getParentModule(), &top);
    EXPECT_EQ(top.firstChildModule(), a);
    // Calls through the tree base class, which is how a walk sees its nodes: a module answers with
    // itself and a plain node with null.
    EXPECT_EQ(static_cast<AM_Tree*>(a)->asAudioObject(), a);

    auto* plain = new AM_Tree;
    top.add(plain);
    EXPECT_EQ(plain->asAudioObject(), nullptr);
    EXPECT_EQ(a->nextModule(), nullptr); // the sibling is no module

    auto* underPlain = new Module(&engine, "U: under plain");
    plain->add(underPlain);
    // The walk does not climb past the plain node, although a module stands above it.
    EXPECT_EQ(underPlain->getParentModule(), nullptr);

    auto* b = new Module(&engine, "B: b");
    top.add(b);
    // The raw sibling link still reaches b. Only the module walks treat the plain node as a stop,
    // and b finds its parent module directly.
    EXPECT_EQ(plain->getNext(), b);
    EXPECT_EQ(b->getParentModule(), &top);
    EXPECT_EQ(b->nextModule(), nullptr);

    Container lone(&engine, "L: lone");
    auto* plainFirst = new AM_Tree;
    lone.add(plainFirst);
    EXPECT_EQ(lone.firstChildModule(), nullptr); // a plain first child hides no module
}

TEST(AM_AudioObject, SharedMemoryIsFreedByItsLastUser)
{
    AM_FrameLogCapture log;
    // A baseline taken before the first allocation, so the last check can show that nothing is
    // left over.
    const std::int32_t live = AM_MemoryRecord::liveAllocations();
    auto first = std::make_unique<Module>(nullptr, "DLY: Delay");
    auto second = std::make_unique<Module>(nullptr, "CHO: Chorus");
    auto* data = static_cast<std::uint8_t*>(first->getSharedMemory(100));
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(data[i], 0);
    // A smaller request must not shrink or replace the block; its size stays 100.
    EXPECT_EQ(first->getSharedMemory(50), data); // big enough already
    SharedMemoryRecord* record = first->getSharedMemoryRecord();
    EXPECT_EQ(record->owner, first.get());
    EXPECT_EQ(record->size, 100);

    second->useSharedMemory(record);
    EXPECT_EQ(record->users, 2);
    auto third = std::make_unique<Module>(nullptr, "REV: Reverb");
    // Gives third a record of its own. Taking over another one is then refused with a log entry,
    // and the user count of the first record stays at 2.
    third->getSharedMemory(8);
    third->useSharedMemory(record);
    EXPECT_EQ(log.count("Duplicate Shared Memory Pointer ERROR in REV: Reverb"), 1);
    EXPECT_EQ(record->users, 2);
    third.reset();

    // Growing replaces the block with a zeroed one.
    data[0] = 9;
    // The growth comes from a user that is not the owner and goes through the shared record. The
    // old data pointer must not be used after this call.
    auto* grown = static_cast<std::uint8_t*>(second->getSharedMemory(400));
    EXPECT_EQ(grown[0], 0);
    EXPECT_EQ(record->size, 400);

    // The owner goes first. The record has to survive because second still uses it, so the
    // deletion is logged under the name of the last user and not the owner's.
    first.reset();
    EXPECT_EQ(log.count("DLY: Delay deletes sharedMemoryRec"), 0);
    second.reset();
    EXPECT_EQ(log.count("CHO: Chorus deletes sharedMemoryRec of size 400"), 1);
    EXPECT_EQ(AM_MemoryRecord::liveAllocations(), live);
}

TEST(AM_AudioObject, AddCopiesTheTagAndReportsNameClashes)
{
    AM_FrameLogCapture log;
    Container main(nullptr, "main: Main Output");
    main.setTag(0, false, false);
    auto* voices = new Container(nullptr, "VC: Voices");
    main.add(voices);
    EXPECT_EQ(voices->getTag(), 0);
    voices->setTag(1, false, false);
    auto* osc = new Module(nullptr, "VCO: Oscillator");
    auto* sub = new Module(nullptr, "SUB: Sub");
    // Joined before osc enters the tree, so the later add must carry the tag down to an existing
    // child as well.
    osc->add(sub);
    voices->add(osc);
    EXPECT_EQ(osc->getTag(), 1);
    EXPECT_EQ(sub->getTag(), 1);
    EXPECT_EQ(log.count("conflicting"), 0);

    auto* twin = new Module(nullptr, "VCO: Second");
    // The clash is found by short name in the whole tree, since the other VCO sits one level
    // deeper. It is reported but does not stop the add: main then has two children.
    main.add(twin);
    EXPECT_EQ(
        log.count(
            "AM_AudioObject::add: new item \"VCO: Second\" is conflicting with module \"VCO: Oscillator"),
        1);
    EXPECT_EQ(main.getNumChildren(), 2u);
    EXPECT_EQ(AM_AudioObject::findByShortName(&main, "SUB"), sub);
    EXPECT_EQ(AM_AudioObject::findByLongName(&main, "VCO: Second"), twin);
    sub->moduleIndex = 9;
    EXPECT_EQ(AM_AudioObject::findByIndex(&main, 9), sub);
    EXPECT_EQ(AM_AudioObject::findByIndex(&main, 99), nullptr);

    // The second argument passes the tag to everything below, the third to later siblings. Hence 4
    // reaches sub and twin from main, whereas the 7 given to voices reaches its sibling twin but
    // not its child osc.
    main.setTag(4, true, false);
    EXPECT_EQ(sub->getTag(), 4);
    EXPECT_EQ(twin->getTag(), 4);
    voices->setTag(7, false, true);
    EXPECT_EQ(twin->getTag(), 7);
    EXPECT_EQ(osc->getTag(), 4);

    main.setAutomationBase(1000);
    EXPECT_EQ(voices->getAutomationBase(), 1000);
    EXPECT_EQ(osc->getAutomationBase(), 1000);
    EXPECT_EQ(twin->getAutomationBase(), 0); // siblings are not visited
}

TEST(AM_AudioObject, EventChainsLinkMembersInTreeOrder)
{
    std::vector<std::string> journal;
    ChainModule main("main", journal);
    auto* hold = new ChainModule("Hold", journal);
    auto* voices = new ChainModule("VC", journal);
    auto* osc = new ChainModule("VCO", journal);
    auto* env = new ChainModule("ENV1", journal);
    auto* fx = new ChainModule("FX", journal);
    main.add(hold);
    main.add(voices);
    voices->add(osc);
    voices->add(env);
    main.add(fx);
    // The two chains have different members that overlap in voices: main, VC, VCO and FX take MIDI
    // events, while Hold, VC and ENV1 take gates. Members must be flagged before the chains are
    // linked.
    for (AM_AudioObject* m : {static_cast<AM_AudioObject*>(&main), static_cast<AM_AudioObject*>(voices),
                              static_cast<AM_AudioObject*>(osc), static_cast<AM_AudioObject*>(fx)})
        m->addFlags(kAM_MidiChainMember);
    for (AM_AudioObject* m : {static_cast<AM_AudioObject*>(voices), static_cast<AM_AudioObject*>(env),
                              static_cast<AM_AudioObject*>(hold)})
        m->addFlags(kAM_GateChainMember);

    ChainRecorder anchor;
    // Linking returns the last member, so that further links could be attached there. The casts
    // are needed because a module's two chain bases lie at different addresses, and the comparison
    // must use the same base.
    EXPECT_EQ(main.linkMidiChain(&anchor), static_cast<AM_MidiEventChain*>(fx));
    EXPECT_EQ(main.linkGateChain(&anchor), static_cast<AM_GateEventChain*>(env));

    AM_MidiEvent on, cc, off;
    on.setFields(AMET_Note, 0, 60, 100, 0);
    cc.setFields(AMET_Controller, 0, 74, 0.5f, 20);
    off.setFields(AMET_Note, 0, 60, 0, 48);
    for (AM_MidiEvent* e : {&on, &cc, &off})
    {
        // Passed by reference to the members, which could change it; the copy keeps the event's
        // own timestamp as it was.
        std::uint32_t t = e->timestamp;
        EXPECT_FALSE(anchor.processEvent(*e, t));
    }
    // An event passes through the whole chain before the next one starts. In the entries, 0 is the
    // note type and 3 the controller type, followed by the time.
    EXPECT_EQ(journal, (std::vector<std::string>{"main:0@0", "VC:0@0", "VCO:0@0", "FX:0@0", "main:3@20",
                                                 "VC:3@20", "VCO:3@20", "FX:3@20", "main:0@48", "VC:0@48",
                                                 "VCO:0@48", "FX:0@48"}));
    journal.clear();
    AM_GateRecord gate{2, kGate_Started, 1.0f, 60, 0, -1, 60.0f, 0};
    anchor.processGate(gate, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"Hold:gate1v2", "VC:gate1v2", "ENV1:gate1v2"}));
}

TEST(AM_AudioObject, DefaultKernelRunsTheEntrysModule)
{
    Module m(nullptr, "M: m");
    CircuitModule entry{};
    entry.module = &m;
    // The kernel is a plain function without an object, so the module to run can only come from
    // the entry's module field.
    AM_ProcessKernel kernel = m.getProcessFunction(nullptr);
    std::int32_t start = 1, length = 3;
    kernel(&start, &length, &entry, nullptr);
    EXPECT_EQ(m.processed, (std::vector<std::int32_t>{103}));
    EXPECT_EQ(m.lastEntry, &entry);
}

TEST(AM_AudioObject, ModulationListsAreKeptPerKey)
{
    Container circuit(nullptr, "C: c");
    auto* m = new Module(nullptr, "M: m");
    circuit.add(m);
    int l1 = 0, l2 = 0;
    EXPECT_EQ(m->setModulationList(&l1, 5), nullptr);
    // With the first list for a key there is no previous one, so the new list is itself the
    // current one. A second list under the same key becomes the latest, while the earlier one
    // remains current. A new key starts over, which is why 6 returns null.
    EXPECT_EQ(m->getModulationList(), &l1);
    EXPECT_EQ(m->setModulationList(&l2, 5), &l1); // same key: the previous list comes back
    EXPECT_EQ(m->getModulationList(), &l1);
    EXPECT_EQ(m->getLatestModulationList(), &l2);
    EXPECT_EQ(m->setModulationList(&l1, 6), nullptr);
    EXPECT_EQ(m->getModulationList(), &l1);

    m->addFlags(kAM_InCircuit); // the circuit keeps the lists of its members
    m->setModulationList(&l2, 9);
    EXPECT_EQ(circuit.getModulationList(), &l2);
    EXPECT_EQ(m->getModulationList(), &l1);
}

TEST(AM_AudioObject, SmoothingCounts)
{
    Module m(nullptr, "M: m");
    auto* child = new Module(nullptr, "K: k");
    m.add(child);
    EXPECT_FALSE(m.isSmoothing());
    child->setSmoothing(true);
    EXPECT_TRUE(m.isSmoothing()); // a non-container also answers for its children
    Container c(nullptr, "C: c");
    auto* member = new Module(nullptr, "N: n");
    c.add(member);
    member->setSmoothing(true);
    EXPECT_FALSE(c.isSmoothing());
    // Smoothing is counted and not just switched: two starts and one stop leave one still running.
    c.setSmoothing(true);
    c.setSmoothing(true);
    c.setSmoothing(false);
    EXPECT_TRUE(c.isSmoothing());
}

TEST(AM_AudioObject, RandomDrawsAreTheSharedMultiplyWithCarry)
{
    // A negative second seed covers the signed case: the state words are signed, so the shift by
    // 16 carries the sign along, and an unsigned shift would give other numbers.
    std::int32_t state[2] = {12345, -678};
    std::int64_t z = 12345, w = -678;
    for (int i = 0; i < 1000; ++i)
    {
        // Worked out in 64 bits because 36969 * 0xFFFF does not fit a signed 32-bit integer. The
        // casts then wrap the result to 32 bits and restore the sign for the next round.
        z = static_cast<std::int32_t>(static_cast<std::uint32_t>(36969 * (z & 0xFFFF) + (z >> 16)));
        w = static_cast<std::int32_t>(static_cast<std::uint32_t>(18000 * (w & 0xFFFF) + (w >> 16)));
        const std::uint32_t x = (static_cast<std::uint32_t>(z) << 16) + static_cast<std::uint32_t>(w);
        // 23 bits fit a float exactly, so the comparison can be exact. The largest result is
        // 8388607 / 8388608, just below 1.
        const float expected = static_cast<float>(x & 0x7FFFFF) / 8388608.0f;
        const float r = AM_AudioObject::drawRandom(state);
        ASSERT_EQ(r, expected) << i;
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(AM_AudioObject, RandomizeWithAmountZero)
{
    AM_FrameTestEngine engine;
    Module m(&engine, "M: m", 16, 4);
    m.moduleIndex = 3;
    AM_ParamInfo f, i, locked, hidden;
    AM_ParamInfo::init(f, "f", "float", kParamKind_Float, 0, 10, 5, kUnit_Generic);
    AM_ParamInfo::init(i, "i", "int", kParamKind_Int, 0, 8, 2, kUnit_Generic);
    AM_ParamInfo::init(locked, "l", "locked", kParamKind_Float, 0, 1, 0, kUnit_Generic);
    locked.flags = kParam_Locked;
    AM_ParamInfo::init(hidden, "h", "hidden", kParamKind_Int, 0, 1, 0, kUnit_Generic);
    hidden.flags = kParam_Internal;
    // Module 3 here must match moduleIndex above, since that is how the engine's parameters are
    // tied to this module.
    const std::int32_t idF = engine.addParameter(3, 0, f, 7.5f);
    const std::int32_t idI = engine.addParameter(3, 1, i, 6.0f);
    engine.addParameter(3, 2, locked, 0.3f);
    engine.addParameter(3, 3, hidden, 1.0f);

    for (int round = 0; round < 20; ++round)
    {
        // Works on a copy of the engine's state, so the draws can be predicted without consuming
        // them. The order matters: each eligible parameter takes one draw, the float first, even
        // though its value does not change at amount 0.
        std::int32_t copy[2] = {engine.randomState[0], engine.randomState[1]};
        AM_AudioObject::drawRandom(copy);                          // the float's draw
        const float g = 150.0f * AM_AudioObject::drawRandom(copy); // the int's draw
        const float before = engine.values[idI];
        engine.reported.clear();
        m.randomize(0.0f);
        EXPECT_FLOAT_EQ(engine.values[idF], 7.5f);
        // A draw above two thirds makes g exceed 100, and the integer goes to its default 2;
        // otherwise it keeps 6. Both parameters are reported even when their value stays the same.
        EXPECT_EQ(engine.values[idI], g > 100.0f ? 2.0f : before) << "g " << g;
        EXPECT_EQ(engine.reported, (std::vector<std::int32_t>{idF, idI}));
        // Undoes a possible jump to the default, so each round starts from 6.
        engine.values[idI] = 6.0f;
    }

    // Full amount keeps every value inside its range.
    for (int round = 0; round < 50; ++round)
    {
        m.randomize(100.0f);
        EXPECT_GE(engine.values[idF], 0.0f);
        EXPECT_LE(engine.values[idF], 10.0f);
        EXPECT_EQ(engine.values[idI], std::floor(engine.values[idI]));
        EXPECT_LE(engine.values[idI], 8.0f);
    }
    // The locked and the internal parameter must have kept their values through all the rounds of
    // both loops.
    EXPECT_EQ(engine.values[2], 0.3f);
    EXPECT_EQ(engine.values[3], 1.0f);
}

TEST(AM_AudioObject, DiagnosticsOfTimingAndWatchedValues)
{
    AM_FrameLogCapture log;
    {
        Module timed(nullptr, "VCF: Filter");
        // The destructor writes the summary, which is why the modules live in an inner scope. Ten
        // sub-blocks of 16 samples are 160 samples; 320000 ns over these is 2000 ns each, or 2000
        // microseconds per 1000 samples.
        timed.timedSubBlocks = 10;          // 160 samples
        timed.timedNanoseconds = 320000;    // 2000 ns per sample
        Module idle(nullptr, "IDLE: idle"); // never timed: no summary
    }
    EXPECT_EQ(log.count("VCF: Filter took 2000 microseconds for 1000 samples"), 1);
    EXPECT_EQ(log.count("IDLE: idle took"), 0);

    Module m(nullptr, "M: m");
    float watched = 0.0f;
    // Into the log, not onto the host's console.
    testing::internal::CaptureStdout();
    // No value is being watched yet, which is logged as NULL. With a watched value of 0 the next
    // call logs nothing, and once it is 0.5 both value and place appear.
    m.printTest("a");
    m.setTestValue(&watched);
    m.printTest("b");
    watched = 0.5f;
    m.printTest("c");
    // Reading the captured text also ends the capture, so this must happen once and before the
    // test returns.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log.count("#TEST# NULL @ a - (M: m)"), 1);
    EXPECT_EQ(log.count("@ b - (M: m)"), 0);
    EXPECT_EQ(log.count("#TEST# 0.5"), 1);
    EXPECT_EQ(log.count("@ c - (M: m)"), 1);
}
