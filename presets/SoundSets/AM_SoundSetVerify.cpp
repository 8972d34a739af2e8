/*
 * Checks sound-set sources before they are packed and collects problems and notes for each one.
 * verify() opens each source, and a SourceWalk reads its config, sends each file to the rule for
 * its top folder and gathers preset names. When the walk is done, those names are cross-checked
 * between native presets, NKS presets and NKS previews. Notes are only information, but a single
 * problem in any source makes verify() return false, and verifyAndPack() then packs nothing.
 * startVerifyAndPack() runs the whole sequence as a task on its own thread.
 */
#include "presets/SoundSets/AM_SoundSetVerify.h"

#include "AM_Files/AM_FileArchivePack.h"
#include "AM_Files/AM_FileArchiveReader.h"
#include "AM_Files/AM_FileArchiveVerifyReport.h"
#include "presets/SoundSets/AM_SoundSetPresetCheck.h"
#include "DovuvUzuzuzuFrame/AM_PluginDefinition.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_ThreadName.h"
#include "presets/manager/AM_PresetFileType.h"

#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <exception>
#include <locale>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace
{

namespace Key = ConfigKey;

// The six name sets of one source: index 0 instrument products, 1 effect products.
struct SourceSets
{
    // Each set holds names as presetNameOf() makes them, without top folder, product folder and
    // extension, so that the three kinds can be compared.
    std::array<NameSetsBySubProduct, 2> presets, nksPresets, nksPreviews;
};

std::string trimmed(const std::string& text)
{
    return boost::algorithm::trim_copy(text, std::locale());
}

// Splits a relative path into its components: "Presets/Prod/Bass/Lead.kpz" gives four parts, with
// the top folder at 0 and the product at 1.
std::vector<std::string> elements(const fs::path& name)
{
    std::vector<std::string> parts;
    for (const fs::path& part : name) parts.push_back(part.string());
    return parts;
}

// Name of the folder directly around the file: "Bass" for "Presets/Prod/Bass/Lead.kpz", and empty
// for a file at the root.
std::string parentName(const fs::path& name)
{
    return name.parent_path().filename().string();
}

// The values index kTexts in stemTrimCheck, so both lists must keep the same order.
enum class Rule
{
    Preset,
    Tune,
    Documentation,
    Wavetable,
};

// Finds blanks around the stem, which a test of the whole path misses when they sit beside a slash
// or the extension. "Presets/Prod/Bass/Lead .kpz" has the stem "Lead ", and the message proposes
// "Lead.kpz" without the folders.
void stemTrimCheck(Rule rule, const fs::path& name, VerifyResult& result)
{
    const std::string stem = name.stem().string();
    const std::string clean = trimmed(stem);
    if (clean == stem) return;
    static constexpr const char* kTexts[] = {
        "file name '{}' is not trimmed. Should be '{}{}'",
        "tune file name '{}' is not trimmed. Should be '{}{}'",
        "documentationm file name '{}' is not trimmed. Should be '{}{}'",
        "wavetable file name '{}' is not trimmed. Should be '{}{}'",
    };
    result.problems.push_back(fmt::format(fmt::runtime(kTexts[static_cast<int>(rule)]), name.string(), clean,
                                          name.extension().string()));
}

// One pass over one opened source. It keeps references to the reader, the result, the context and
// the lookups, so all four must outlive it. Its name sets start empty and belong to this source
// alone, so presets are not compared across sources.
class SourceWalk
{
public:
    SourceWalk(Reader& reader, VerifyResult& result, const VerifyThreadContext& context,
               const VerifyLookups& lookups, bool folderSource)
        : reader_(reader), result_(result), context_(context), lookups_(lookups), folderSource_(folderSource)
    {
    }

    // The order matters: the file rules use factoryContent_, subProducts_ and title_, so these are
    // read before the first entry, and the cross-check needs the sets of all entries.
    void run(AM_DisplayInfo::Progress& progress)
    {
        progress.setText("preparing verify");
        progress.setText("verifying config file");
        factoryContent_ = reader_.getUserData(Key::kFactoryContent) != nullptr;
        reader_.checkConfig(result_);
        // A value of another type makes the cast throw. verify() catches that and reports it for
        // this source. If the key is missing, the list stays empty and checkSubProductFolder()
        // then rejects each file it is asked about.
        if (reader_.getUserData(Key::kSubProduct))
            subProducts_ = boost::any_cast<const std::vector<std::string>&>(*reader_.getUserData(Key::kSubProduct));
        else
            problem("soundset has no key '{}'.", Key::kSubProduct);
        title_ = reader_.title();

        progress.setText("verifying files");
        const std::vector<Entry>& entries = reader_.entries();
        const std::size_t n = entries.size();
        for (std::size_t k = 0; k < n; ++k)
        {
            // A single entry would divide zero by zero, so it counts as 100 at once. With five
            // entries the steps are 0, 25, 50, 75 and 100.
            progress.setProgress(n == 1 ? 100.0f : float(k) / float(n - 1) * 100.0f);
            entry(entries[k]);
        }
        // Instruments and effects are compared separately. Both passes get the full product list,
        // and a product with no names in the sets of that kind adds nothing.
        for (int kind = 0; kind < 2; ++kind)
            crossCheckPresets(result_, sets_.presets[kind], sets_.nksPresets[kind], sets_.nksPreviews[kind],
                              subProducts_);
        const auto collected = [](const std::array<NameSetsBySubProduct, 2>& sets, int kind)
        { return !sets[kind].empty(); };
        // Applies only when the source has native presets of both kinds: NKS presets must then
        // exist for both or for neither.
        if (collected(sets_.presets, 0) && collected(sets_.presets, 1) &&
            collected(sets_.nksPresets, 0) != collected(sets_.nksPresets, 1))
            result_.problems.emplace_back("not all preset subproducts have nks presets.");
    }

private:
    template <class... A>
    void problem(fmt::format_string<A...> format, A&&... values)
    {
        result_.problems.push_back(fmt::format(format, std::forward<A>(values)...));
    }
    template <class... A>
    void note(fmt::format_string<A...> format, A&&... values)
    {
        result_.notes.push_back(fmt::format(format, std::forward<A>(values)...));
    }

    // Index of the product kind's sets; none for a product the table does not know.
    std::optional<int> kindOf(const std::string& product) const
    {
        // An unset lookup counts as an unknown product, which the rules report as not supported.
        const auto effect = lookups_.isEffectProduct ? lookups_.isEffectProduct(product) : std::nullopt;
        if (!effect) return std::nullopt;
        return *effect ? 1 : 0;
    }

    // Tests the name of each entry, then passes files to the rule for their first path component.
    // A file at the root is its own first component, so it ends as not recognized unless it is the
    // config file.
    void entry(const Entry& entry)
    {
        const std::string name = entry.name.string();
        // Trims the whole relative path, so only blanks at its very start or end show up here. The
        // rules that call stemTrimCheck() look at the stem as well.
        const std::string clean = trimmed(name);
        if (clean != name)
            problem("{} '{}' is not trimmed. Should be '{}'", entry.folder ? "directory name" : "file name", name,
                    clean);
        // The listing tells folders from files, so an empty file is judged as a file.
        if (entry.folder) return;
        // Compared with the full relative name, so only a config file at the root is skipped.
        if (name == kConfigFileName) return;
        // The system puts this file into folders by itself, so it is ignored there. Inside a
        // packed archive it goes through the rules like any other file.
        if (folderSource_ && entry.name.filename() == ".DS_Store") return;

        const std::string top = elements(entry.name).front();
        if (top == "Modules" || top == "Presets")
            presetRule(entry, top);
        else if (top == "Tunefiles")
            tuneRule(entry);
        else if (top == "Documentation")
            documentationRule(entry);
        else if (top == "Wavetables")
            wavetableRule(entry);
        else if (top == "NKS Presets")
            nksPresetRule(entry);
        else if (top == "NKS Previews")
            nksPreviewRule(entry);
        else
            problem("'{}' file not recognized", name);
    }

    void tuneRule(const Entry& entry)
    {
        stemTrimCheck(Rule::Tune, entry.name, result_);
        if (entry.name.extension() == ".tun")
            note("tunefile: '{}'", entry.name.string());
        else
            problem("'{}' unknown file in directory", entry.name.string());
    }

    void documentationRule(const Entry& entry)
    {
        stemTrimCheck(Rule::Documentation, entry.name, result_);
        const fs::path extension = entry.name.extension();
        if (extension == ".pdf" || extension == ".txt")
            note("documentation file: '{}'", entry.name.string());
        else
            problem("'{}' unknown or misplaced file", entry.name.string());
    }

    void wavetableRule(const Entry& entry)
    {
        stemTrimCheck(Rule::Wavetable, entry.name, result_);
        const std::vector<std::string> parts = elements(entry.name);
        const fs::path extension = entry.name.extension();
        // This test also guards the use of parts[1] below. For a set titled "Pads",
        // "Wavetables/a.wav" lacks the subfolder, "Wavetables/Other/a.wav" has the wrong one and
        // "Wavetables/Pads/a.wav" passes.
        if (parts.size() < 2 || parentName(entry.name) == "Wavetables")
            problem("'{}' requires a subfolder.", entry.name.string());
        else if (parts[1] != title_)
            problem("'{}' requires subfolder of same name as soundset: '{}'.", entry.name.string(), title_);
        else if (extension == ".wav" || extension == ".osm")
            note("wavetable file: '{}'", entry.name.string());
        else
            problem("'{}' unknown or misplaced file", entry.name.string());
    }

    // A file that cannot be read and an empty one both give no buffer, so callers report them
    // alike.
    std::optional<AM_FileView::Buffer> load(const Entry& entry)
    {
        auto view = reader_.loadFile(entry.name);
        if (!view || view->size() == 0) return std::nullopt;
        return view;
    }

    // Handles both native preset folders. Under "Presets" the product comes from the path and the
    // module is "main"; under "Modules" the folder gives the module and the product is the first
    // one the set lists.
    void presetRule(const Entry& entry, const std::string& top)
    {
        const std::string name = entry.name.string();
        stemTrimCheck(Rule::Preset, entry.name, result_);
        const auto view = load(entry);
        if (!view)
        {
            problem("'{}' could not be loaded.", name);
            return;
        }
        std::string module = "main";
        std::string subProduct;
        if (top == "Presets")
        {
            // The check has already added its own problem when it returns true, so nothing more is
            // reported here.
            if (checkSubProductFolder(subProducts_, entry, result_, "Presets", subProduct, factoryContent_)) return;
        }
        else
        {
            const std::vector<std::string> parts = elements(entry.name);
            // Needs a folder between "Modules" and the file: "Modules/LFO/x.kpz" gives "LFO",
            // which the default table maps to "LFO1". "Modules/x.kpz" gives an empty folder name,
            // which that table does not know.
            const std::string folder = parts.size() > 2 ? parts[1] : std::string();
            const auto shortName =
                lookups_.moduleShortNameForFolder ? lookups_.moduleShortNameForFolder(folder) : std::nullopt;
            if (!shortName)
            {
                problem("'{}' could not determine module shortname for '{}'.", name, folder);
                return;
            }
            module = *shortName;
            if (!subProducts_.empty()) subProduct = subProducts_.front();
        }
        // Only a view into the loaded buffer, so view must stay alive until the metadata has been
        // read.
        const std::string_view text(reinterpret_cast<const char*>(view->data()), view->size());
        const AM_Presets::PresetFileCheck check =
            AM_Presets::classifyPresetFile(entry.name, text, subProduct, module, false);
        // Tested before the status is looked at, so even a support file is a problem when its
        // product is unknown.
        const auto kind = kindOf(subProduct);
        if (!kind)
        {
            problem("preset '{}', subproduct {} not supported", name, subProduct);
            return;
        }
        using S = AM_Presets::PresetFileStatus;
        switch (check.status)
        {
        case S::WrongProduct:
            problem("'{}' wrong product name, found: '{}' expected: '{}'", name, check.found, context_.subProduct);
            break;
        case S::WrongModule:
            problem("'{}' wrong module name, found: '{}' expected: '{}'", name, check.found, context_.subProduct);
            break;
        case S::SupportFile:
            note("'{}' is support file. Please check if it is required.", name);
            break;
        case S::NotRecognised:
            problem("'{}' unknown or misplaced file", name);
            break;
        case S::Valid:
            // Module presets end here: they need no author or bank and take no part in the
            // cross-check, which compares whole-instrument presets.
            if (top != "Presets") break;
            // Recorded before the metadata test, so a preset without an author still counts as the
            // counterpart of its NKS preset.
            sets_.presets[*kind][subProduct].insert(presetNameOf(entry.name, false).generic_string());
            {
                const AM_Presets::PresetMetaData meta = AM_Parser::readMetaData(text);
                // Only the first gap is reported; the bank is looked at once an author is present.
                if (meta.author.empty())
                    problem("preset '{}' requires Author name.", name);
                else if (meta.bank.empty())
                    problem("preset '{}' requires Bank name.", name);
                else
                    note("preset '{}' (verified)", name);
            }
            break;
        }
    }

    void nksPresetRule(const Entry& entry)
    {
        const std::string name = entry.name.string();
        const fs::path extension = entry.name.extension();
        // With other extensions ruled out here, the kind tests below can name the one wrong
        // extension that is left.
        if (extension != ".nksf" && extension != ".nksfx")
        {
            problem("'{}' unknown or misplaced file", name);
            return;
        }
        const auto view = load(entry);
        if (!view)
        {
            problem("'{}' could not be loaded", name);
            return;
        }
        std::string subProduct;
        if (checkSubProductFolder(subProducts_, entry, result_, "NKS Presets", subProduct, factoryContent_)) return;
        const auto kind = kindOf(subProduct);
        if (!kind)
        {
            problem("nks preset '{}', subproduct {} not supported", name, subProduct);
            return;
        }
        // Effect products need ".nksfx" and instrument products ".nksf". A mismatch returns before
        // the name is recorded, so the native preset will also be reported as lacking an NKS
        // counterpart if the product has other NKS presets.
        if (*kind == 1 && extension != ".nksfx")
        {
            problem("'{}' extension should be '.nksfx' but is '.nksf'", name);
            return;
        }
        if (*kind == 0 && extension != ".nksf")
        {
            problem("'{}' extension should be '.nksf' but is '.nksfx'", name);
            return;
        }
        const std::string_view text(reinterpret_cast<const char*>(view->data()), view->size());
        // NKS presets are expected to hold a whole instrument, so the module is "main". A state
        // made for another module ends in the last branch below.
        const AM_Presets::PresetFileCheck check =
            AM_Presets::classifyPresetFile(entry.name, text, subProduct, "main", true);
        if (check.status == AM_Presets::PresetFileStatus::Valid)
        {
            sets_.nksPresets[*kind][subProduct].insert(presetNameOf(entry.name, false).generic_string());
            note("nks preset '{}' (verified)", name);
        }
        else if (check.status == AM_Presets::PresetFileStatus::WrongProduct)
            problem("'{}' wrong product name, found: '{}' expected: '{}'", name, check.found, context_.subProduct);
        else
            problem("'{}' unkown or misplaced file", name);
    }

    // Judges a preview by its path alone; the audio is not loaded.
    void nksPreviewRule(const Entry& entry)
    {
        const std::string name = entry.name.string();
        if (entry.name.extension() != ".ogg")
        {
            problem("'{}' unknown file in directory", name);
            return;
        }
        // Previews carry two extensions: "Lead.nksf.ogg" has the stem "Lead.nksf", whose own
        // extension is ".nksf".
        const fs::path inner = entry.name.stem().extension();
        if (inner != ".nksf" && inner != ".nksfx")
        {
            problem("'{}' ogg file requires extension '.nksf.ogg' or '.nksfx.ogg'", name);
            return;
        }
        std::string subProduct;
        if (checkSubProductFolder(subProducts_, entry, result_, "NKS Previews", subProduct, factoryContent_))
            return;
        const auto kind = kindOf(subProduct);
        if (!kind)
        {
            problem("NKS Preview '{}', subproduct {} not supported", name, subProduct);
            return;
        }
        // Both extensions are removed, so "Lead.nksf.ogg" is stored under the same name as the
        // preset "Lead.nksf".
        sets_.nksPreviews[*kind][subProduct].insert(presetNameOf(entry.name, true).generic_string());
        note("nks preview '{}' found", name);
    }

    Reader& reader_;
    VerifyResult& result_;
    const VerifyThreadContext& context_;
    const VerifyLookups& lookups_;
    const bool folderSource_;
    bool factoryContent_ = false;
    std::vector<std::string> subProducts_;
    std::string title_;
    // Filled by the preset and preview rules, and read once after the last entry.
    SourceSets sets_;
};

// Opens one source and walks it. A source that cannot be opened gets a single problem and no walk.
// The reader is owned here and outlives the walk that refers to it.
void verifySource(const fs::path& source, AM_DisplayInfo::Progress& progress, VerifyThreadContext& context,
                  const VerifyLookups& lookups, VerifyResult& result)
{
    std::unique_ptr<Reader> reader = openArchive(source);
    if (!reader)
    {
        result.problems.push_back(fmt::format("'{}' has not archive format or doesn't exists.", source.string()));
        return;
    }
    if (!reader->open(source, false, keepEverything))
    {
        result.problems.push_back(fmt::format("'{}' failed to load.", source.string()));
        return;
    }
    // A path without an extension is taken as a folder, which matters only for skipping
    // ".DS_Store" files.
    SourceWalk(*reader, result, context, lookups, !source.has_extension()).run(progress);
}

// Module preset folders of this product and the modules their presets are made for.
constexpr std::pair<const char*, const char*> kModuleFolders[] = {
    {"Envelope", "ENV1"}, {"LFO", "LFO1"},   {"Noise", "NSE"},  {"Filter", "VCF"},
    {"Amplifier", "VCA"}, {"Chorus", "Chrs"}, {"Delay", "Dly"}, {"Reverb", "Rev"},
};

} // namespace

