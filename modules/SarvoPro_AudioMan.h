#pragma once

// SarvoPro_AudioMan: the product engine, one per plug-in instance.
//
// Every format adapter allocates it with the product's plug-in identifier, calls engage
// and later deletes it. The product fixes the main circuit's channel count, counts the
// instance under its identifier, copies the bus layout from the product table, names
// the plug-in with its version and builds its module tree in createModules (main thread,
// rendering held off). Everything else (slicing, events, parameters, state) is the
// framework's.
//
// Module tree, in the order the modules are added:
//   main:  RPNs, MPE, Hold, MIDI, VCC, MM1..MM8, PMod1..PMod16, ViMod1..ViMod38,
//          Chrs, Dly, Rev, LayMem
//   VCC:   ModX, VKnob, ENV1, ENV2, LFO1, LFO2, VCO, NSE, VCF, VCA
// The modulators run after one another in the order created; the effects run on the
// main circuit's stereo pair.

#include <cstdint>
#include <string>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"

class AM_ParameterProcessor;
struct AM_Name32;

class SarvoPro_AudioMan : public AM_AudioMan
{
public:
    static constexpr std::int32_t kMainChannels = 10;
    static constexpr std::uint32_t kVersionCode = 0x900;
    static constexpr std::int32_t kDetuneFixRevision = 22948;
    static constexpr std::uint32_t kMsg_PresetRead = 90;

    explicit SarvoPro_AudioMan(std::uint32_t pluginId);
    ~SarvoPro_AudioMan() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    void createModules() override;
    virtual void createModMatrixModules();

    // The text the initial preset loads: an author meta block when an author is given,
    // then the default preset text.
    static std::string initPresetText(const char* author);

    // The trigger-mode lists of ENV1 (the amplifier envelope) and ENV2, built once.
    static const AM_Name32* envelopeTriggerList(bool ampEnvelope, std::int32_t& count);

    std::int32_t receiverParameterIds[6] = {-1, -1, -1, -1, -1, -1};

private:
    AM_ParameterProcessor* lastModulator = nullptr;
};

// The built-in default preset and its length (computed once at library load).
extern const char* const defaultPresetText;
extern const std::int32_t defaultPresetLength;
// "0.9.0" once a product engine was constructed.
extern char versionText[64];
// The product's display name.
extern const char* const kProductName;
