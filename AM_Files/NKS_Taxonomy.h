#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The NKS vocabularies of types (type with an optional sub-type) and modes, per version
// (0 NKS 1.0, 1 NKS 1.5, 2 NKS 2.0) and kind (0 instrument, any other value effect). Both
// checks compare bytes exactly; any other version accepts nothing.
namespace NKS_Taxonomy
{

using TypePair = std::pair<std::string, std::string>;

bool isCorrectMode(std::string_view mode, int isEffect, int version);
// An empty sub-type asks for the type alone.
bool isCorrectType(std::string_view type, std::string_view subType, int isEffect, int version);

// The list a check walks, for tests of the vocabularies themselves.
const std::vector<std::string>& modeList(int isEffect, int version);
const std::vector<TypePair>& typeList(int isEffect, int version);

} // namespace NKS_Taxonomy