std::optional<std::string> moduleShortNameForFolder(const std::string& folder)
{
    // The match is exact, including case. A folder that is not in the table gives no value, and
    // presetRule() reports that as a problem.
    for (const auto& [name, shortName] : kModuleFolders)
        if (folder == name) return std::string(shortName);
    return std::nullopt;
}

VerifyLookups defaultVerifyLookups()
{
    VerifyLookups lookups;
    // Three answers are possible: no value for an unknown product, false for kind 0 and true for
    // any other kind. kindOf() turns the last two into the set index 0 or 1.
    lookups.isEffectProduct = [](const std::string& product) -> std::optional<bool>
    {
        const AM_PluginDefinition* definition = findPluginDefinitionByName(product.c_str());
        if (!definition) return std::nullopt;
        return definition->kind != 0;
    };
    lookups.moduleShortNameForFolder = moduleShortNameForFolder;
    return lookups;
}

fs::path presetNameOf(const fs::path& entryName, bool bothExtensions)
{
    fs::path below;
    int index = 0;
    // Drops the top folder and the product folder: "NKS Previews/Prod/Bass/Lead.nksf.ogg" becomes
    // "Bass/Lead.nksf.ogg", and with both extensions removed "Bass/Lead".
    for (const fs::path& part : entryName)
        if (index++ >= 2) below /= part;
    below.replace_extension();
    // Only previews may ask for this. A preset "Lead v1.2.kpz" must stay "Lead v1.2" and would
    // lose its ".2" here.
    if (bothExtensions) below.replace_extension();
    return below;
}

