#pragma once

// The editor's receiver of dropped or chosen sound-set archives. So far it decides whether
// a set was made for the running product and names the set for the user; the caller
// decides what the user sees of a refusal, the reasons go to the debug log.

#include "AM_Files/AM_FileArchiveReader.h"
#include "ObjectLibrary/iAM_ViewMan.h"

#include <string>

class AM_ArchiveReceiver
{
public:
    // The product's names and version are read from the view manager at every check.
    explicit AM_ArchiveReceiver(const iAM_ViewMan& viewMan) : viewMan_(viewMan) {}

    // True when the set's main product, minimum version and sub-products admit the running
    // product (or the set is this product's NKS previews archive). Every refusal is one log
    // line naming the set by its title; nothing throws.
    bool isCompatible(const AM_FileArchive::Reader& reader) const;

    // The set's "title", else the stem of the archive's path.
    void takeDisplayName(const AM_FileArchive::Reader& reader);
    const std::string& itemName() const { return itemName_; }

private:
    const iAM_ViewMan& viewMan_;
    std::string itemName_;
};
