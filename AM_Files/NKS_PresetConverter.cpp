/*
 * Turns the text of a native preset and a small header into the sound information and plug-in
 * state of an NKS_Data. convert drives the work: readMeta pulls the quoted values out of the meta
 * block, the mapping turns them into NKS types and modes, and NKS_Taxonomy decides which of those
 * survive for the given kind and version. All of that happens on local copies, and the target is
 * written only once the header has passed usable. Nothing is kept between calls.
 */
#include "AM_Files/NKS_PresetConverter.h"

#include <algorithm>
#include <cstring>

#include "AM_Files/NKS_ChunkProperties.h"
#include "AM_Files/NKS_Data.h"
#include "AM_Files/NKS_Taxonomy.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace NKS_PresetConverter
{
namespace
{
// The preset text as the C string it is read as: up to its first NUL, never past its length.
std::string_view cString(std::string_view text)
{
    // Without a NUL, find returns npos, the largest size_t, so min falls back to the full size.
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

void replaceAll(std::string& text, std::string_view sequence, char replacement)
{
    // The search resumes behind the inserted character, so a replacement is never scanned again as
    // part of a new match.
    for (std::size_t at = text.find(sequence); at != std::string::npos; at = text.find(sequence, at + 1))
        text.replace(at, sequence.size(), 1, replacement);
}

std::vector<std::string> commaList(const std::string& value, bool dropEmpty)
{
    return AM_STD::trimAll(AM_STD::split(value, ','), dropEmpty);
}

// A lone carriage return (an old Mac line end) becomes a line feed; CR LF and LF CR pairs
// are one line end each and stay as written.
void loneReturnsToLineFeeds(std::string& text)
{
    // Tells a line feed made by this loop from one that was in the text. In CR CR the first
    // becomes a line feed; without the flag the second would then look like the end of an LF CR
    // pair and stay. With it, both are converted and the two line ends survive.
    bool previousConverted = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\r')
        {
            previousConverted = false;
            continue;
        }
        const bool lineFeedFollows = i + 1 < text.size() && text[i + 1] == '\n';
        const bool writtenLineFeedBefore = i > 0 && text[i - 1] == '\n' && !previousConverted;
        previousConverted = !lineFeedFollows && !writtenLineFeedBefore;
        if (previousConverted) text[i] = '\n';
    }
}

bool usable(const SoundInfoHeader& header)
{
    // The upper limit counts the bank that readMeta appended: two header entries plus a "Bank:"
    // value make three and pass, three plus a bank make four and fail.
    return !header.name.empty() && !header.vendor.empty() &&
           (header.deviceType == "INST" || header.deviceType == "FX") && !header.bankChain.empty() &&
           header.bankChain.size() <= 3 && !header.bankChain.front().empty();
}

template <class List, class Keep>
void sortUniqueKeep(List& list, Keep keep)
{
    // std::unique drops only neighbouring duplicates, so the sort has to come first. It also means
    // the result is in sorted order, not in the order the mapping produced.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& item) { return !keep(item); }),
               list.end());
}

struct MetaFields
{
    std::string author;
    std::string comment;
    std::vector<NKS_CategoryPair> categories;
    NKS_Mapping::Names features;
    NKS_Mapping::Names characters;
};

// Appends the text's bank to the caller's bankChain as a side effect, so convert has to run this
// before it checks the header. Missing keys leave their fields empty; only missing categories are
// logged.
MetaFields readMeta(std::string_view text, std::vector<std::string>& bankChain, int kind,
                    const std::string& presetName)
{
    MetaFields meta;
    const std::string bank = getMetaValue("Bank:", text);
    if (!bank.empty()) bankChain.push_back(bank);
    // Unescaped like the description: the library's own scan shows "O'Brien" for the
    // author written 'O\'Brien', and the NKS browsers should show the same name.
    meta.author = getMetaValue("Author:", text);
    // Unescaping must follow getMetaValue, which needs the backslashes to tell an escaped quote
    // from the closing one.
    unescapeMetaText(meta.author);

    meta.comment = getMetaValue("Description:", text);
    AM_STD::logPrintf("description %s", meta.comment.c_str());
    unescapeMetaText(meta.comment);
    std::string usage = getMetaValue("Usage:", text);
    AM_STD::logPrintf("usage %s", usage.c_str());
    unescapeMetaText(usage);
    // Description "A" and usage "B" become "A", a blank line and "B"; without a description the
    // comment starts directly with the usage.
    if (!meta.comment.empty()) meta.comment += "\n\n";
    meta.comment += usage;
    // Runs after unescaping, so carriage returns that came from a written \r escape are converted
    // too.
    loneReturnsToLineFeeds(meta.comment);

    const std::string categories = getMetaValue("Categories:", text);
    if (!categories.empty())
        meta.categories = parseCategories(categories, kind, presetName);
    else
        AM_STD::logPrintf("ALERT! NKS Preset Without Categories");
    const std::string features = getMetaValue("Features:", text);
    if (!features.empty()) meta.features = commaList(features, true);
    const std::string characters = getMetaValue("Character:", text);
    if (!characters.empty()) meta.characters = commaList(characters, true);
    return meta;
}
} // namespace

