#pragma once

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ObjectHost.h"

// The editor's own framework engine: a plain AM_AudioMan with two scratch channels, no
// product, no plug-in id and no host callback, made by every view manager.
//
// It lives under the view host, registered with the audio-object bit only, so messages
// the editor addresses to "AudioMan" (mask 1) never reach it. The editor broadcasts many
// of its own messages to all objects, and several of their numbers are engine commands
// (198 sets the init state from its data, 8 reads its sender as a queued text message,
// 90 converts parameters); an editor-side message must never run one of them here. So:
//   - its receiveMessage answers only the object protocol (0, 1, 34) and the reply that
//     counts module-table entries, from its own modules while it engages (25);
//     everything else is dropped;
//   - its own modules (the parameter manager, the main circuit) are kept on a private
//     host, and its engage broadcasts go there, so neither its set-up messages reach the
//     editor's objects nor the editor's broadcasts reach its modules.
// Its 50 ms timer only does the framework's bookkeeping: without a host callback, idle
// callback or modules beyond the core, a tick reads the latency and nothing else.

namespace AM_ViewLocalEngineDetail
{
// A base listed before the engine, so the modules' host outlives the engine's
// destructor, which deletes the modules and lets them leave the host.
struct ModuleHost
{
    AM_ObjectHost moduleHost{64};
};
} // namespace AM_ViewLocalEngineDetail

class AM_ViewLocalEngine final : private AM_ViewLocalEngineDetail::ModuleHost, public AM_AudioMan
{
public:
    static constexpr std::int32_t kScratchChannels = 2;
    // The flags word the engine registers with under the view host.
    static constexpr std::uint32_t kRegistrationFlags = 2;

    explicit AM_ViewLocalEngine(AM_ObjectHost* viewHost);
    ~AM_ViewLocalEngine() override;

    std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                void* data) override;
    void notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out) override;
    void addModule(AM_AudioObject* module) override;

    // Stops the timer and leaves the view host before the editor tears down its controls.
    void beforeDelete();

    const AM_ObjectHost& getModuleHost() const { return moduleHost; }
};
