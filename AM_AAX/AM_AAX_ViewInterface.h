#pragma once

#include <cstdint>
#include <vector>

#include "AM_AAX/AM_AAX_Parameters.h"
#include "AM_View/AM_View_Interface.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

class AM_AAX_EffectGUI;
struct AM_EditorMessage;
struct AM_ProcessDescription;

// The editor's side of an AAX instance. The tables are copies read through the effect's
// custom-data blocks when the view manager attaches. Editor changes take the base's road
// through the engine's editor door (AM_View_Interface), drained on this thread right after
// the edit: the host is told a host-visible parameter's change as touch, set and release,
// and the value reaches the engine when the host, which owns it and records automation,
// hands it back; all others go into the engine at once. Each editor tick the controls follow
// what the engine changed itself, by the door's rule. An engine in another process cannot
// share the door: its editor reads the values through the host and the data blocks, and
// tells each change to the host (or into a data block) directly, by the same teller.
//
// The host's user-interface thread, except the engine's forwarded changes.
class AM_AAX_ViewInterface : public AM_View_Interface, public AM_AAX_ViewClient
{
public:
    AM_AAX_ViewInterface(AAX_CEffectParameters* effectParameters, AM_AAX_EffectGUI* gui,
                         std::uint32_t parentWindow);
    ~AM_AAX_ViewInterface() override;

    const AM_ParamInfo* getParamInfo(std::int32_t position, bool automatable) override;
    std::int32_t getNumParams(bool automatable) override;
    AM_AudioMan* getAudioMan() override { return engine; }
    void attachViewMan(AM_ViewMan* viewMan) override;
    // With the engine elsewhere: through the host (host-visible) or the effect's data block.
    float fetchParameterValue(std::int32_t position, bool automatable) override;
    void* getParameterValueComplex(std::int32_t position, bool automatable) override;
    bool handleHostParameterAction(std::int32_t position, std::int32_t action) override;
    void requestResize(float width, float height) override;
    void nativePresetChanged() override { presentPresetChanged(); }
    void unexpectedCall2() override { release(); }
    // The engine's display texts, its state and a state to load all travel through the
    // effect's data blocks, so they serve an engine in another process alike.
    ValueString& getCustomParameterDisplay(ValueString& out, std::int32_t position, float value,
                                           std::int32_t mode) override;
    ValueString& getCustomParameterDisplayEx(ValueString& out, std::int32_t position, float value,
                                             std::int32_t mode, std::int32_t extra) override;
    std::vector<char>& getStateInfo(std::vector<char>& out, const char* moduleLongName) override;
    // Loads the state through the effect, which tells the host every published value, then
    // shows every value on the controls.
    void setStateInfo(const char* bytes, std::int32_t length, const char* moduleLongName,
                      std::int32_t flags) override;

    // AM_AAX_ViewClient: the engine's changes as the effect forwards them. With the engine in
    // this process the editor tick follows them (the door's one road back to the display),
    // so only an editor without the door shows them here.
    void extern_setParameter(std::int32_t index, float value, std::int32_t flags, bool notifyHost) override;
    // The "Presets" list takes over the program name the engine holds, from its next tick on
    // (the engine may raise this on any thread).
    void presentPresetChanged() override;
    using AM_View_Interface::extern_setParameter;

    bool getPluginInfo(AM_ProcessDescription& out);
    // The engine's maker and product, which the editor's preset library and saver need,
    // read through the effect like the tables.
    void getProcessDescription(AM_ProcessDescription& out) override;
    std::int32_t getAutomatableCount() const { return automatableCount; }
    const std::vector<std::int32_t>& getAutomatableMap() const { return map; }

    // The parameter's host identifier: the record's published index.
    static std::int32_t publishedIndex(const AM_ParamInfo& record) { return record.hostIndex; }
    static bool hostVisible(const AM_ParamInfo& record)
    {
        return (record.flags & kParam_Automatable) != 0 && record.kindLow() != kParamKind_Complex;
    }

protected:
    // The door's road for AAX, and the one teller: the host (or, for a parameter it does not
    // see, the effect) hears of an editor change; with the engine in this process the change
    // is in it already.
    AM_EditorDoor* editorDoor() override;
    void tellHost(const AM_EditorMessage& message) noexcept override;
    bool tellsWithoutDoor() const override { return effectParameters != nullptr; }
    // The effect pads a shorter block to the parameter's capacity.
    void blockWithoutDoor(const AM_ParamInfo& record, const void* block) override;

private:
    bool readBlock(std::uint32_t block, std::vector<std::uint8_t>& out);
    // The effect answers a display request in place; false without the record or an answer.
    bool askDisplay(std::uint32_t block, std::int32_t position, void* request, std::uint32_t size);
    void release();

    AAX_CEffectParameters* effectParameters;
    AM_AAX_EffectGUI* gui;
    std::uint32_t parentWindow;
    std::vector<AM_ParamInfo> records;
    std::vector<std::int32_t> map;
    std::vector<std::uint8_t> complexBuffer; // the last complex value; grows to the largest asked
    AM_AudioMan* engine = nullptr;
    bool registered = false;
};
