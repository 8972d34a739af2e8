#include "AM_Files/AM_FileArchiveVerifyReport.h"

#include "AM_Files/AM_FilesystemSupport.h"
#include "ObjectLibrary/AM_STD_Log.h"

#include <fstream>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace AM_FileArchive
{
namespace
{
constexpr const char* kLineEnd = "\r\n";

// A report that has no file goes to the debug log, one log line per report line; the
// blank separator lines only matter in the file.
void logReport(const VerifyResult& result)
{
    std::ostringstream text;
    printVerifyResult(result, text);
    const std::string all = text.str();
    const std::string_view lineEnd(kLineEnd);
    for (std::size_t at = 0; at < all.size();)
    {
        std::size_t end = all.find(lineEnd, at);
        if (end == std::string::npos) end = all.size();
        if (end > at) AM_STD::logText(all.substr(at, end - at).c_str());
        at = end + lineEnd.size();
    }
}
} // namespace

void printVerifyResult(const VerifyResult& result, std::ostream& out)
{
    const std::string path = result.path.string();
    if (!result.problems.empty())
    {
        out << "verify for path " << path << " reported " << result.problems.size() << " problem(s):" << kLineEnd
            << kLineEnd;
        for (const std::string& problem : result.problems) out << problem << kLineEnd << std::flush;
    }
    else
    {
        out << "verify for path " << path << " passed.";
    }
    out << kLineEnd << kLineEnd << "manifest:" << kLineEnd << kLineEnd;
    for (const std::string& note : result.notes) out << note << kLineEnd << std::flush;
}

fs::path verifyReportPath(const fs::path& source)
{
    std::string text = source.string();
    if (!text.empty() && text.back() == fs::path::preferred_separator) text.pop_back();
    return fs::path(text + kVerifyReportSuffix);
}

void writeVerifyReports(const std::vector<VerifyResult>& results, const ReportOpener& open)
{
    for (const VerifyResult& result : results)
    {
        const fs::path report = verifyReportPath(result.path);
        std::ofstream out(report, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            logReport(result);
            continue;
        }
        printVerifyResult(result, out);
        out.close();
        if (result.problems.empty()) continue;
        if (open)
            open(report);
        else
            AM_FilesystemSupport::openInShell(report);
    }
}

} // namespace AM_FileArchive
