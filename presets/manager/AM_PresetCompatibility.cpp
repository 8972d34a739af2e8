/*
 * Decides whether a preset file, its bytes or a whole folder fits a list's product and module.
 * Every check ends in checkPresetData, which picks a rule by file extension, reads product and
 * module from the header where the format has one, and asks the alias table for instruments or the
 * module table for modules. The file functions map the file and pass its text on; the folder
 * function runs the file check on each file until one is refused. Both tables are constant once
 * built, so no state passes from one call to the next.
 */
#include "presets/manager/AM_PresetCompatibility.h"

#include <array>
#include <optional>
#include <system_error>
#include <vector>

#include "AM_Files/AM_FileView.h"
#include "presets/manager/AM_PresetFileType.h"
#include "presets/manager/AM_PresetManagerNames.h"

namespace AM_Presets
{

namespace
{

// Each pair holds in one direction only; where both directions are wanted the table has two rows.
// Pairs are not chained either, so a file product that several list products accept needs a row
// for each of them.
struct ProductAlias
{
    std::string_view fileProduct;
    std::string_view listProduct;
};

// A file made for the first product is read by the second: older editions, free editions
// and the short names effects wrote into their presets before they were renamed.
constexpr std::array<ProductAlias, 24> kProductAliases{{
    {"Quint2", "QuintNoir"},       {"Quintlet", "Quint2"},       {"Quintlet", "QuintNoir"},
    {"Quintlet3", "Quint 3"},      {"Quint 3", "Quintlet3"},     {"Quintlet3", "Quint3"},
    {"Quint3", "Quintlet3"},       {"QuintFree", "Quint2"},      {"QuintFree", "QuintNoir"},
    {"Pellick", "FendralVA"},      {"PulsArd", "Brindle"},       {"SarvoMk1", "Sarvo Pro"},
    {"SarvoPro", "Sarvo Pro"},     {"BrindleFree", "Brindle"},   {"Ombre-F", "Ombre Flanger"},
    {"Ombre-A", "Ombre Ambience"}, {"Ombre-D", "Ombre Delay"},   {"Ombre-G", "Ombre Grainshift"},
    {"Ombre-Q", "Ombre EQ"},       {"Ombre-S", "Ombre Shifter"}, {"Ombre-T", "Ombre Tremolo"},
    {"Ombre-P", "Ombre Phaser"},   {"Scrivel", "Ombre Scrivel"}, {"Ombre-C", "Ombre Compressor"},
}};

// Empty product texts match any product; empty module texts mean "the same module".
struct ModuleRow
{
    // The views point at string literals, so a row may be copied or kept without owning any text.
    std::string_view fileProduct;
    std::string_view listProduct;
    std::string_view fileModule;
    std::string_view listModule;
};

// The four products of one family share their module presets module for module; tunings
// go everywhere.
const std::vector<ModuleRow>& moduleTable()
{
    // Built once on the first call; the language makes that initialisation safe between threads.
    // Four family names give 4 x 3 = 12 ordered pairs, and the tuning row makes 13.
    static const std::vector<ModuleRow> table = []
    {
        constexpr std::array<std::string_view, 4> family{"Quint2", "QuintNoir", "Quintlet", "Quintify"};
        std::vector<ModuleRow> rows;
        for (std::string_view from : family)
            for (std::string_view to : family)
                if (from != to) rows.push_back({from, to, {}, {}});
        rows.push_back({{}, {}, "Tuning", "Tuning"});
        return rows;
    }();
    return table;
}

std::string lowerAscii(std::string text)
{
    // Only A to Z change. The result does not depend on the locale, and the bytes of non-ASCII
    // characters stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// With its dot; a backup is judged by the extension it hides.
std::string checkedExtension(const std::filesystem::path& path)
{
    // "lead.kpz.bak" gives ".kpz", while "lead.bak" gives an empty text, which no rule accepts.
    // Only one ".bak" is looked behind.
    std::string extension = lowerAscii(path.extension().string());
    if (extension == ".bak") extension = lowerAscii(path.stem().extension().string());
    return extension;
}

} // namespace

bool productMatches(std::string_view listProduct, std::string_view fileProduct)
{
    if (listProduct == fileProduct) return true;
    // The table names a list's product as its headers spell it; the engine describes itself
    // by the name it has now ("SarvoPro" for "Sarvo Pro").
    const std::string_view list = AM_Parser::currentProductName(listProduct);
    for (const ProductAlias& alias : kProductAliases)
        if (alias.fileProduct == fileProduct && AM_Parser::currentProductName(alias.listProduct) == list)
            return true;
    return false;
}

bool moduleCompatible(std::string_view listProduct, std::string_view fileProduct, std::string_view listModule,
                      std::string_view fileModule)
{
    // Comes before the equality test, so "main" is refused even when product and module agree on
    // both sides.
    if (fileModule == "main") return false;
    if (listProduct == fileProduct && listModule == fileModule) return true;
    for (const ModuleRow& row : moduleTable())
    {
        // An empty product in a row skips this filter, which is how the tuning row applies to any
        // pair of products.
        if (!row.listProduct.empty() && row.listProduct != listProduct) continue;
        if (!row.fileProduct.empty() && row.fileProduct != fileProduct) continue;
        // Rows that name modules, such as the tuning row, match here. The family rows leave both
        // modules empty and match on the next line, where file and list must name the same module.
        if (row.fileModule == fileModule && row.listModule == listModule) return true;
        if (fileModule == listModule && row.fileModule.empty() && row.listModule.empty()) return true;
    }
    return false;
}

// The comparison is exact and case-sensitive, so a text such as "Main" counts as an ordinary
// module.
ModuleTextKind moduleTextKind(std::string_view module)
{
    if (module.empty()) return ModuleTextKind::None;
    if (module == "main") return ModuleTextKind::Instrument;
    if (module == "Tuning") return ModuleTextKind::Tuning;
    return ModuleTextKind::Module;
}

bool isSpecialAcceptedFile(ModuleTextKind kind, std::string_view extension, std::string_view product,
                           std::string_view module)
{
    if (product != "Tessel" || kind != ModuleTextKind::Instrument || module != "main") return false;
    // Lowered here as well because this function is public and a caller may pass an extension as
    // the disk spells it. The dot must be included.
    const std::string lower = lowerAscii(std::string(extension));
    return lower == ".wav" || lower == ".osm";
}

PresetCheckResult checkPresetData(const std::filesystem::path& path, std::string_view data,
                                  std::string_view expectedProduct, std::string_view expectedModule,
                                  std::int32_t allowNks, std::int32_t allowPlugInFormats)
{
    const std::string extension = checkedExtension(path);
    const std::string module = AM_PresetManager::mapEnvelopeName(expectedModule);
    const ModuleTextKind kind = moduleTextKind(module);
    // scanHeaderKeys fills the module first and the product second. Both are strings, so swapped
    // arguments would compile and silently exchange the two.
    std::string fileModule, fileProduct;

    if (extension == ".kpz")
    {
        if (!AM_Parser::scanHeaderKeys(data, fileModule, fileProduct)) return {kPresetNotRecognised, {}};
        const ModuleTextKind fileKind = moduleTextKind(fileModule);
        // Kinds are compared before products. An instrument preset in a module list is therefore
        // reported as the wrong module, whatever product it was made for.
        if (fileKind != moduleTextKind(expectedModule)) return {kPresetOtherModule, fileModule};
        if (fileKind == ModuleTextKind::Instrument)
        {
            if (productMatches(expectedProduct, fileProduct)) return {};
            return {kPresetOtherProduct, fileProduct};
        }
        if (moduleCompatible(expectedProduct, fileProduct, module, fileModule)) return {};
        // The detail carries both names because either one may be why the module table found no
        // match.
        return {kPresetOtherModule, fileProduct + ":" + fileModule};
    }

    // The two switches are integers, and only the value 1 turns a format on. A format that is off,
    // or a list that is not for instruments, falls through to the final "not recognised".
    const bool plugInFormat =
        allowPlugInFormats == 1 && (extension == ".fxp" || extension == ".vstpreset" || extension == ".tfx");
    const bool nks = allowNks == 1 && (extension == ".nksf" || extension == ".nksfx");
    if (kind == ModuleTextKind::Instrument && (plugInFormat || nks))
    {
        // The module a plug-in format preset names is not compared: such files only ever hold
        // a whole instrument.
        if (!AM_Parser::scanHeaderKeys(data, fileModule, fileProduct)) return {kPresetNotRecognised, {}};
        if (productMatches(expectedProduct, fileProduct)) return {};
        return {kPresetOtherProduct, fileProduct};
    }

    // Judged by its extension alone; the contents are not looked at here.
    if (extension == ".tun")
    {
        if (module == "Tuning") return {};
        return {kPresetOtherModule, "Tuning"};
    }
    // Has its own code rather than kPresetCompatible, so a caller can tell an audio or script file
    // from a preset.
    if (isSpecialAcceptedFile(kind, extension, expectedProduct, module)) return {kPresetAcceptedFile, {}};
    return {kPresetNotRecognised, {}};
}

namespace
{
// The file mapped read-only; none for a missing, unreadable or empty file.
std::optional<AM_FileView::Buffer> mapPresetFile(const std::filesystem::path& path)
{
    // The error_code overloads report a missing or locked file through ec instead of throwing.
    std::error_code ec;
    // A folder or pipe is no preset file; mapping one would only log a stranger reason.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    // On failure file_size returns the largest possible value, not 0, so ec has to be tested too.
    if (std::filesystem::file_size(path, ec) == 0 || ec) return std::nullopt;
    AM_FileView::Buffer view = AM_FileView::createFileMapView(path);
    if (view.empty() || view.text().empty()) return std::nullopt;
    return view;
}
} // namespace

PresetCheckResult checkPresetFile(const std::filesystem::path& path, std::string_view expectedProduct,
                                  std::string_view expectedModule)
{
    // The mapping is held in a local until the return because text() is only a view into it. The
    // flags 0 and 1 leave ".nksf" and ".nksfx" out and let the plug-in formats in.
    const std::optional<AM_FileView::Buffer> view = mapPresetFile(path);
    if (!view) return {kPresetUnreadable, {}};
    return checkPresetData(path, view->text(), expectedProduct, expectedModule, 0, 1);
}

PresetFileText readFileToString(const std::filesystem::path& path, std::string_view moduleType,
                                std::string_view product)
{
    const std::optional<AM_FileView::Buffer> view = mapPresetFile(path);
    if (!view) return {};
    PresetFileText read;
    // Copied, since the mapping ends with this function while the text goes to the caller. Note
    // that module comes before product in this function's parameters, the reverse of
    // checkPresetData.
    read.text.assign(view->text());
    read.code = checkPresetData(path, read.text, product, moduleType, 0, 1).code;
    return read;
}

std::int32_t checkPresetFolder(const std::filesystem::path& directory, std::string_view expectedProduct,
                               std::string_view expectedModule)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        // Skips only this entry and does not stop the walk from descending into it, so a file
        // "a.kpz" inside a hidden folder is still checked.
        if (name.starts_with('.') || name == "__MACOSX") continue;
        // Kept apart from ec, which controls the loop. An entry whose type cannot be read is
        // treated as a file and goes on to the file check.
        std::error_code typeError;
        if (it->is_directory(typeError)) continue;
        // Accepted files let the walk go on; the first refusal ends it.
        if (const std::int32_t error =
                clipboardErrorForCode(checkPresetFile(it->path(), expectedProduct, expectedModule).code))
            return error;
    }
    return 0;
}

// The two code sets overlap in value but not in meaning: 3 is an accepted file here and becomes 0,
// while 4 and 5 become 3. A check code must therefore not be passed on as a clipboard code
// unconverted.
std::int32_t clipboardErrorForCode(std::int32_t code)
{
    switch (code)
    {
    case kPresetCompatible:
    case kPresetAcceptedFile:
        return 0;
    case kPresetOtherProduct:
        return 1;
    case kPresetOtherModule:
        return 2;
    default:
        return 3;
    }
}

} // namespace AM_Presets
