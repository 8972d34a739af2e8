/*
 * Returns build facts fixed at compile time, with a fallback for each definition the build does
 * not supply.
 */
#include "AM_View/Controls/AM_BuildInfo.h"

#ifndef SARVO_VERSION_WORD
// Zero unpacks as version 0.0.0.
#define SARVO_VERSION_WORD 0
#endif
#ifndef SARVO_GIT_BRANCH
#define SARVO_GIT_BRANCH "unknown"
#endif
#ifndef SARVO_GIT_HASH
#define SARVO_GIT_HASH "unknown"
#endif
#ifndef SARVO_BUILD_NUMBER
#define SARVO_BUILD_NUMBER "unknown"
#endif

namespace AM_BuildInfo
{
std::uint32_t versionWord()
{
    return SARVO_VERSION_WORD;
}
const char* branchName()
{
    return SARVO_GIT_BRANCH;
}
const char* fullCommitHash()
{
    return SARVO_GIT_HASH;
}
// Indexes the hash definition directly, so it must be a string literal of at least seven
// characters; "unknown" has exactly seven.
const char* shortCommitHash()
{
    // The first seven characters, as git abbreviates.
    static const char shortHash[8] = {
        SARVO_GIT_HASH[0], SARVO_GIT_HASH[1], SARVO_GIT_HASH[2], SARVO_GIT_HASH[3],
        SARVO_GIT_HASH[4], SARVO_GIT_HASH[5], SARVO_GIT_HASH[6], '\0'};
    return shortHash;
}
const char* buildNumber()
{
    return SARVO_BUILD_NUMBER;
}
} // namespace AM_BuildInfo
