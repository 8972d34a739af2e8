#pragma once

// The verification report: one plain-text file beside each verified source, lines ended by
// CR LF whatever the platform, so the file reads the same wherever the set travels. A
// report that lists problems is opened for the user; one that passed is only written.

#include "AM_Files/AM_FileArchive.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

namespace AM_FileArchive
{

inline constexpr const char* kVerifyReportSuffix = ".ostra-soundset-log.txt";

// The report format: a headline, the problems, then the manifest of notes.
void printVerifyResult(const VerifyResult& result, std::ostream& out);

// The source path with one trailing separator removed and the suffix appended.
std::filesystem::path verifyReportPath(const std::filesystem::path& source);

// Writes each result's report (an existing one is overwritten). A report that cannot be
// created goes to the debug log instead. Reports with problems are handed to
// open, by default the desktop's opener; its failure is ignored.
using ReportOpener = std::function<void(const std::filesystem::path&)>;
void writeVerifyReports(const std::vector<VerifyResult>& results, const ReportOpener& open = {});

} // namespace AM_FileArchive
