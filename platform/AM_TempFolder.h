#pragma once

#include <filesystem>
#include <optional>

// The user's private temporary folder: "com.ostra-<uid>" under $XDG_RUNTIME_DIR when that is
// an absolute folder of ours, else under $TMPDIR or /tmp. It is created with mode 0700 and
// accepted only when it is a real folder (not a link), owned by the user and closed to
// everyone else; anything else gives no value and one log line. Promise folders and other
// files that must not be seen or swapped by other users go there.
namespace AM_TempFolder
{
std::optional<std::filesystem::path> userTempFolder();
}
