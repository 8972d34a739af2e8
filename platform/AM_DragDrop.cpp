#include "platform/AM_DragDrop.h"

namespace AM_DragDrop
{

std::uint32_t chooseDropEffect(DropAnswer& answer, DropQuery& query, std::uint32_t accepted, bool preferCopy)
{
    static constexpr std::uint32_t kCopyFirst[] = {kCopy, kMove, kLink, kOther, kUnpack};
    static constexpr std::uint32_t kMoveFirst[] = {kMove, kCopy, kOther, kLink, kUnpack};
    const std::uint32_t possible = accepted & query.allowedEffects;
    std::uint32_t chosen = 0;
    for (const std::uint32_t e : preferCopy ? kCopyFirst : kMoveFirst)
        if (possible & e)
        {
            chosen = e;
            break;
        }
    answer.effect = chosen;
    query.chosenEffect = chosen;
    return chosen;
}

} // namespace AM_DragDrop
