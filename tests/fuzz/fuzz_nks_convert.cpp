// Random preset texts through the NKS export's conversion: nothing crashes or reads past
// the text, and what lands in the sound information is what the NKS lists allow (plus the
// two entries the conversion adds on its own).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AM_Files/NKS_ChunkProperties.h"
#include "AM_Files/NKS_Data.h"
#include "AM_Files/NKS_PresetConverter.h"
#include "AM_Files/NKS_Taxonomy.h"

namespace
{
class Vocabulary : public NKS_TagVocabulary
{
public:
    std::size_t groupCount() const override { return 2; }
    const std::string& groupName(std::size_t g) const override { return names[g]; }
    const std::vector<std::string>& groupAltNames(std::size_t) const override { return none; }
    std::size_t tagCount(std::size_t) const override { return 1; }
    const std::string& tagName(std::size_t g, std::size_t) const override { return tags[g]; }
    const std::vector<std::string>& tagAltNames(std::size_t, std::size_t) const override { return none; }
    int nksKind() const override { return kind; }
    int nksVersion() const override { return 1; }

    int kind = 0;
    std::vector<std::string> names{"Bass", "Features"}, tags{"Sub", "Mono"}, none;
};

void require(bool condition)
{
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0 || size > 1 << 16) return 0;
    Vocabulary vocabulary;
    vocabulary.kind = bytes[0] & 1;
    NKS_DefaultMapping mapping;
    mapping.addType(0, "Bass", "Sub", "Bass", "Synth", vocabulary);
    mapping.addType(1, "Bass", "Sub", "Nowhere", "", vocabulary);
    mapping.addFeatureMode("Mono", "Monophonic", vocabulary, 1);
    // An exact copy, so that a read past the text's end is a heap overflow the sanitizer sees.
    const std::vector<char> text(bytes + 1, bytes + size);
    NKS_Data data;
    const bool converted =
        NKS_PresetConverter::convert(&data, {"P", "V", "INST", {"SarvoPro"}}, mapping, text.data(),
                                     static_cast<std::uint32_t>(text.size()), vocabulary);
    require(converted && !data.soundInfo.types.empty() && data.getPluginStateSize() == text.size());
    require(data.soundInfo.bankChain.size() <= 3);
    for (const auto& type : data.soundInfo.types)
        require((type.size() == 1 && type[0] == "Synth Misc") ||
                NKS_Taxonomy::isCorrectType(type[0], type.size() > 1 ? type[1] : "", vocabulary.kind, 1));
    for (const std::string& mode : data.soundInfo.modes)
        require(mode == "Poly Aftertouch" || NKS_Taxonomy::isCorrectMode(mode, vocabulary.kind, 1));
    return 0;
}
