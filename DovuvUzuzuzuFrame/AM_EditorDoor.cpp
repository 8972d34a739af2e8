#include "DovuvUzuzuzuFrame/AM_EditorDoor.h"

#include <algorithm>

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

void AM_EditorDoor::engage(AM_AudioMan& e)
{
    engine = &e;
    count = std::max(0, e.getNumParams(false));
    slots = std::make_unique<Slot[]>(static_cast<std::size_t>(count));
    follows.assign(static_cast<std::size_t>(count), 0);
    hostOwned.assign(static_cast<std::size_t>(count), 0);
    edited.assign(static_cast<std::size_t>(count), 0);
    for (std::int32_t id = 0; id < count; ++id)
    {
        follows[static_cast<std::size_t>(id)] = followed(id) ? 1 : 0;
        const AM_ParamInfo* info = e.getParamInfo(id, false);
        hostOwned[static_cast<std::size_t>(id)] = follows[static_cast<std::size_t>(id)] &&
                                                  (info->flags & kParam_Automatable) && info->hostIndex >= 0;
    }
    shown.clear();
}

bool AM_EditorDoor::followed(std::int32_t id) const
{
    const AM_ParamInfo* info = engine->getParamInfo(id, false);
    // Meters are read by their controls as they draw; blocks and texts have their own road.
    return info && info->kindLow() != kParamKind_Meter && info->kindLow() != kParamKind_Complex;
}

bool AM_EditorDoor::appliesAtOnce(std::int32_t id) const
{
    return !hostApplies || id < 0 || id >= count || !hostOwned[static_cast<std::size_t>(id)];
}

float AM_EditorDoor::engineValue(std::int32_t id) const
{
    return engine->getParameterValue(id, false);
}

bool AM_EditorDoor::post(AM_EditorMessage message)
{
    Slot* slot =
        message.id >= 0 && message.id < count ? &slots[static_cast<std::size_t>(message.id)] : nullptr;
    message.sequence = ++nextSequence;
    if (!ring.push(message)) return false;
    if (slot) slot->posted.store(message.sequence, std::memory_order_release);
    return true;
}

bool AM_EditorDoor::setValue(std::int32_t id, float value)
{
    if (!engine || id < 0 || id >= count) return false;
    Slot& slot = slots[static_cast<std::size_t>(id)];
    // The value is read back before the post counts as pending: a reader that sees the
    // parameter pending sees this value.
    slot.value.store(value, std::memory_order_relaxed);
    edited[static_cast<std::size_t>(id)] = 1;
    if (appliesAtOnce(id)) engine->setParameterValue(id, value, false);
    return post({AM_EditorMessage::Kind::Value, id, value, 0});
}

bool AM_EditorDoor::beginGesture(std::int32_t id)
{
    if (!engine || id < 0 || id >= count) return false;
    Slot& slot = slots[static_cast<std::size_t>(id)];
    // Until the first value of the gesture the editor keeps showing what it showed.
    if (!isPending(id)) slot.value.store(engineValue(id), std::memory_order_relaxed);
    if (!post({AM_EditorMessage::Kind::GestureBegin, id, 0.0f, 0})) return false;
    slot.gesture.store(true, std::memory_order_release);
    return true;
}

bool AM_EditorDoor::endGesture(std::int32_t id)
{
    if (!engine || id < 0 || id >= count) return false;
    if (!post({AM_EditorMessage::Kind::GestureEnd, id, 0.0f, 0})) return false;
    // Still pending until the end is drained.
    slots[static_cast<std::size_t>(id)].gesture.store(false, std::memory_order_release);
    return true;
}

bool AM_EditorDoor::setBlock(std::int32_t id, const void* data, std::int32_t length)
{
    if (!engine || id < 0 || id >= count) return false;
    engine->setParameterValueComplex(id, data, length);
    return post({AM_EditorMessage::Kind::Block, id, 0.0f, 0});
}

bool AM_EditorDoor::load(const char* bytes, std::int32_t length, std::int32_t flags)
{
    if (!engine || !bytes || length <= 0) return false;
    engine->setStateInfo(bytes, length, flags);
    // The loaded values replace every change still on its way: the editor follows them. A
    // gesture the editor holds stays open until its end comes.
    settlePosted();
    return post({AM_EditorMessage::Kind::Load, -1, 0.0f, 0});
}

std::int32_t AM_EditorDoor::closeEditor()
{
    if (!engine) return 0;
    std::int32_t ended = 0;
    for (std::int32_t id = 0; id < count; ++id)
    {
        Slot& slot = slots[static_cast<std::size_t>(id)];
        if (!slot.gesture.load(std::memory_order_acquire)) continue;
        if (endGesture(id))
            ++ended;
        else
            slot.gesture.store(false, std::memory_order_release);
    }
    settlePosted();
    forgetShown();
    return ended;
}

void AM_EditorDoor::settlePosted()
{
    for (std::int32_t id = 0; id < count; ++id)
    {
        Slot& slot = slots[static_cast<std::size_t>(id)];
        slot.posted.store(slot.drained.load(std::memory_order_acquire), std::memory_order_release);
    }
}

std::uint32_t AM_EditorDoor::drain(AM_EditorDoorSink& sink) noexcept
{
    std::uint32_t told = 0;
    AM_EditorMessage message;
    while (ring.pop(message))
    {
        sink.tell(message);
        ++told;
        if (message.id < 0 || message.id >= count) continue;
        Slot& slot = slots[static_cast<std::size_t>(message.id)];
        // A load on the editor thread may have settled the slot past this message already:
        // the drained mark only moves forward (sequences compare across their wrap).
        const std::uint32_t before = slot.drained.load(std::memory_order_relaxed);
        if (static_cast<std::int32_t>(message.sequence - before) > 0)
            slot.drained.store(message.sequence, std::memory_order_release);
    }
    return told;
}

bool AM_EditorDoor::isPending(std::int32_t id) const noexcept
{
    if (id < 0 || id >= count) return false;
    const Slot& slot = slots[static_cast<std::size_t>(id)];
    if (slot.gesture.load(std::memory_order_acquire)) return true;
    const std::uint32_t posted = slot.posted.load(std::memory_order_acquire);
    return static_cast<std::int32_t>(posted - slot.drained.load(std::memory_order_acquire)) > 0;
}

float AM_EditorDoor::shownValue(std::int32_t id, float value) const noexcept
{
    return isPending(id) ? slots[static_cast<std::size_t>(id)].value.load(std::memory_order_relaxed) : value;
}

void AM_EditorDoor::forgetShown()
{
    shown.clear();
    std::fill(edited.begin(), edited.end(), 0);
}