// Reads the product from the second path component and checks that the set lists it. True means
// that a problem was added and the caller must stop; subProduct is sure to be set only when the
// result is false.
bool checkSubProductFolder(const std::vector<std::string>& subProducts, const Entry& entry, VerifyResult& result,
                           const std::string& folderName, std::string& subProduct, bool factoryContent)
{
    const std::string parent = parentName(entry.name);
    // Presets must lie in a folder below the product: "Presets/Prod/Lead.kpz" has the listed
    // product as its parent and is refused, while "Presets/Prod/Bass/Lead.kpz" passes. Factory
    // content may lie directly in the product folder.
    if (!factoryContent &&
        (parent == folderName || std::find(subProducts.begin(), subProducts.end(), parent) != subProducts.end()))
    {
        result.problems.push_back(fmt::format("'{}' requires a subfolder.", entry.name.string()));
        return true;
    }
    const std::vector<std::string> parts = elements(entry.name);
    // For factory content at "Presets/Lead.kpz" the second component is the file itself, so it is
    // refused as an unknown product.
    subProduct = parts.size() > 1 ? parts[1] : std::string();
    if (std::find(subProducts.begin(), subProducts.end(), subProduct) == subProducts.end())
    {
        result.problems.push_back(
            fmt::format("in path '{}' product '{}' not supported.", entry.name.string(), subProduct));
        return true;
    }
    return false;
}

