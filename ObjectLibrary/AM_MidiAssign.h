#pragma once

#include "ObjectLibrary/AM_Name32.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The MIDI assignment map: which controller on which channel moves which parameter,
// and a small layout of controller pages.
//
// Two copies live in memory, the engine's (owned by the product's audio preferences)
// and the editor's (owned by its preference view). Only the engine writes the file;
// the editor sends it each change, and re-reads the file when the write counter moved.
// The file mutex serialises every read and write of the file in the process; the
// map's own mutex guards its arrays while they change and while the engine's
// controller handling reads them.
class AM_MIDIAssign
{
public:
    static constexpr std::int32_t kMaxAssignments = 1024;
    static constexpr std::int32_t kMaxPages = 128;

    struct Assignment
    {
        std::uint8_t channel;        // 1..16, 0 for any channel
        std::uint8_t controller;     // 0..127; for Continuous14bit the one 32 higher is the fine part
        std::int32_t parameter;      // parameter id, negative for none
        std::uint8_t mode;           // index into modeLabels
        std::uint8_t page;           // 0 for none
        std::uint8_t controllerType; // index into controllerTypeLabels
        std::uint8_t readMark[2];    // 1 when read from a file, 0 when made by MIDI learn
        std::uint8_t pageOnly;       // acts only while its page is the current page
    };
    static_assert(offsetof(Assignment, parameter) == 4);
    static_assert(offsetof(Assignment, mode) == 8);
    static_assert(offsetof(Assignment, pageOnly) == 13);
    static_assert(sizeof(Assignment) == 16);

    struct Page
    {
        char name[24]; // at most 23 characters
        std::uint8_t number;
        std::uint8_t targets[4]; // page left, page right, and the two other directions
    };
    static_assert(offsetof(Page, number) == 24);
    static_assert(sizeof(Page) == 29);

    // The names the file uses for parameters, from the engine or the editor.
    class Provider
    {
    public:
        struct Module
        {
            std::int32_t number = -1;
            std::string shortName;
            std::string longName;
        };
        struct Parameter
        {
            std::int32_t id = -1;
            std::int32_t moduleIndex = -1;
            // The short name first, then any alternative names.
            std::vector<std::string> shortNames;
            std::string longName;
        };
        virtual std::int32_t getNumParameters() const = 0;
        virtual std::optional<Parameter> getParameter(std::int32_t index) const = 0;
        virtual std::optional<Module> findModule(std::string_view shortName) const = 0;
        virtual std::optional<Module> getModule(std::int32_t number) const = 0;

    protected:
        ~Provider() = default;
    };

    AM_MIDIAssign();
    ~AM_MIDIAssign();
    AM_MIDIAssign(const AM_MIDIAssign&) = delete;
    AM_MIDIAssign& operator=(const AM_MIDIAssign&) = delete;

    // All operations below take the map by pointer and throw std::invalid_argument for a
    // null map.

    // Reads the file into the map; false (map untouched) when it is missing or empty.
    static bool readFile(const std::filesystem::path& path, AM_MIDIAssign* map, const Provider& provider);
    // Replaces the assignments, and the pages when the text has page lines.
    static bool setFromText(const char* text, AM_MIDIAssign* map, const Provider& provider);
    // True and out filled when the line is an assignment naming a known parameter or none.
    static bool parseLine(const char* line, Assignment* out, const Provider& provider);
    // Replaces the file with the map's contents; the old file stays whole when the write
    // fails.
    static bool writeFile(const std::filesystem::path& path, AM_MIDIAssign* map, const Provider& provider);
    // One assignment line with its line feed, as the file has it; out holds 512 bytes.
    // Returns the length.
    static std::int32_t writeLine(char* out, const Assignment& assignment, const Provider& provider);
    static void removeAssignment(AM_MIDIAssign* map, const Assignment* assignment);
    static void removeParameter(AM_MIDIAssign* map, std::int32_t parameterId);

    // Raised after every successful write of a file; the map's version for the editor.
    static std::uint32_t writeCounter();

    // Label tables shared by the file and the editor's assignment menus.
    static const std::array<AM_Name32, 15>& modeLabels();
    static const std::array<AM_Name32, 4>& controllerTypeLabels();
    static const std::array<AM_Name32, 16>& channelLabels();
    static const std::array<AM_Name32, 159>& controllerLabels();

    std::mutex mutex;
    Assignment* assignments; // kMaxAssignments, tracked allocation
    std::int32_t assignmentCount = 0;
    Page* pages; // kMaxPages, tracked allocation
    std::int32_t pageCount = 0;
    char header[128] = {};
    std::uint32_t headerLength = 0;
    std::int32_t active = 1;
};

// The file of the maker and sub-name in the support folder; no value when the folder
// cannot be found.
std::optional<std::filesystem::path>
getMidiAssignPath(std::string_view makerName, std::string_view productName, std::string_view subName);
