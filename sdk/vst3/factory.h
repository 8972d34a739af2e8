#pragma once
// The module's class factory and the life cycle every created object shares.
//
// A host asks GetPluginFactory (entry.h) for one IPluginFactory, reads the factory and class
// information records, and creates objects by class id. The records are fixed-size C
// structures the plug-in fills in place; texts are zero-terminated inside their arrays.

#include "sdk/vst3/funknown.h"

namespace Steinberg
{

// Base of components and controllers: the host calls initialize once with its context
// object (which answers IHostApplication and more) and terminate before the last release.
class IPluginBase : public FUnknown
{
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

    SARVO_VST3_INTERFACE_ID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

struct PFactoryInfo
{
    enum FactoryFlags
    {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,
        // The factory answers IPluginFactory3 with UTF-16 class information.
        kUnicode = 1 << 4
    };
    enum
    {
        kURLSize = 256,
        kEmailSize = 128,
        kNameSize = 64
    };

    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};

struct PClassInfo
{
    enum ClassCardinality
    {
        kManyInstances = 0x7FFFFFFF
    };
    enum
    {
        kCategorySize = 32,
        kNameSize = 64
    };

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};

struct PClassInfo2
{
    enum
    {
        kVendorSize = 64,
        kVersionSize = 64,
        kSubCategoriesSize = 128
    };

    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char8 name[PClassInfo::kNameSize];
    uint32 classFlags;
    // Categories separated by '|', e.g. "Instrument|Synth".
    char8 subCategories[kSubCategoriesSize];
    // Empty means: the factory's vendor.
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};

struct PClassInfoW
{
    enum
    {
        kVendorSize = 64,
        kVersionSize = 64,
        kSubCategoriesSize = 128
    };

    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char16 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char16 vendor[kVendorSize];
    char16 version[kVersionSize];
    char16 sdkVersion[kVersionSize];
};

class IPluginFactory : public FUnknown
{
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // Creates an instance of class cid and returns its interface _iid (counted) in *obj.
    virtual tresult createInstance(FIDString cid, FIDString _iid, void** obj) = 0;

    SARVO_VST3_INTERFACE_ID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

class IPluginFactory2 : public IPluginFactory
{
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;

    SARVO_VST3_INTERFACE_ID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

class IPluginFactory3 : public IPluginFactory2
{
public:
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    // The host's context before any instance exists; on Linux it answers IRunLoop (runloop.h).
    virtual tresult setHostContext(FUnknown* context) = 0;

    SARVO_VST3_INTERFACE_ID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

} // namespace Steinberg
