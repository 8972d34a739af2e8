/*
 * Carries each log message from the calling thread to a log file, a debugger callback or stderr.
 * logPrintf collects its arguments and logWrite renders them through a LineSink; logText feeds
 * plain characters into the same sink. An ordinary message must pass admitMessage first, which
 * counts it and, on the first message, searches for the log file. Real-time threads branch off
 * before that and hand one finished line to AM_RealtimeLog. The counter, the file pointer and the
 * first-message flag are shared by all threads, and gSearchMutex guards the search and the resets.
 */
#include "ObjectLibrary/AM_STD_Log.h"

#include "ObjectLibrary/AM_RealtimeLog.h"

#include "ObjectLibrary/AM_XdgFolders.h"

// Symbolised through libbacktrace (the linked stack-trace library), which reads the
// debug information of position-independent code as well.
#define BOOST_STACKTRACE_LINK
#include <boost/stacktrace.hpp>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace AM_STD
{

namespace
{
constexpr std::int32_t kMaxMessages = 100000;
constexpr int kPieceLength = 250;
// Room for one conversion appended past the piece length without a check.
constexpr int kLineCapacity = 256 + 64;
const char* const kLogFileName = "SarvoPro.log";
const char* const kLogFolderName = "ostra-log";
const char* const kCapNotice = "The log has reached its limit of messages; later messages are dropped";

// Plain atomics and arrays only: messages may still arrive while static objects of
// the library are being destroyed (the allocator's closing report, late frees).
constinit std::atomic<std::int32_t> gMessageCount{0};
constinit std::atomic<bool> gFirstMessage{true};
constinit std::atomic<std::FILE*> gLogFile{nullptr};
// While this is null, pieces that have no log file go to toConsole.
constinit std::atomic<LogTesting::DebuggerSink> gDebuggerSink{nullptr};
constinit std::atomic<bool> gDesktopOverridden{false};
// Written by LogTesting::reset and read during the file search, both with gSearchMutex held.
char gDesktopOverride[4096];
std::mutex gSearchMutex;

// A plug-in shares the host's console: without a log file the messages go there only
// when SARVO_LOG_CONSOLE asks for it (any value but empty or "0").
bool consoleWanted()
{
    const char* v = std::getenv("SARVO_LOG_CONSOLE");
    return v && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

void toConsole(const char* text)
{
    if (consoleWanted()) std::fputs(text, stderr);
}

void toDebugger(const char* piece)
{
    if (LogTesting::DebuggerSink sink = gDebuggerSink.load(std::memory_order_acquire))
        sink(piece);
    else
        toConsole(piece);
}

std::optional<std::string> desktopFolder()
{
    if (gDesktopOverridden.load())
    {
        // An empty override stands for "no Desktop", so the search ends without a file.
        if (!gDesktopOverride[0]) return std::nullopt;
        return std::string(gDesktopOverride);
    }
    if (auto d = AM_XdgFolders::desktop()) return d->string();
    return std::nullopt;
}

std::string joinFolder(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// The user opts in by creating the file, or the folder, on the Desktop; we never
// create a log file on the Desktop itself.
std::FILE* findLogFile()
{
    // Runs with gSearchMutex held and gFirstMessage still true. Progress is therefore reported
    // with toConsole: a log call from here would enter admitMessage again and try to lock the same
    // mutex.
    const std::optional<std::string> desktop = desktopFolder();
    if (!desktop) return nullptr;
    std::string path;
    // Opening for reading only probes for the file; append mode would create it.
    std::FILE* file = openLogFile(*desktop, path, false);
    toConsole(("checking for existing log file on Desktop at: " + path + "\n").c_str());
    if (file)
    {
        // The probe handle is closed before the file is opened for appending, since that second
        // call may rename the file.
        std::fclose(file);
        file = openLogFile(*desktop, path, true);
        toConsole(("Log file on Desktop found at: " + path + ". Will only log if file exists.\n").c_str());
        if (!file) toConsole("Log file on Desktop is write protected\n");
        return file;
    }
    toConsole("No log file on Desktop found\n");
    const std::string folder = joinFolder(*desktop, kLogFolderName);
    // Only the folder has to exist here; the log file inside it is created on opening.
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return nullptr;
    file = openLogFile(folder, path, true);
    if (file) toConsole(("Logging into ostra-log directory " + folder + " on Desktop at " + path + "\n").c_str());
    return file;
}

// One message's line buffer. Pieces leave it at each line end of the message's own
// text and whenever more than kPieceLength characters are pending. On a real-time thread
// the message stays one line in the buffer and goes to the real-time log whole.
class LineSink
{
public:
    // The file pointer is read once, at construction. A sink for an ordinary message must
    // therefore be built after admitMessage, which may just have found the file.
    explicit LineSink(bool toRing = false)
        : file_(toRing ? nullptr : gLogFile.load(std::memory_order_acquire)), toRing_(toRing)
    {
    }

    void ordinary(char c)
    {
        if (toRing_)
        {
            // Line breaks become blanks to keep the message on one line. Whatever doesn't fit is
            // dropped, and the last place stays free for the terminator.
            if (n_ < kLineCapacity - 1) buf_[n_++] = c == '\n' || c == '\r' ? ' ' : c;
            return;
        }
        // Stored before the test, so a piece that ends at a line break carries that break with it.
        buf_[n_++] = c;
        if (c == '\n' || c == '\r' || n_ > kPieceLength) emit();
    }
    void text(const char* s)
    {
        while (*s)
            ordinary(*s++);
    }
    void number(const char* s, int len)
    {
        if (toRing_)
        {
            len = std::min(len, kLineCapacity - 1 - n_);
            if (len <= 0) return;
            std::memcpy(buf_ + n_, s, static_cast<std::size_t>(len));
            n_ += len;
            return;
        }
        // Pending text goes out first, so a rendered number isn't split between two pieces.
        if (n_ + len > kLineCapacity) emit();
        std::memcpy(buf_ + n_, s, static_cast<std::size_t>(len));
        n_ += len;
    }
    void real(double v, int decimals)
    {
        int kind;
        // NaN and values beyond the float range are sorted out before the cast, which would be
        // undefined for the latter. The null check name keeps test_Float from logging while this
        // line is being built.
        if (std::isnan(v))
            kind = 2;
        else if (std::fabs(v) > FLT_MAX)
            kind = 1; // beyond the float range: what the float test sees as infinite
        else
            kind = test_Float(static_cast<float>(v), nullptr);
        appendReal(kind, v, decimals);
    }
    void floats(const float* v)
    {
        if (!v)
        {
            number("NULL", 4);
            return;
        }
        for (int i = 0; i < 4; ++i)
        {
            if (i) number(" ", 1);
            // With a check name, an infinite, NaN, denormal or very large component also produces
            // a message of its own, written through a separate LineSink. That message uses only
            // %s, so it doesn't come back here.
            appendReal(test_Float(v[i], "logging"), v[i], 2);
        }
    }
    void wide(const AM_String* s) { text(detail::wideToAnsi(s).c_str()); }

    void finish()
    {
        if (toRing_)
        {
            buf_[n_] = 0;
            AM_RealtimeLog::postText(buf_);
            return;
        }
        if (file_)
        {
            // A message that ended with its own line break has already emptied the buffer, so no
            // blank line is added to the file. The debugger path below always gets a closing line
            // break, even for an empty buffer.
            if (n_ > 0) buf_[n_++] = '\n';
            if (n_ > 0)
                emit();
            else
                std::fflush(file_);
        }
        else
        {
            buf_[n_++] = '\n';
            emit();
        }
    }

private:
    void appendReal(int kind, double v, int decimals)
    {
        // Uses test_Float's codes: 1 is infinite, 2 is NaN; 0 and 3 (large but finite) are both
        // printed as digits.
        if (kind == 1)
            number("inf", 3);
        else if (kind == 2)
            number("NaN", 3);
        else
        {
            char tmp[40];
            number(tmp, DtoA(tmp, v, decimals));
        }
    }
    void emit()
    {
        if (file_)
        {
            std::fwrite(buf_, 1, static_cast<std::size_t>(n_), file_);
            // Flushed per piece, so text already emitted isn't lost in the stdio buffer if the
            // process dies.
            std::fflush(file_);
        }
        else
        {
            buf_[n_] = 0;
            toDebugger(buf_);
        }
        n_ = 0;
    }

    std::FILE* file_;
    bool toRing_;
    char buf_[kLineCapacity + 1];
    int n_ = 0;
};
// Counts the message; false when the process has used up its messages. The first
// message past the cap is replaced by one line that says so: a log that stops says why
// rather than ending at whatever came last.
bool admitMessage()
{
    // Each thread claims its own number n by compare-and-swap; on failure n is reloaded and tested
    // again. The counter comes to rest at kMaxMessages + 2, so it can't wrap.
    std::int32_t n = gMessageCount.load(std::memory_order_relaxed);
    do
    {
        if (n > kMaxMessages + 1) return false;
    } while (!gMessageCount.compare_exchange_weak(n, n + 1, std::memory_order_relaxed));

    // Double-checked: later messages pay only for one atomic load, while threads arriving during
    // the search wait at the mutex. The file pointer is stored before the flag is cleared, so
    // whoever sees false also sees the result of the search.
    if (gFirstMessage.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(gSearchMutex);
        if (gFirstMessage.load(std::memory_order_relaxed))
        {
            gLogFile.store(findLogFile(), std::memory_order_release);
            gFirstMessage.store(false, std::memory_order_release);
        }
    }
    // Numbers 0 to 100000 pass. Exactly one caller holds 100001 and writes the notice in place of
    // its message; later ones were turned away in the loop.
    if (n <= kMaxMessages) return true;
    LineSink sink;
    sink.text(kCapNotice);
    sink.finish();
    return false;
}
} // namespace

std::FILE* openLogFile(const std::string& folder, std::string& path, bool write)
{
    // Filled in before the file is opened, so the caller can name the path even when opening
    // fails.
    path = joinFolder(folder, kLogFileName);
    if (!write) return std::fopen(path.c_str(), "r");
    struct stat st;
    // The size is checked only on opening, not while the log grows. Renaming replaces an earlier
    // ".1" file, so one older log is kept. If it fails, the log simply goes on in the existing
    // file.
    if (::stat(path.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) >= kLogFileLimit)
        std::rename(path.c_str(), (path + ".1").c_str());
    return std::fopen(path.c_str(), "a");
}

void logWrite(const char* format, ArgList& args)
{
    if (!format) return;
    // Taken before admitMessage, so a real-time thread doesn't wait for the mutex or search for
    // files here, and its messages don't count towards the cap.
    if (AM_RealtimeLog::onRealtimeThread())
    {
        AM_RealtimeLog::countDebugLogCall();
        LineSink sink(true);
        detail::renderFormat(format, args, sink);
        sink.finish();
        return;
    }
    if (!admitMessage()) return;
    LineSink sink;
    detail::renderFormat(format, args, sink);
    sink.finish();
}

// The text isn't treated as a format, so percent signs come out as they are and no arguments are
// needed.
void logText(const char* text)
{
    if (!text) return;
    if (AM_RealtimeLog::onRealtimeThread())
    {
        AM_RealtimeLog::countDebugLogCall();
        AM_RealtimeLog::postText(text);
        return;
    }
    if (!admitMessage()) return;
    LineSink sink;
    while (*text)
        sink.ordinary(*text++);
    sink.finish();
}

void logPrintf(const char* format, ...)
{
    if (!format) return;
    ArgList args;
    va_list ap;
    va_start(ap, format);
    // Arguments are copied out of the va_list before anything is rendered. Pointers are copied,
    // not what they point to, so texts must stay valid until the call returns.
    args.collect(format, ap, false);
    va_end(ap);
    logWrite(format, args);
}

// The conversion in format has to be one that takes a pointer, and the pointer must lead to what
// that conversion reads.
void logArgs(const char* format, const void* const& pointer)
{
    logPrintf(format, pointer);
}

void logArgs(const char* format, const std::int32_t& a, const std::int32_t& b)
{
    logPrintf(format, a, b);
}

// Discards the message, but the caller still evaluates the arguments.
void debugPrintf(const char*, ...) {}

bool onRealtimeThread() noexcept
{
    return AM_RealtimeLog::onRealtimeThread();
}

namespace LogTesting
{
namespace
{
// Callers hold gSearchMutex. Exchanging the pointer for null takes the file out of use before it
// is closed, and setting the flag makes the next ordinary message search again.
void restart()
{
    if (std::FILE* f = gLogFile.exchange(nullptr)) std::fclose(f);
    gMessageCount.store(0);
    gFirstMessage.store(true);
}
} // namespace

void reset(const std::string& desktop)
{
    std::lock_guard<std::mutex> lock(gSearchMutex);
    // Longer paths are cut to 4095 characters, leaving room for the terminator.
    const std::size_t n =
        desktop.size() < sizeof gDesktopOverride - 1 ? desktop.size() : sizeof gDesktopOverride - 1;
    std::memcpy(gDesktopOverride, desktop.data(), n);
    gDesktopOverride[n] = 0;
    gDesktopOverridden.store(true);
    restart();
}

void resetToUserDesktop()
{
    std::lock_guard<std::mutex> lock(gSearchMutex);
    gDesktopOverridden.store(false);
    restart();
}

DebuggerSink setDebuggerSink(DebuggerSink sink)
{
    // Returns the previous callback so that the caller can put it back; null switches back to the
    // console.
    return gDebuggerSink.exchange(sink);
}

void setMessageCount(std::int32_t count)
{
    // Lets a caller jump close to the cap: after 100001, the next ordinary message becomes the
    // notice.
    gMessageCount.store(count);
}

std::int32_t messageCount()
{
    return gMessageCount.load();
}
} // namespace LogTesting

} // namespace AM_STD

// Classifies by the bit pattern: 1 for infinity, 2 for NaN, 3 for a magnitude above 100000,
// otherwise 0. Findings are logged only when checkName is given.
std::int32_t test_Float(float value, const char* checkName)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFFu)
    {
        if (mantissa == 0)
        {
            if (checkName) AM_STD::logPrintf("test_Float infinity at check %s", checkName);
            return 1;
        }
        if (checkName) AM_STD::logPrintf("test_Float NaN at check %s", checkName);
        return 2;
    }
    // A denormal is only reported; the function still goes on and returns 0 for it.
    if (exponent == 0 && mantissa != 0 && checkName)
        AM_STD::logPrintf("test_Float denormal at check %s", checkName);
    if (std::fabs(value) > 100000.0f)
    {
        // The name "printfdouble" silences this message but not the return value 3.
        if (checkName && std::strcmp(checkName, "printfdouble") != 0)
        {
            char text[128];
            std::snprintf(text, sizeof text, "%f - %s", static_cast<double>(value), checkName);
            AM_STD::logPrintf("test_Float BIGZAHL at %s", text);
        }
        return 3;
    }
    return 0;
}

std::int32_t printStackTrace()
{
    const std::string trace = boost::stacktrace::to_string(boost::stacktrace::stacktrace());
    // Passed as an argument, not as the format, so percent signs in symbol names aren't taken for
    // conversions. On an ordinary thread the sink emits the trace line by line.
    AM_STD::logPrintf("%s", trace.c_str());
    return 0;
}
