// AM_View_Interface: editor changes through the engine's editor door, for every format.
//
// An edit takes two queues on its way: the door's ring (AM_EditorDoor) carries the message
// for the host, and the engine's parameter manager (AM_ParaMan::setParam) hands the value
// over to the audio thread, which applies it at its next slice. A host that applies the
// editor's values itself (AAX) gets the message only; the value comes back from it.

#include "AM_View/AM_View_Interface.h"

#include "DovuvUzuzuzuFrame/AM_AudioMan.h"
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"
#include "DovuvUzuzuzuFrame/AM_ValueHelpers.h"
#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
bool isComplexRecord(const AM_ParamInfo& info)
{
    return info.kindLow() == kParamKind_Complex;
}
} // namespace

std::int32_t AM_View_Interface::view_setParameter(std::int32_t position, const void* value)
{
    if (editorDoor() || tellsWithoutDoor())
    {
        const AM_ParamInfo* info = getParamInfo(position, false);
        if (!info || !value) return 0;
        sendEdit(*info, value);
        // The page follows the editor's change even where the controls are not told.
        if (!isComplexRecord(*info)) selectPageForParameter(position, value);
    }
    return showEdit(position, value);
}

void AM_View_Interface::sendEdit(const AM_ParamInfo& info, const void* value)
{
    AM_EditorDoor* door = editorDoor();
    const std::int32_t id = info.ParamID;
    if (isComplexRecord(info))
    {
        if (door)
            throughDoor(id, [&] { return door->setBlock(id, value, info.editorComplexLength()); });
        else
            blockWithoutDoor(info, value);
        return;
    }
    const float v = *static_cast<const float*>(value);
    if (door)
        throughDoor(id, [&] { return door->setValue(id, v); });
    else
        tellHost({AM_EditorMessage::Kind::Value, id, v, 0});
}

void AM_View_Interface::parameterEditGesture(std::int32_t position, bool begin)
{
    AM_EditorDoor* door = editorDoor();
    if (!door && !tellsWithoutDoor()) return;
    const AM_ParamInfo* info = getParamInfo(position, false);
    if (!info || isComplexRecord(*info)) return;
    const std::int32_t id = info->ParamID;
    if (door)
        throughDoor(id, [&] { return begin ? door->beginGesture(id) : door->endGesture(id); });
    else
        tellHost(
            {begin ? AM_EditorMessage::Kind::GestureBegin : AM_EditorMessage::Kind::GestureEnd, id, 0.0f, 0});
}

float AM_View_Interface::fetchParameterValue(std::int32_t position, bool automatable)
{
    AM_AudioMan* engine = getAudioMan();
    if (position < 0 || !engine) return 0.0f;
    const AM_ParamInfo* info = getParamInfo(position, automatable);
    if (!info || isComplexRecord(*info)) return 0.0f;
    const float engineValue = quantizeParameterValue(*info, engine->getParameterValue(position, automatable));
    AM_EditorDoor* door = editorDoor();
    // A control under the pointer or with its change on the way reads back the editor's value.
    return door && !(info->flags2 & kParam2_UntrackedValue) ? door->shownValue(info->ParamID, engineValue)
                                                     : engineValue;
}

void AM_View_Interface::onEditorTick()
{
    AM_EditorDoor* door = editorDoor();
    if (!door || !followsEngine()) return;
    door->follow([&](std::int32_t id, float value) { extern_setParameter(id, &value, false, false); });
}

bool AM_View_Interface::loadThroughDoor(const char* bytes, std::int32_t length, std::int32_t flags)
{
    AM_EditorDoor* door = editorDoor();
    return door && throughDoor(-1, [&] { return door->load(bytes, length, flags); });
}

void AM_View_Interface::closeEditorDoor()
{
    AM_EditorDoor* door = editorDoor();
    if (!door || refusedOffEditorThread(-1)) return;
    if (door->closeEditor() > 0) askToDrain();
}

void AM_View_Interface::drainDoor()
{
    struct Teller final : AM_EditorDoorSink
    {
        explicit Teller(AM_View_Interface& v) : view(v) {}
        void tell(const AM_EditorMessage& message) noexcept override { view.tellHost(message); }
        AM_View_Interface& view;
    };
    if (AM_EditorDoor* door = editorDoor())
    {
        Teller teller(*this);
        door->drain(teller);
    }
}

void AM_View_Interface::drainRefused()
{
    AM_STD::logPrintf("Host didn't react to our request to flush the parameters. Parameter changes via GUI "
                      "will be dropped.");
}

bool AM_View_Interface::onEditorThread() const
{
    return std::this_thread::get_id() == editorThread;
}

bool AM_View_Interface::refusedOffEditorThread(std::int32_t id) const
{
    if (onEditorThread()) return false;
    AM_STD::logPrintf("thread-error: this code must be running on the main thread; change of %d dropped",
                      static_cast<int>(id));
    return true;
}
