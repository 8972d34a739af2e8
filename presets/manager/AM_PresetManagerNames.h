#pragma once

#include <optional>
#include <string>
#include <string_view>

// Module names as presets and the browser know them. A module's long name carries its
// instance number ("Osc2", "AmpEnv 1") or a sub-page after '/'; presets of any instance of a
// module share one name, so the number and sub-page go before names are compared or stored.
namespace AM_PresetManager
{

// Cuts the text before its first '/'; otherwise removes its last `count` characters when a
// count is given (more than the text holds raises std::out_of_range), or every trailing
// digit and blank without one. The envelopes share "Env"; "Osc" and "O<digit>...Geo" names
// lose the instance digit inside them.
std::string mapEnvelopeName(std::string_view text, std::optional<std::size_t> count = std::nullopt);

} // namespace AM_PresetManager
