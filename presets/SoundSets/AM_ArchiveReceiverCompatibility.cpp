/*
 * Decides whether an opened sound-set archive may be installed into the running plug-in, and picks
 * the name shown for it. The archive's config keys are compared with the plug-in's info in a fixed
 * order: main product, minimum version, then sub-product. The first test that fails logs its
 * reason and ends in false, and a standard exception thrown by the checks ends the same way.
 */
#include "presets/SoundSets/AM_ArchiveReceiver.h"

#include "AM_Files/AM_FileArchive.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <boost/algorithm/string/join.hpp>

#include <cstdint>
#include <exception>
#include <vector>

namespace Key = AM_FileArchive::ConfigKey;

namespace
{

constexpr const char* kSiblingProduct = "Quint2";
constexpr const char* kDarkEdition = "QuintNoir";

// The stored value as T; a value of another type throws boost::bad_any_cast, which the
// check reports as the set's error.
template <class T>
const T& valueOf(const AM_FileArchive::Reader& reader, const char* key)
{
    // The pointer is dereferenced without a test, so callers first make sure that the key exists.
    return boost::any_cast<const T&>(*reader.getUserData(key));
}

} // namespace

bool AM_ArchiveReceiver::isCompatible(const AM_FileArchive::Reader& reader) const
{
    const PlugInInfo& info = viewMan_.plugInInfo();
    // Declared outside the try so that the handler can print it; it is still empty if title()
    // itself throws.
    std::string title;
    try
    {
        title = reader.title();
        bool sibling = false;
        if (!reader.getUserData(Key::kMainProduct))
        {
            // An archive without a main product key can still pass as an NKS previews archive for
            // this sub-product, and then skips the version test.
            if (reader.isNksPreviewsArchive(info.subProduct)) return true;
            logFormatted("ERROR: soundset '{}' hasn't required key '{}'", title, Key::kMainProduct);
            return false;
        }
        const auto& mainProduct = valueOf<std::string>(reader, Key::kMainProduct);
        if (mainProduct != info.mainProduct)
        {
            // This works one way only: kDarkEdition takes sets made for kSiblingProduct, not the
            // reverse. The sub-product list below still has to agree.
            if (info.mainProduct == kDarkEdition && mainProduct == kSiblingProduct)
            {
                logFormatted("NOTE: found QuintNoir compatible soundset");
                sibling = true;
            }
            else
            {
                logFormatted("ERROR: soundset '{}' product {} not compatible with product {}", title, mainProduct,
                             info.mainProduct);
                return false;
            }
        }

        // The key is optional, and an equal version passes: a required 5 accepts 5 and rejects 4.
        if (reader.getUserData(Key::kMinProductVersion))
        {
            const auto required = valueOf<std::uint32_t>(reader, Key::kMinProductVersion);
            if (info.version < required)
            {
                logFormatted("ERROR: product version {} is smaller than required value {} in soundset '{}' key '{}'",
                             info.version, required, title, Key::kMinProductVersion);
                return false;
            }
        }

        if (!reader.getUserData(Key::kSubProduct))
        {
            logFormatted("ERROR: soundset '{}' hasn't required key '{}'", title, Key::kSubProduct);
            return false;
        }
        const auto& subs = valueOf<std::vector<std::string>>(reader, Key::kSubProduct);
        if (sibling)
        {
            // One extra sub-product in the list is enough to refuse a sibling set.
            if (subs.size() == 1 && subs.front() == kSiblingProduct) return true;
            logFormatted("ERROR: can only install Quint2 only soundsets in QuintNoir. Soundset '{}' has subproduts '{}'",
                         title, boost::algorithm::join(subs, ", "));
            return false;
        }
        for (const std::string& sub : subs)
            if (sub == info.subProduct) return true;
        logFormatted("ERROR: subproduct {} not compatible with soundset '{}' subproducts '{}'", info.subProduct, title,
                     boost::algorithm::join(subs, ", "));
        return false;
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR: soundset '{}' produced error {}", title, e.what());
        return false;
    }
}

void AM_ArchiveReceiver::takeDisplayName(const AM_FileArchive::Reader& reader)
{
    if (const auto* title = reader.userData<std::string>(Key::kTitle))
        itemName_ = *title;
    else
        itemName_ = reader.path().stem().string();
}
