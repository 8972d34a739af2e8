#pragma once

#include <cstdint>
#include <string>

#include "AM_Files/AM_RiffFile.h"

class NKS_Data;

// Reads and writes the four chunks of an NKS preset file (RIFF form "NIKS"):
//   "NISI" sound information, "NICA" controller assignments, "PLID" plug-in id, each a
//   32-bit version word and a MessagePack map; "PCHK" the version word and the plug-in
//   state bytes.
// Reading finds the chunks by id in any order and handles them strictly in the order
// above; the first failure ends it. The versions read are written back by save.
// Neither the RIFF file nor the data is owned; an NKS_File serves one load or one save.
class NKS_File
{
public:
    // Throws FormatException "Not a NKS file" unless the form type is "NIKS".
    NKS_File(AM_RiffFile& file, NKS_Data& data);
    virtual ~NKS_File();

    void load();
    // Writes the chunks into the RIFF file object (validating the chunks first).
    void writeChunks();
    // writeChunks, then saves the file to the UTF-8 path; an existing file stays as it
    // was when anything fails.
    void save(const std::string& path);

    std::uint32_t getNISIVersion() const { return nisiVersion; }
    std::uint32_t getNICAVersion() const { return nicaVersion; }
    std::uint32_t getPLIDVersion() const { return plidVersion; }
    std::uint32_t getPCHKVersion() const { return pchkVersion; }

private:
    // The chunk's body without its version word, which goes to `version`.
    const AM_RiffFile::Chunk& takeChunk(const char (&id)[5], std::uint32_t& version);

    AM_RiffFile* file;
    NKS_Data* data;
    std::uint32_t nisiVersion = 1;
    std::uint32_t nicaVersion = 1;
    std::uint32_t plidVersion = 1;
    std::uint32_t pchkVersion = 1;
};
