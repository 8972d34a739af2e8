// The built bundle as a host loads it: entry symbols, factory, class information and the
// single-component object it creates.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Vst3TestHost.h"
#include "sdk/vst3/gainreduction.h"
#include "sdk/vst3/vst3.h"

namespace
{
using namespace Steinberg;

// Owns the dlopen handle for one scope. The functions and objects taken from the library have
// their code there, so the tests declare this first, and all of them must be let go before the
// scope ends.
struct LoadedModule
{
    // RTLD_NOW resolves the library's symbols at once, so a missing one fails the load here and
    // not in the middle of a call. RTLD_LOCAL keeps its symbols out of the global lookup, which is
    // why the tests go through dlsym with this handle.
    LoadedModule() { handle = dlopen(SARVO_VST3_MODULE, RTLD_NOW | RTLD_LOCAL); }
    ~LoadedModule()
    {
        if (handle) dlclose(handle);
    }
    template <class Fn>
    Fn symbol(const char* name) const
    {
        // An absent symbol gives a null pointer; the callers assert on the result before they use
        // it.
        return reinterpret_cast<Fn>(dlsym(handle, name));
    }
    void* handle = nullptr;
};

TEST(Vst3Module, HostLoadsTheBundleAndCreatesTheOneInstrumentClass)
{
    LoadedModule module;
    ASSERT_NE(module.handle, nullptr) << dlerror();
    auto entry = module.symbol<ModuleEntryFunc>("ModuleEntry");
    auto exitFn = module.symbol<ModuleExitFunc>("ModuleExit");
    auto getFactory = module.symbol<GetFactoryProc>("GetPluginFactory");
    ASSERT_TRUE(entry && exitFn && getFactory);
    // The render step a VST2 shell calls, and the exported process entry.
    EXPECT_NE(dlsym(module.handle, "_ZN11AM_VST_base21processReplacing23941EPPfS1_i"), nullptr);
    // These are mangled C++ names, which encode class, method and parameter types. Changing any of
    // those alters the exported symbol, and this lookup then finds nothing.
    EXPECT_NE(dlsym(module.handle, "_ZN17AM_VST3_Processor11VST3ProcessEPS_RN9Steinberg3Vst11ProcessDataE"),
              nullptr);
    // ModuleEntry takes the library handle on Linux and has to succeed before the factory is asked
    // for; ModuleExit pairs with it at the end.
    ASSERT_TRUE(entry(module.handle));

    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    // The second call answers the same factory with one more reference.
    EXPECT_EQ(getFactory(), factory);
    // release returns the references left. This gives back the second getFactory call's reference,
    // so the first one remains until the end of the test, where the count reaches 0.
    EXPECT_EQ(factory->release(), 1u);

    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "ostra");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(std::strncmp(info.email, "mailto:", 7), 0);
    EXPECT_EQ(factory->countClasses(), 1);

