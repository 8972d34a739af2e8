#pragma once

#include <optional>
#include <string>
#include <string_view>

// Module names as presets and the browser know them. A module's long name carries its
// instance number ("Osc2", "AmpEnv 1") or a sub-page after '/'; presets of any instance of a
// module share one name, so the number and sub-page go before names are compared or stored.
struct AM_ModuleTableEntry;

namespace AM_PresetManager
{

// Cuts the text before its first '/'; otherwise removes its last `count` characters when a
// count is given (more than the text holds raises std::out_of_range), or every trailing
// digit and blank without one. The envelopes share "Env"; "Osc" and "O<digit>...Geo" names
// lose the instance digit inside them.
std::string mapEnvelopeName(std::string_view text, std::optional<std::size_t> count = std::nullopt);

// The module name a list offers as the default preset name: cut at '/', else without its
// trailing digits and blanks; both envelopes are "Envelope", "Osc" loses its digit.
std::string mapEnvelopeDisplayName(std::string_view text);

// The module's name as module preset folders use it: its long name less as many trailing
// characters as its short name has trailing digits (the instance number both carry), and
// without the blanks that then end it.
std::string normaliseModuleName(const AM_ModuleTableEntry& module);

// True when two module folder names are one name. Earlier releases kept the blank before
// the instance number ("Envelope "), so items and texts they stamped still compare equal.
bool sameModuleFolderName(std::string_view a, std::string_view b);

} // namespace AM_PresetManager
