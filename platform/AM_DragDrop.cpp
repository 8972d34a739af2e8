/*
 * Prepares the text shown beside a drag and picks the effect a drop would have, working only on
 * the records passed in.
 */
#include "platform/AM_DragDrop.h"

#include <iterator>

namespace AM_DragDrop
{

namespace
{
// The drop description holds each of its texts in 259 UTF-16 units; longer ones are cut at
// a character boundary.
std::string descriptionField(const std::string& text)
{
    constexpr std::size_t kUnits = 259;
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The UTF-8 lead byte gives the length; a four-byte character takes two UTF-16 units.
        // After 258 units such a character would reach 260, so the text ends before it.
        const std::size_t bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        if (units > kUnits) return text.substr(0, i);
        i += bytes;
    }
    return text;
}
} // namespace

std::string shownText(const DropQuery& query)
{
    // Text and value are cut separately, before the replacement, so the result can exceed 259
    // units.
    std::string text = descriptionField(query.text);
    const std::string placeholder = query.argumentName.empty() ? "%1" : "{" + query.argumentName + "}";
    if (const auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), descriptionField(query.argumentValue));
    return text;
}

int chooseDropEffect(DropQuery& answer, Session& drag, std::uint32_t candidates, bool controlDecides)
{
    static constexpr std::uint32_t kCopyFirst[] = {kCopy, kMove, kLink, kOther, kUnpack};
    static constexpr std::uint32_t kMoveFirst[] = {kMove, kCopy, kOther, kLink, kUnpack};
    // With copy and move possible and no key held, the result is move if Control decides,
    // otherwise copy.
    const std::uint32_t possible = candidates & drag.allowedEffects;
    const bool preferCopy =
        controlDecides ? (drag.keyState & kKeyControl) != 0 : (drag.keyState & kKeyShift) == 0;
    const std::uint32_t* order = preferCopy ? kCopyFirst : kMoveFirst;
    std::uint32_t chosen = kEffectNone;
    for (std::size_t i = 0; i < std::size(kCopyFirst) && chosen == kEffectNone; ++i)
        chosen = possible & order[i];
    answer.effect = chosen;
    drag.chosenEffect = chosen;
    return static_cast<int>(chosen);
}

} // namespace AM_DragDrop
