#pragma once

// Where each entry of a sound set goes when it is installed: presets of a sub-product into
// that sub-product's preset folder, NKS presets and previews into the NKS library folders,
// documentation, module presets, wavetables and tuning files into their own folders.
//
// A map is built once per archive from the running product's names and the set's
// sub-products and then asked entry by entry. It only names folders; the installer checks
// every final path against its folder again before it writes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_FileArchive
{

class FolderMap
{
public:
    enum Kind : std::uint32_t
    {
        KeepLayout = 1,       // 0 and 1: the folder keeps its layout below the destination
        SubProduct = 2,       // the second level names a sub-product
        SubProductPreview = 3 // as SubProduct, and preview files move into ".previews" folders
    };

    struct Row
    {
        std::filesystem::path folder; // top-level folder name inside the archive
        std::uint32_t domain = 0;
        std::uint32_t type = 0;
        std::uint32_t kind = 0;
        std::filesystem::path destination; // empty in the templates
        std::string subProduct;             // empty in the templates
    };

    struct Target
    {
        std::filesystem::path destinationFolder;
        std::filesystem::path relativePath; // below destinationFolder; may be empty
    };

    // The directory finder's signature (type, domain, maker, product, sub-product, mode);
    // tests put in a finder that fails where the real one cannot be made to.
    using Finder = std::function<std::optional<std::filesystem::path>(
        std::int32_t, std::int32_t, std::string_view, std::string_view, std::string_view, std::int32_t)>;

    static const std::vector<Row>& templates();

    // One row per template and sub-product whose folder the finder resolves; each one it
    // cannot resolve is logged and left out. Nothing is created.
    static FolderMap build(const std::string& manufacturer, const std::string& mainProduct,
                           const std::vector<std::string>& subProducts, const Finder& finder = {});

    // The folder and relative path of an archive entry, none when no row takes it.
    std::optional<Target> map(const std::filesystem::path& entry, const std::vector<std::string>& subProducts,
                              bool includeNks) const;

    const std::vector<Row>& rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};

} // namespace AM_FileArchive