// Handles the sources one after the other and appends one result for each to context.results, in
// the same order. An empty list passes.
bool verify(const std::vector<fs::path>& sources, AM_DisplayInfo::Progress& progress, VerifyThreadContext& context,
            const VerifyLookups& lookups)
{
    setThreadName(kVerifyTaskName);
    progress.setCount(static_cast<std::int32_t>(sources.size()));
    bool passed = true;
    std::int32_t index = 0;
    for (const fs::path& source : sources)
    {
        // The index shown counts from 1.
        progress.setIndex(++index);
        progress.setText(fmt::format("verifying '{}'", source.string()));
        VerifyResult result;
        result.path = source;
        try
        {
            // The try covers one source only, so an exception ends that source and the next one is
            // still verified. Problems found before the exception stay in the result.
            verifySource(source, progress, context, lookups, result);
        }
        catch (const std::exception& e)
        {
            result.problems.push_back(fmt::format("INTERNAL ERROR: verify exception {}", e.what()));
        }
        if (!result.problems.empty()) passed = false;
        context.results.push_back(std::move(result));
    }
    return passed;
}

// Keeps only the names that occur at least twice: "Bass/Lead", "Keys/Lead" and "Keys/Pad" leave
// just "Lead" with a count of 2. Earlier contents of counts are lost.
void findDuplicateNames(const std::vector<std::pair<std::string, std::string>>& pairs,
                        std::map<std::string, std::int32_t>& counts)
{
    counts.clear();
    for (const auto& [base, name] : pairs) ++counts[base];
    std::erase_if(counts, [](const auto& item) { return item.second < 2; });
}