    void* f2 = nullptr;
    // queryInterface adds a reference of its own, returned as soon as c is filled; c is the test's
    // own copy and stays usable after that.
    ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid, &f2), kResultOk);
    PClassInfo2 c{};
    ASSERT_EQ(static_cast<IPluginFactory2*>(f2)->getClassInfo2(0, &c), kResultOk);
    static_cast<IPluginFactory2*>(f2)->release();
    // Hosts find the class by these sixteen bytes and keep them in saved sessions, so a changed
    // identifier would leave old sessions without their instrument.
    const unsigned char expectedId[16] = {0x69, 0x5B, 0x9D, 0xD3, 0xAF, 0xD6, 0xFA, 0x42,
                                          0x12, 0x34, 0x56, 0x78, 'v',  'K',  's',  'm'};
    EXPECT_EQ(std::memcmp(c.cid, expectedId, 16), 0);
    EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
    EXPECT_STREQ(c.category, "Audio Module Class");
    EXPECT_STREQ(c.name, "Sarvo Pro");
    EXPECT_EQ(c.classFlags, 2u);
    EXPECT_STREQ(c.subCategories, "Instrument|ostra");
    EXPECT_STREQ(c.vendor, "");
    EXPECT_STREQ(c.version, "0.9.0");
    EXPECT_STREQ(c.sdkVersion, "VST 3.7.8");
    PClassInfo plain{};
    EXPECT_EQ(factory->getClassInfo(1, &plain), kInvalidArgument);

    // A single-component plug-in: the component and the controller are one object.
    void* component = nullptr;
    ASSERT_EQ(factory->createInstance(c.cid, Vst::IComponent::iid, &component), kResultOk);
    auto* comp = static_cast<Vst::IComponent*>(component);
    void* controller = nullptr;
    // The object now has two references, and the query back to IComponent below adds a third. The
    // three releases further down must bring it to exactly 0.
    ASSERT_EQ(comp->queryInterface(Vst::IEditController::iid, &controller), kResultOk);
    TUID controllerClass{};
    // kResultFalse says there is no separate controller class, so a host queries the component
    // itself for IEditController.
    EXPECT_EQ(comp->getControllerClassId(controllerClass), kResultFalse);
    void* again = nullptr;
    ASSERT_EQ(static_cast<Vst::IEditController*>(controller)->queryInterface(Vst::IComponent::iid, &again),
              kResultOk);
    EXPECT_EQ(again, component);
    // Without an engine the gain-reduction meter is not initialised yet.
    void* meter = nullptr;
    // initialize has not been called on this object. The interface is known but not ready, which
    // the answer keeps apart from kNoInterface.
    EXPECT_EQ(comp->queryInterface(Presonus::IGainReductionInfo::iid, &meter), kNotInitialized);
    static_cast<Vst::IComponent*>(again)->release();
    static_cast<Vst::IEditController*>(controller)->release();
    EXPECT_EQ(comp->release(), 0u);

    TUID other{};
    void* none = nullptr;
    EXPECT_EQ(factory->createInstance(other, Vst::IComponent::iid, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);

    EXPECT_EQ(factory->release(), 0u);
    EXPECT_TRUE(exitFn());
}

TEST(Vst3Module, OwnInterfaceDeclarationsKeepTheirIdentifiersAndSlots)
{
    // Not in the recorded table: checked here, the way hosts address them.
    const unsigned char gain[16] = {0x8E, 0x3C, 0x29, 0x2C, 0x95, 0x92, 0x4F, 0x9D,
                                    0xB2, 0x59, 0x0B, 0x1E, 0x10, 0x0E, 0x41, 0x98};
    EXPECT_EQ(std::memcmp(Presonus::IGainReductionInfo::iid, gain, 16), 0);
    const unsigned char nksHost[16] = {0x66, 0xCE, 0x02, 0x22, 0xEF, 0x12, 0x48, 0x67,
                                       0xA2, 0x9B, 0x88, 0xE1, 0xF6, 0x56, 0x5E, 0x61};
    EXPECT_EQ(std::memcmp(nks::INKSHost::iid, nksHost, 16), 0);
    EXPECT_FALSE(iidEqual(nks::INKS1Plugin::iid, nks::INKSMetadataPlugin::iid));

    // Lives on the stack, so its reference counts are constants and release frees nothing.
    struct Meter : Presonus::IGainReductionInfo
    {
        tresult queryInterface(const TUID, void**) override { return kNoInterface; }
        uint32 addRef() override { return 1; }
        uint32 release() override { return 1; }
        double getGainReductionValueInDb() override { return -3.5; }
    } meter;
    // The object's first word points to its virtual table. queryInterface, addRef and release fill
    // slots 0 to 2, so the interface's first own method sits in slot 3; a method declared ahead of
    // it would shift it and break hosts that call by position.
    void** table = *reinterpret_cast<void***>(static_cast<Presonus::IGainReductionInfo*>(&meter));
    double (*slot3)(void*) = nullptr;
    // Copying the bytes turns the table's data pointer into a function pointer without a direct
    // cast between the two kinds.
    std::memcpy(&slot3, &table[3], sizeof slot3);
    EXPECT_EQ(slot3(static_cast<Presonus::IGainReductionInfo*>(&meter)), -3.5);
}

} // namespace

