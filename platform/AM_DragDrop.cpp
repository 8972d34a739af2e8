#include "platform/AM_DragDrop.h"

namespace AM_DragDrop
{

std::uint32_t chooseDropEffect(DropAnswer& answer, DropQuery& query, std::uint32_t accepted, bool preferCopy)
{
    static constexpr std::uint32_t kCopyFirst[] = {kCopy, kMove, kLink, kOther, kUnpack};
    static constexpr std::uint32_t kMoveFirst[] = {kMove, kCopy, kOther, kLink, kUnpack};
    const std::uint32_t possible = accepted & query.allowedEffects;
    const std::uint32_t* order = preferCopy ? kCopyFirst : kMoveFirst;
    std::uint32_t chosen = 0;
    for (std::size_t i = 0; i < 5 && chosen == 0; ++i)
        chosen = possible & order[i];
    answer.effect = chosen;
    query.chosenEffect = chosen;
    return chosen;
}

} // namespace AM_DragDrop
