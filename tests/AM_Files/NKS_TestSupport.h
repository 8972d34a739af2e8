/*
 * Gives the NKS tests a capture for the debug log, a reader for fixture files and small builders
 * for byte sequences. The log takes a plain function as its sink, so the capture finds its lines
 * through one shared static pointer, and two captures must not be alive at the same time.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ObjectLibrary/AM_STD_Log.h"

namespace nks_test
{
// Collects the debug log's messages while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // The target is set before the sink is installed, so the first message already has a place
        // to go.
        current() = &lines;
        AM_STD::LogTesting::reset("");
        previous = AM_STD::LogTesting::setDebuggerSink(&collect);
    }
    ~LogCapture()
    {
        AM_STD::LogTesting::setDebuggerSink(previous);
        AM_STD::LogTesting::resetToUserDesktop();
        current() = nullptr;
    }
    // Everything logged; the log ends each message with a line feed of its own.
    std::string text() const
    {
        std::string all;
        for (const std::string& piece : lines)
            all += piece;
        return all;
    }
    std::vector<std::string> lines;

private:
    static std::vector<std::string>*& current()
    {
        // A static inside a function lets the header hold this pointer without a definition in a
        // source file.
        static std::vector<std::string>* target = nullptr;
        return target;
    }
    static void collect(const char* piece)
    {
        if (current()) current()->push_back(piece);
    }
    AM_STD::LogTesting::DebuggerSink previous = nullptr;
};

inline std::vector<std::uint8_t> readFixture(const std::string& name)
{
    // A file that can't be opened gives an empty vector, not an error.
    std::ifstream in(std::string(SARVO_TEST_DATA) + "/nks/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// A MessagePack fixstr.
inline std::vector<std::uint8_t> str(const std::string& text)
{
    std::vector<std::uint8_t> out(text.size() + 1);
    // The low five bits hold the length, so the text may have at most 31 bytes: "Bass" gives 0xa4.
    out[0] = static_cast<std::uint8_t>(0xa0 | text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i + 1] = static_cast<std::uint8_t>(text[i]);
    return out;
}

inline std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace nks_test
