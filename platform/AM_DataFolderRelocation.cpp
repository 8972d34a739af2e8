/*
 * Helps the user point the program at a data folder that look-ups no longer find.
 * relocateDataFolderIfMissing probes two folders and hands over to relocateDataFolder, which asks,
 * opens the folder picker, checks the pick with isValidDataFolder and saves it through
 * storeDataPath. An invalid pick can lead back to the picker, while a failed store ends with a
 * message naming the support page. That page's address is the only state kept here, shared between
 * threads under a mutex.
 */
#include "platform/AM_DataFolderRelocation.h"

#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_Dialogs.h"
#include "platform/AM_DirectoryFinder.h"

#include <mutex>

namespace fs = std::filesystem;

namespace
{
// Guards gSupportPage. The getter returns a copy made under the lock, so a later change cannot
// touch a text already handed out.
std::mutex gAddressMutex;
std::string gSupportPage = "https://www.ostra.com/support";
} // namespace

void setSupportPageAddress(const std::string& address)
{
    std::lock_guard lock(gAddressMutex);
    gSupportPage = address;
}

std::string supportPageAddress()
{
    std::lock_guard lock(gAddressMutex);
    return gSupportPage;
}

bool relocateDataFolder(const AM_PluginNames& names)
{
    const std::string product(names.product.view());
    const std::string dataName = product + ".data";

    // The answer is an optional, and an empty one compares unequal to Yes, so a box that reported
    // no button counts as a refusal.
    if (showMessageBoxText(dataName + " missing",
                           "Couldn't find " + dataName + ". Do you want to manually search for the folder?",
                           MessageBoxButtons::Yes | MessageBoxButtons::No,
                           MessageBoxIcon::None) != MessageBoxButtons::Yes)
        return false;

    std::optional<fs::path> start;
    if (const auto binary =
            SFindDirectory(DirectoryType::BinaryPath, DirectoryDomain::User, names.maker.view(),
                           names.product.view(), names.subName.view(), DirectoryCreateMode::Create);
        binary && binary->has_parent_path())
        start = binary->parent_path();

    constexpr std::int32_t yesNo = MessageBoxButtons::Yes | MessageBoxButtons::No;
    for (;;)
    {
        const auto picked = showFolderDialog("Select " + dataName, start);
        if (!picked) return false;
        // A retry opens the picker at the last pick instead of the first start folder.
        start = picked;
        const fs::path& x = *picked;

        std::optional<fs::path> candidate;
        std::error_code ec;
        if (fs::is_directory(x, ec))
        {
            fs::path name = x.filename();
            if (name.empty()) // a pick that ends in a separator
                name = x.parent_path().filename();
            // With product Foo, picking /a/Foo.data takes it as it is, and picking /a takes
            // /a/Foo.data if that is a folder.
            if (name.string() == dataName)
                candidate = x;
            else if (fs::is_directory(x / dataName, ec))
                candidate = x / dataName;
        }
        if (!candidate || !isValidDataFolder(*candidate, product))
        {
            // Values and titles come from the same set and so share their order: index 0 is Yes, 1
            // is No. A box that reports no known button gives index 2, which the size check turns
            // into giving up.
            const auto values = messageBoxButtonValues(yesNo);
            const std::size_t index =
                runMessageBox(nullptr, {product + " Error", false},
                              {"Path " + x.string() + " isn't a valid path. It doesn't contain " + dataName +
                                   ". Do you want to select a different path?",
                               false},
                              messageBoxButtonTitles(yesNo), MessageBoxIcon::None);
            if (index < values.size() && values[index] == MessageBoxButtons::Yes) continue;
            return false;
        }

        if (storeDataPath(*candidate, product))
        {
            showMessageBoxText("Success",
                               "Successfully updated the path of " + dataName + " to " + candidate->string() +
                                   ". You might need to reload " + product +
                                   " or reopen the DAW project in order for the change to take effect.",
                               MessageBoxButtons::OK, MessageBoxIcon::None);
            return true;
        }
        AM_STD::logText("Could not update registry to change .data Path on Windows. This should be possible");
        showMessageBoxText(
            product + " Error",
            "Path " + x.string() +
                " seems to be valid but could not be set. Reinstall or check out the FAQ section on " +
                supportPageAddress() + " to solve this issue.",
            MessageBoxButtons::OK, MessageBoxIcon::Error);
        return false;
    }
}

void relocateDataFolderIfMissing(const AM_PluginNames& names)
{
    const auto find = [&](std::int32_t type)
    {
        return SFindDirectory(type, DirectoryDomain::User, names.maker.view(), names.product.view(),
                              names.subName.view(), DirectoryCreateMode::Create);
    };
    // A missing Data folder already settles it, so Support is then not looked up.
    if (!find(DirectoryType::Data) || !find(DirectoryType::Support)) relocateDataFolder(names);
}
