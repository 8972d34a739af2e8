#include "presets/search/AM_PresetsSearchLists.h"

#include "presets/search/AM_PresetsSearchList.h"

namespace AM_Presets
{
namespace
{
constexpr std::int32_t kHistoryEntries = 10;

void createSearchLists(Database::Impl& impl)
{
    if (impl.searchHistory && impl.savedSearches) return;
    impl.searchHistory = std::make_shared<SearchHistory>(impl.owner(), kHistoryEntries);
    impl.savedSearches = std::make_shared<SavedSearches>(impl.owner());
    if (impl.searchHistory->hasValidTable())
        impl.searchHistory->load();
    else
        impl.searchHistory->createTable();
    // The predefined searches go in before the load, so that the loaded list holds them;
    // into a new table they go after it is created.
    if (impl.savedSearches->hasValidTable())
    {
        impl.savedSearches->installPredefinedSearches();
        impl.savedSearches->load();
    }
    else
    {
        impl.savedSearches->createTable();
        impl.savedSearches->installPredefinedSearches();
    }
}
} // namespace

void installSearchLists(Database::Impl& library)
{
    library.hooks.createSearchLists = createSearchLists;
    library.hooks.reloadSearchLists = [](Database::Impl& impl) {
        if (impl.searchHistory) impl.searchHistory->load();
        if (impl.savedSearches) impl.savedSearches->load();
    };
    library.hooks.writeDeferredSearches = [](Database::Impl& impl)
    {
        if (impl.searchHistory) impl.searchHistory->writeDeferred();
        if (impl.savedSearches) impl.savedSearches->writeDeferred();
    };
}

} // namespace AM_Presets