std::string getMetaValue(std::string_view key, std::string_view text)
{
    text = cString(text);
    std::size_t marker = text.find("@meta");
    if (marker == std::string_view::npos) marker = text.find("@Meta");
    // An empty key is refused here because find would match it right at the marker.
    if (marker == std::string_view::npos || key.empty()) return {};
    const std::size_t found = text.find(key, marker);
    if (found == std::string_view::npos) return {};

    // Skips blanks, control characters and bytes from 128 up between key and value. The cast
    // matters where char is signed, since such bytes would otherwise be negative.
    std::size_t at = found + key.size();
    while (at < text.size())
    {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte > 32 && byte < 128) break;
        ++at;
    }
    if (at == text.size() || text[at] != '\'') return {};

    // The value ends at the first quote without a backslash before it: 'O\'Brien' yields O\'Brien,
    // backslash included. Two quotes in a row give an empty value, and so does a value that is
    // never closed.
    const std::size_t start = at + 1;
    for (std::size_t end = start; end < text.size(); ++end)
        if (text[end] == '\'' && (end == start || text[end - 1] != '\\'))
            return std::string(text.substr(start, end - start));
    return {};
}

void unescapeMetaText(std::string& text)
{
    // These escapes go first, because the loop below strips the backslashes that are left and
    // would turn \n into a plain "n".
    replaceAll(text, "\\r", '\r');
    replaceAll(text, "\\n", '\n');
    replaceAll(text, "\\t", '\t');
    for (std::size_t at = 0; at < text.size(); ++at)
    {
        if (text[at] != '\\') continue;
        const bool keptEscape =
            at + 1 < text.size() && text[at + 1] != '\0' && std::strchr("rnt", text[at + 1]);
        // The character the removal brings here is the escaped one: it stays, whatever it is.
        if (!keptEscape) text.erase(at, 1);
    }
}

std::vector<NKS_CategoryPair> parseCategories(const std::string& value, int nksKind,
                                              const std::string& presetName)
{
    std::vector<NKS_CategoryPair> pairs;
    for (const std::string& part : commaList(value, false))
    {
        const std::vector<std::string> fields = AM_STD::trimAll(AM_STD::split(part, ':'), false);
        if (fields.empty()) continue;
        // For instruments "Bass" gives ("Bass", "") and "Bass:Sub" gives ("Bass", "Sub"); a third
        // field is ignored. For effects "Delay:Tape" is kept, while "Delay" and "Delay:Delay" are
        // logged and skipped.
        if (nksKind == 0)
            pairs.emplace_back(fields[0], fields.size() > 1 ? fields[1] : std::string());
        else if (nksKind == 1 && fields.size() == 2 && fields[0] != fields[1])
            pairs.emplace_back(fields[0], fields[1]);
        else if (nksKind == 1)
            AM_STD::logPrintf(
                "Warning: NKSFX Export for preset '%s' skips unallowed Category Tag '%s' without Sub-Tag.",
                presetName.c_str(), fields[0].c_str());
    }
    return pairs;
}

