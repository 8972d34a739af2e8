#pragma once

#include <cstdint>

#include "DovuvUzuzuzuFrame/AM_Messages.h"

class AM_ObjectHost;
class AM_TuningClient;

// Root of every framework object: engine, modules, circuits, the parameter manager,
// the message queue and every drawable object of the editor.
//
// An object carries a word of kind bits and the host it is registered with (its
// "boss"). Messages are numbered; notifyBoss hands one to the boss, which delivers it
// synchronously to the other registered objects before notifyBoss returns. The flags
// word doubles as the broadcast mask: the host filters by the copy it took when the
// object registered, so changing the word later does not change who receives what.
class AM_Object
{
public:
    AM_Object() = default;
    AM_Object(const AM_Object&) = delete;
    AM_Object& operator=(const AM_Object&) = delete;

    virtual ~AM_Object();
    virtual void setBoss(AM_ObjectHost* newBoss);
    virtual void notifyBoss(std::uint32_t mask, std::uint32_t message, std::int32_t argument, void* out);
    virtual std::int32_t receiveMessage(AM_Object* sender, std::uint32_t message, std::int32_t argument,
                                        void* out);
    virtual const char* getName() const;

    std::uint32_t getFlags() const { return flags; }
    void setFlags(std::uint32_t f) { flags = f; }
    void addFlags(std::uint32_t f) { flags |= f; }
    void clearFlags(std::uint32_t f) { flags &= ~f; }
    bool hasFlags(std::uint32_t f) const { return (flags & f) != 0; }
    AM_ObjectHost* getBoss() const { return boss; }

protected:
    std::uint32_t flags = 0;
    AM_ObjectHost* boss = nullptr;

    friend class AM_ObjectHost;
};

// Pitch of a note in semitones, retuned through the external tuning service. Without a
// client or without a connected tuning master the note keeps its own pitch (also for
// note numbers above 127). Called per note on the audio thread: no lock, no allocation.
float mtsRetunedNote(AM_TuningClient* client, std::int32_t note, std::int32_t channel);