// Hosts unload a plug-in and load it again in one process (a rescan, one session closed and
// the next opened). The bundle stays mapped, so the second load meets all the first one
// left for the process: each load's instrument must start, play a note and stop as the
// first one did.
TEST(Vst3Module, UnloadedAndLoadedAgainItStartsAndPlaysAsBefore)
{
    for (int load = 1; load <= 2; ++load)
    {
        SCOPED_TRACE("load " + std::to_string(load));
        // Declared inside the loop, so dlclose runs at the end of each pass and the next pass
        // calls dlopen afresh.
        LoadedModule module;
        ASSERT_NE(module.handle, nullptr) << dlerror();
        auto entry = module.symbol<ModuleEntryFunc>("ModuleEntry");
        auto exitFn = module.symbol<ModuleExitFunc>("ModuleExit");
        auto getFactory = module.symbol<GetFactoryProc>("GetPluginFactory");
        ASSERT_TRUE(entry && exitFn && getFactory);
        ASSERT_TRUE(entry(module.handle));
        IPluginFactory* factory = getFactory();
        ASSERT_NE(factory, nullptr);
        PClassInfo info{};
        ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
        void* object = nullptr;
        ASSERT_EQ(factory->createInstance(info.cid, Vst::IComponent::iid, &object), kResultOk);
        auto* component = static_cast<Vst::IComponent*>(object);
        vst3test::HostApplication host;
        ASSERT_EQ(component->initialize(&host), kResultOk);
        void* audio = nullptr;
        ASSERT_EQ(component->queryInterface(Vst::IAudioProcessor::iid, &audio), kResultOk);
        auto* processor = static_cast<Vst::IAudioProcessor*>(audio);
        // Blocks of at most 256 frames of 32-bit samples at 48 kHz. The setup has to be given
        // while the component is inactive, hence before setActive.
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(true), kResultOk);
        processor->setProcessing(true);

        vst3test::EventList notes;
        notes.noteOn(0, 60, 0.8f);
        vst3test::AudioBlock block(256);
        float peak = 0.0f;
        // 40 blocks of 256 frames are 10240 frames, about 213 ms at 48 kHz, which leaves the note
        // time to rise above the threshold.
        for (int b = 0; b < 40; ++b)
        {
            // The event list is handed over once; leaving it in place would start the note again
            // in each block.
            block.data.inputEvents = b == 0 ? &notes : nullptr;
            ASSERT_EQ(processor->process(block.data), kResultOk);
            for (float s : block.samples[0])
                peak = std::max(peak, std::abs(s));
        }
        EXPECT_GT(peak, 0.01f);

        // Shutdown mirrors the start: processing off, inactive, terminate, then the references.
        // The processor reference goes first so that the component's release is the last and
        // returns 0.
        processor->setProcessing(false);
        EXPECT_EQ(component->setActive(false), kResultOk);
        EXPECT_EQ(component->terminate(), kResultOk);
        processor->release();
        EXPECT_EQ(component->release(), 0u);
        EXPECT_EQ(factory->release(), 0u);
        EXPECT_TRUE(exitFn());
    }
}