bool convert(NKS_Data* data, SoundInfoHeader header, const NKS_Mapping& mapping, const char* text,
             std::uint32_t length, const NKS_TagVocabulary& description)
{
    if (!data)
    {
        AM_STD::logPrintf("NKS_PresetConverter error, NKS_DATA pointer is NULL)");
        return false;
    }
    const int kind = description.nksKind();
    const int version = description.nksVersion();
    // A null text counts as an empty one, whatever length was passed, so the view and the stored
    // state agree on zero bytes.
    if (!text) length = 0;
    const std::string_view preset = cString(text ? std::string_view(text, length) : std::string_view());
    NKS_Mapping::Types types = mapping.getPreDefinedTypes();
    NKS_Mapping::Modes modes = mapping.getPreDefinedModes();
    // header was passed by value, so the bank added here does not reach the caller's chain.
    const MetaFields meta = readMeta(preset, header.bankChain, kind, header.name);

    for (const NKS_CategoryPair& category : meta.categories)
    {
        const NKS_Mapping::Types mapped =
            mapping.mapTypes(category, meta.features, meta.characters, description);
        types.insert(types.end(), mapped.begin(), mapped.end());
    }
    // The predefined types go through the same filter as the mapped ones, so they too vanish if
    // the lists of this kind and version lack them.
    sortUniqueKeep(types, [&](const NKS_Taxonomy::TypePair& type)
                   { return NKS_Taxonomy::isCorrectType(type.first, type.second, kind, version); });

    const auto appendModes = [&modes](const NKS_Mapping::Modes& more)
    { modes.insert(modes.end(), more.begin(), more.end()); };
    for (const std::string& feature : meta.features)
        appendModes(mapping.mapFeatureModes(feature, meta.categories, meta.characters, description));
    for (const NKS_CategoryPair& category : meta.categories)
        appendModes(mapping.mapCategoryModes(category, meta.features, meta.characters, description));
    for (const std::string& character : meta.characters)
        appendModes(mapping.mapCharacterModes(character, meta.categories, meta.characters, description));
    sortUniqueKeep(modes,
                   [&](const std::string& mode) { return NKS_Taxonomy::isCorrectMode(mode, kind, version); });

    // A preset without any type would be filed nowhere in an NKS browser; the fallback is
    // taken as it is, not checked against the lists.
    if (types.empty()) types.emplace_back("Synth Misc", std::string());

    // The last exit that leaves data untouched; every write to it has to stay below this line.
    if (!usable(header)) return false;

    using SIP = SoundInfoChunkProperty;
    data->setSoundInfoString(&SIP::name, header.name);
    data->setSoundInfoString(&SIP::vendor, header.vendor);
    data->setSoundInfoString(&SIP::deviceType, header.deviceType);
    for (const std::string& entry : header.bankChain)
    {
        // The first empty entry ends the chain: "Product", "", "Bank" writes just "Product".
        // usable has made sure that the first entry is not empty.
        if (entry.empty()) break;
        data->appendBankChainEntry(entry);
    }
    if (!meta.author.empty()) data->setSoundInfoString(&SIP::author, meta.author);
    if (!meta.comment.empty()) data->setSoundInfoString(&SIP::comment, meta.comment);
    for (const auto& [type, subType] : types)
    {
        if (subType.empty())
            data->appendType(type);
        else
            data->appendTypeWithSubType(type, subType);
    }
    for (const std::string& mode : modes)
        data->appendMode(mode);
    // A preset text that assigns aftertouch is marked as playable with it, whatever the NKS
    // list of this kind and version holds.
    if (preset.find("AT = ") != std::string_view::npos) data->appendMode("Poly Aftertouch");
    // Stores all length bytes, including any behind a NUL at which the meta reading stopped.
    data->setPluginState(reinterpret_cast<const std::uint8_t*>(text), length);
    return true;
}

} // namespace NKS_PresetConverter
