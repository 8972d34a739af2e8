/*
 * Runs a private engine under the view host while keeping the messages of the two sides apart.
 * Incoming messages pass a short list of accepted numbers before they reach the base class,
 * outgoing broadcasts go to the private module host, and added modules are moved to that host.
 * beforeDelete has to run while the view host still exists, because it takes the engine off it.
 */
#include "AM_View/viewman/AM_ViewLocalEngine.h"

#include "DovuvUzuzuzuFrame/AM_AudioObject.h"
#include "DovuvUzuzuzuFrame/AM_MainLoopCircuit.h"

AM_ViewLocalEngine::AM_ViewLocalEngine(AM_ObjectHost* viewHost) : AM_AudioMan(viewHost, kScratchChannels, 0)
{
    moduleHost.setName("LocalAudioHost");
    // The framework registered the engine with its "AudioMan" addressee bit; register
    // again with the audio-object bit only.
    setBoss(nullptr);
    // Changed while the engine has no boss, so the next setBoss registers it under the new word.
    flags = kRegistrationFlags;
    setBoss(viewHost);
}

AM_ViewLocalEngine::~AM_ViewLocalEngine() = default;

std::int32_t AM_ViewLocalEngine::receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t value,
                                                void* data)
{
    switch (message)
    {
    case kMsg_HostGoingAway:
    case kMsg_UserPointer:
    case kMsg_ReplyRequest:
        return AM_AudioMan::receiveMessage(sender, message, value, data);
    case kMsg_IsAudioModule:
        // Counts the module-table entries; only its own modules answer, while it engages.
        if (engageState == 1 && sender && sender->getBoss() == &moduleHost)
            return AM_AudioMan::receiveMessage(sender, message, value, data);
        return 0;
    default:
        return 0;
    }
}

void AM_ViewLocalEngine::notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out)
{
    moduleHost.broadcast(this, mask, message, argument, out);
}

void AM_ViewLocalEngine::addModule(AM_AudioObject* module)
{
    AM_AudioMan::addModule(module);
    // The boss tests avoid registering a module a second time on the host it already has.
    if (mainCircuit && mainCircuit->getBoss() != &moduleHost) mainCircuit->setBoss(&moduleHost);
    if (module && module->getBoss() != &moduleHost) module->setBoss(&moduleHost);
}

void AM_ViewLocalEngine::beforeDelete()
{
    shutdown();
    setBoss(nullptr);
}
