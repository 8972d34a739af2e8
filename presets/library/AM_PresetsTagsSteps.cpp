/*
 * Fills two hooks of the library with functions that build the tags database and load the tags
 * description.
 */
#include "presets/library/AM_PresetsTagsSteps.h"

#include "presets/tags/AM_TagsDatabase.h"

namespace AM_Presets
{

void installTagsSteps(Database::Impl& library)
{
    library.hooks.buildTagsDatabase = [](Database::Impl&, const std::u16string& tagListPath,
                                         const std::u16string& tagsDbPath, const std::u16string& nksMapPath) {
        // The database path goes first here, unlike in the hook.
        AM_Tags::createTagsDatabase(tagsDbPath, tagListPath, nksMapPath);
    };
    library.hooks.loadTagsDescription = [](Database::Impl& impl) { impl.tagsDescription().load(impl.database()); };
}

} // namespace AM_Presets
