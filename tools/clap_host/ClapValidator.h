#pragma once

// Checks a plug-in the way plug-in validators do, through the test host. Each check
// appends a line to `failures` when it fails; an empty list means the plug-in passed.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/clap_host/ClapTestHost.h"

namespace clap_test_host
{
struct ValidatorOptions
{
    std::uint32_t seed = 12345;
    std::uint32_t blocks = 40; // per randomised check
};

std::vector<std::string> validate(PluginLibrary& library, const char* pluginId,
                                  const ValidatorOptions& options = {});

// Renders `frames` samples of an arpeggio (notes with their note-offs, for as long as the
// phrase lasts) into `instance`; the values of atStart are set at its first sample.
void renderPhrase(Instance& instance, double rate, std::uint32_t frames, std::uint32_t blockSize,
                  const std::vector<std::pair<clap_id, double>>& atStart = {});

bool allFinite(const std::vector<float>& s);
double peak(const std::vector<float>& s);
} // namespace clap_test_host
