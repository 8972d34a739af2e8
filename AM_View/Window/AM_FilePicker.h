#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/AM_Dialogs.h"

// What our own file and folder picker knows, apart from its window: the folder it shows,
// that folder's entries (".." first when there is a parent, then the folders, then the
// files the request's type lets through, each group in the natural order of file lists,
// hidden names left out), and how a choice or a typed path is answered.
//
// Everything goes through the file system calls of the standard library: a name typed or
// read from a folder is only ever a path, never a command. A folder that cannot be read
// leaves the picker where it was, with a line saying why (problem()).
class AM_FilePicker
{
public:
    struct Entry
    {
        std::filesystem::path path;
        std::string name; // as shown: valid UTF-8
        bool folder = false;
        bool parent = false; // the ".." entry
    };

    // What a confirmation did.
    enum class Step
    {
        Stayed,  // nothing to take; problem() may say why
        Entered, // the picker now shows another folder
        Chosen,  // chosen() holds the answer
    };

    explicit AM_FilePicker(const AM_FileDialogRequest& request);

    // The lower-case extensions (with their dot) of a pattern such as "*.wav; *.AIF";
    // "*" or "*.*" lets every file through (an empty list).
    static std::vector<std::string> extensionsOf(const std::string& pattern);

    bool picksFolders() const { return foldersOnly; }
    // Whether a file of this name is one the request asks for (any file without a type).
    bool accepts(const std::filesystem::path& file) const;

    // Shows a folder; false, with problem() set and the picker unchanged, when it cannot
    // be read.
    bool open(const std::filesystem::path& folder);
    // Re-reads the folder shown.
    bool refresh() { return open(current); }

    const std::filesystem::path& folder() const { return current; }
    const std::vector<Entry>& entries() const { return listed; }
    const std::string& problem() const { return problemLine; }
    const std::optional<std::filesystem::path>& chosen() const { return answer; }
    // "Sample (*.wav)", "All files", or empty for a folder picker.
    std::string typeLine() const;

    // The entry's own action: a folder (or "..") is entered, a file chosen.
    Step activate(std::size_t index);
    // OK with the typed text: empty takes the folder shown (folder picker); a folder is
    // entered (file picker) or chosen (folder picker); an existing file of the request's
    // type is chosen (file picker). Anything else stays, with a line saying why.
    Step confirm(const std::string& typed);

    // A typed text as a path: "~" and "~/..." start at the home folder, a relative text at
    // the folder shown; "." and ".." are folded away.
    std::filesystem::path resolve(const std::string& typed) const;

private:
    std::vector<std::string> extensions;
    std::string typeDescription;
    std::string typePattern;
    bool hasType = false;
    bool foldersOnly = false;
    std::filesystem::path current;
    std::vector<Entry> listed;
    std::string problemLine;
    std::optional<std::filesystem::path> answer;
};