void crossCheckPresets(VerifyResult& result, const NameSetsBySubProduct& presets,
                       const NameSetsBySubProduct& nksPresets, const NameSetsBySubProduct& nksPreviews,
                       const std::vector<std::string>& subProducts)
{
    // Previews are optional, so a source without any is not blamed. With NKS presets for A and B
    // but previews only for A, the sizes 2 and 1 differ and B is named.
    if (!nksPreviews.empty() && nksPreviews.size() != nksPresets.size())
    {
        std::vector<std::string> without;
        for (const auto& [product, names] : nksPresets)
            if (!nksPreviews.contains(product)) without.push_back(product);
        if (without.size() >= 2)
            result.problems.push_back(fmt::format("products {} have no NKS previews", boost::algorithm::join(without, ", ")));
        else if (without.size() == 1)
            result.problems.push_back(fmt::format("product {} has no NKS previews", without.front()));
    }
    const auto sorted = [](const std::unordered_set<std::string>& names)
    {
        // The sets have no fixed order; sorting gives reports that stay the same from run to run.
        std::vector<std::string> list(names.begin(), names.end());
        std::sort(list.begin(), list.end());
        return list;
    };
    const auto pairsOf = [&](const std::unordered_set<std::string>& names)
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        // Pairs the bare file name with the full one, so "Bass/Lead" becomes "Lead" and
        // "Bass/Lead". The first is for matching, the second for messages.
        for (const std::string& name : sorted(names)) pairs.emplace_back(fs::path(name).filename().string(), name);
        return pairs;
    };
    for (const std::string& product : subProducts)
    {
        const auto ownPresets = presets.find(product);
        const auto ownNks = nksPresets.find(product);
        const auto ownPreviews = nksPreviews.find(product);
        const bool hasPresets = ownPresets != presets.end() && !ownPresets->second.empty();
        const bool hasNks = ownNks != nksPresets.end() && !ownNks->second.empty();
        const bool hasPreviews = ownPreviews != nksPreviews.end() && !ownPreviews->second.empty();
        if (hasPresets)
        {
            const auto presetPairs = pairsOf(ownPresets->second);
            std::map<std::string, std::int32_t> duplicates;
            findDuplicateNames(presetPairs, duplicates);
            for (const auto& [base, count] : duplicates)
                result.problems.push_back(fmt::format("preset name '{}' is not unique, appears {} times.", base, count));
            if (hasNks)
            {
                const auto nksPairs = pairsOf(ownNks->second);
                // Presets and NKS presets are matched by bare name, so their bank folders may
                // differ. Each NKS preset can be used once: two presets named "Lead" and one NKS
                // "Lead" leave the second preset without a counterpart.
                std::vector<bool> matched(nksPairs.size(), false);
                for (const auto& [base, name] : presetPairs)
                {
                    bool found = false;
                    for (std::size_t i = 0; i < nksPairs.size() && !found; ++i)
                        if (!matched[i] && nksPairs[i].first == base) matched[i] = found = true;
                    if (!found) result.problems.push_back(fmt::format("preset '{}' has no NKS preset counterpart", name));
                }
                // What no preset has claimed is an NKS preset without a native one.
                for (std::size_t i = 0; i < nksPairs.size(); ++i)
                    if (!matched[i])
                        result.problems.push_back(
                            fmt::format("NKS preset '{}' has no preset counterpart", nksPairs[i].second));
            }
            else if (hasPreviews)
            {
                result.problems.push_back(fmt::format(
                    "Archive contains ostra presets and NKS previews for product {}, but no NKS presets", product));
            }
        }
        if (hasNks && hasPreviews)
        {
            // A copy to cross names off, since the caller's sets are const. Here the full name
            // below the product folder counts, so a preview must lie in the same bank folder as
            // its NKS preset.
            std::unordered_set<std::string> left = ownPreviews->second;
            for (const std::string& name : sorted(ownNks->second))
            {
                if (!ownPreviews->second.contains(name))
                    result.problems.push_back(fmt::format("NKS preset '{}' has no NKS preview", name));
                left.erase(name);
            }
            for (const std::string& name : sorted(left))
                result.problems.push_back(fmt::format("NKS preview '{}' has no NKS preset counterpart", name));
        }
    }
}