// Every parameter's texts and conversions of NaN, both infinities and values past 0..1 (or
// past the plain range), asked of the loaded bundle's controller: NaN has no text, a value
// past an end shows that end, the conversions stay within the range, and "nan" and "inf"
// read as no value of it.
TEST(Vst3Module, ValueTextsAndConversionsOfNaNInfinitiesAndValuesPastTheRange)
{
    LoadedModule module;
    ASSERT_NE(module.handle, nullptr) << dlerror();
    auto entry = module.symbol<ModuleEntryFunc>("ModuleEntry");
    auto exitFn = module.symbol<ModuleExitFunc>("ModuleExit");
    auto getFactory = module.symbol<GetFactoryProc>("GetPluginFactory");
    ASSERT_TRUE(entry && exitFn && getFactory);
    ASSERT_TRUE(entry(module.handle));
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    PClassInfo classInfo{};
    ASSERT_EQ(factory->getClassInfo(0, &classInfo), kResultOk);
    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(classInfo.cid, Vst::IComponent::iid, &object), kResultOk);
    auto* component = static_cast<Vst::IComponent*>(object);
    vst3test::HostApplication host;
    ASSERT_EQ(component->initialize(&host), kResultOk);
    void* edit = nullptr;
    ASSERT_EQ(component->queryInterface(Vst::IEditController::iid, &edit), kResultOk);
    auto* controller = static_cast<Vst::IEditController*>(edit);

    const auto text = [](const Vst::TChar* s) { return AM_VST3_Text::toUtf8(s, 128); };
    const double nan = std::nan("");
    // Counts the questions asked, so the test cannot pass with empty loops. Each parameter adds 1
    // + 6 x 3 + 5 = 24, so passing 1000 takes at least 42 parameters.
    int asked = 0;
    const int32 count = controller->getParameterCount();
    ASSERT_GT(count, 0);
    for (int32 k = 0; k < count; ++k)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(k, info), kResultOk);
        const std::string name = text(info.title);
        Vst::String128 shown{};
        ++asked;
        EXPECT_NE(controller->getParamStringByValue(info.id, nan, shown), kResultOk) << name;
        const struct
        {
            double past, end;
        } ends[] = {{INFINITY, 1.0}, {-INFINITY, 0.0}, {-0.5, 0.0},
                    {1.5, 1.0},      {-1.0e300, 0.0},  {1.0e300, 1.0}};
        for (const auto& e : ends)
        {
            asked += 3;
            Vst::String128 atEnd{};
            ASSERT_EQ(controller->getParamStringByValue(info.id, e.past, shown), kResultOk)
                << name << " " << e.past;
            ASSERT_EQ(controller->getParamStringByValue(info.id, e.end, atEnd), kResultOk) << name;
            EXPECT_EQ(text(shown), text(atEnd)) << name << " " << e.past;
            EXPECT_EQ(controller->normalizedParamToPlain(info.id, e.past),
                      controller->normalizedParamToPlain(info.id, e.end))
                << name << " " << e.past;
            // Here the same number is a plain value, and 1.5 may lie well inside a parameter's
            // plain range, so only the 0..1 limits of the result are checked. A NaN result would
            // fail both comparisons.
            const double n = controller->plainParamToNormalized(info.id, e.past);
            EXPECT_TRUE(n >= 0.0 && n <= 1.0) << name << " " << e.past << " gives " << n;
        }
        EXPECT_EQ(controller->normalizedParamToPlain(info.id, nan),
                  controller->normalizedParamToPlain(info.id, 0.0))
            << name;
        EXPECT_EQ(controller->plainParamToNormalized(info.id, nan), 0.0) << name;
        for (const char* typed : {"nan", "inf", "-inf", "NaN", "infinity"})
        {
            ++asked;
            auto wide = AM_VST3_Text::toUtf16(typed);
            Vst::ParamValue v = 0.25;
            // Refusing the text is as good as accepting it with a value in range; v is looked at
            // only after kResultOk.
            if (controller->getParamValueByString(info.id, wide.data(), v) == kResultOk)
            {
                EXPECT_TRUE(v >= 0.0 && v <= 1.0) << name << " reads '" << typed << "' as " << v;
            }
        }
    }
    EXPECT_GT(asked, 1000);
    controller->release();
    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_TRUE(exitFn());
}