bool verifyAndPack(ArchiveType type, const std::vector<fs::path>& sources, AM_DisplayInfo::Progress& progress,
                   VerifyThreadContext& context, const VerifyLookups& lookups)
{
    if (!verify(sources, progress, context, lookups)) return false; // the task's end guard finishes it
    // Reached only when no source has a problem; packing uses the same progress and context as the
    // check.
    return packFolders(type, sources, progress, context);
}

// The returned thread belongs to the caller, who must join or detach it before it is destroyed.
std::thread startVerifyAndPack(std::vector<fs::path> sources, std::shared_ptr<AM_DisplayInfo::Progress> progress,
                               std::shared_ptr<VerifyThreadContext> context, VerifyLookups lookups)
{
    // Reports are written by default; a handler the caller has already set is kept.
    if (!context->onReport)
        context->onReport = [](VerifyThreadContext& finished) { writeVerifyReports(finished.results); };
    // Taken before the shared pointers are moved away. The task body uses these references, and
    // the objects live on through the pointers handed to startTask.
    AM_DisplayInfo::Progress& progressRef = *progress;
    VerifyThreadContext& contextRef = *context;
    return startTask(kVerifyTaskName, std::move(progress), std::move(context),
                     [sources = std::move(sources), lookups = std::move(lookups), &progressRef, &contextRef]
                     { return verifyAndPack(ArchiveType::SoundSet, sources, progressRef, contextRef, lookups); });
}

} // namespace AM_FileArchive
