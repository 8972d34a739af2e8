/*
 * Turns the JSON of an archive's configuration into typed values, words a verification report
 * about the same keys, and stores and loads install receipts. Reading is lenient: a key that is
 * missing or of the wrong type is logged and left unset while the rest goes on. Checking is
 * stricter and records each finding as a problem or a note in the VerifyResult. Both paths throw
 * inside helpers and catch at one place, in readConfigValues and checkConfigValues. Receipt
 * writing and reading share installReceiptPath, so both derive the same file from manufacturer,
 * product and title.
 */
#include "AM_Files/AM_FileArchiveConfig.h"

#include "AM_Files/AM_FileView.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "platform/AM_DirectoryFinder.h"

#include <cctype>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;
using nlohmann::json;

namespace AM_FileArchive
{
namespace
{

std::string pathText(const fs::path& path)
{
    return path.string();
}

// A missing key or a wrong type leaves values without the key; the function reports this to the
// log only, so a caller has to test for the value when it uses it.
void readText(AM_UserDataMixIn& values, const json& config, const char* key, const std::string& where)
{
    const auto found = config.find(key);
    if (found == config.end())
        logFormatted("Warning: {} missed key '{}' in config file.", where, key);
    else if (found->is_string())
        values.setUserData(key, found->get<std::string>());
    else
        logFormatted("Error: config file of {} key '{}' is not of type string.", where, key);
}

// Accepts a lone string as a list of one, so "sub_product": "A" is stored as the vector {"A"}. The
// throw for a non-text element leaves through here to the catch in readConfigValues, which ends
// the reading of the whole configuration.
void readList(AM_UserDataMixIn& values, const json& config, const char* key, const std::string& where)
{
    const auto found = config.find(key);
    if (found == config.end())
        logFormatted("Warning: {} missed key '{}' in config file.", where, key);
    else if (found->is_array())
        values.setUserData(key, found->get<std::vector<std::string>>()); // a non-text element throws
    else if (found->is_string())
        values.setUserData(key, std::vector<std::string>{found->get<std::string>()});
    else
        logFormatted("Warning: wrong type of key '{}' in config file of archive {}.", key, where);
}

void readInteger(AM_UserDataMixIn& values, const json& config, const char* key, const std::string& where)
{
    const auto found = config.find(key);
    // Only JSON integers pass: 2 is stored, while 2.0 and "2" are logged as the wrong type.
    if (found == config.end())
        logFormatted("Warning: {} missed key '{}' in config file.", where, key);
    else if (found->is_number_integer())
        values.setUserData(key, static_cast<std::int32_t>(found->get<std::int64_t>()));
    else
        logFormatted("Error: config file of {} key '{}' is not of type integer.", where, key);
}

// std::stoi with the texts the log lines have always shown.
std::int32_t toInteger(const std::string& field)
{
    try
    {
        return std::stoi(field);
    }
    catch (const std::invalid_argument&)
    {
        throw std::invalid_argument("invalid stoi argument");
    }
    catch (const std::out_of_range&)
    {
        throw std::out_of_range("stoi argument out of range");
    }
}

// Splits the text at its dots, converts up to three fields and stores them packed, with absent
// fields as 0. "1.2" gives the parts 1, 2, 0 and so (1 << 16) | (2 << 8) | 0 = 66048.
void readVersion(AM_UserDataMixIn& values, const json& config, const char* key, const std::string& where)
{
    const auto found = config.find(key);
    if (found == config.end())
    {
        logFormatted("Warning: {} missed key '{}' in config file.", where, key);
        return;
    }
    if (!found->is_string())
    {
        logFormatted("Error: key '{}' of config file '{}' is not of type string.", key, where);
        return;
    }
    const std::string text = found->get<std::string>();
    // An empty version leaves the key unset without a log line.
    if (text.empty()) return;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t dot; (dot = text.find('.', start)) != std::string::npos; start = dot + 1)
        fields.push_back(text.substr(start, dot - start));
    // Adds the text behind the last dot, if there is some: "1.2" ends with the field "2", while
    // for "1.2." start equals the size and the fields stay "1" and "2".
    if (start < text.size()) fields.push_back(text.substr(start));
    if (fields.empty() || fields.size() > 3) return;
    try
    {
        std::int32_t parts[3] = {0, 0, 0};
        for (std::size_t i = 0; i < fields.size(); ++i)
            parts[i] = toInteger(fields[i]);
        // Reached only when all fields have converted. An empty field, as the first one in ".5",
        // makes toInteger throw, and the key stays unset instead of holding half a version.
        values.setUserData(key, packVersion(parts[0], parts[1], parts[2]));
    }
    catch (const std::exception& e)
    {
        logFormatted("Error: config file of {} key '{}' value '{}' creates exception: '{}'.", where, key,
                     text, e.what());
    }
}

bool isSpace(char c)
{
    // The cast is needed because std::isspace is undefined for negative values, which bytes of
    // non-ASCII text have where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Cuts white space at both ends: " ab " gives begin 1, end 3 and "ab". For a text of spaces only,
// begin runs up to end, the second loop does nothing and the result is empty.
std::string trimmed(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A missing key is a problem only when required, otherwise a note; a wrong type or surrounding
// white space is a problem in either case.
void checkText(const json& config, const char* key, bool required, VerifyResult& result)
{
    const auto found = config.find(key);
    if (found == config.end())
    {
        if (required)
            result.problems.push_back(fmt::format("config: missing key '{}'.", key));
        else
            result.notes.push_back(fmt::format("config: key '{}' not set.", key));
        return;
    }
    if (!found->is_string())
    {
        result.problems.push_back(fmt::format("config: key '{}' is not of type string.", key));
        return;
    }
    const std::string value = found->get<std::string>();
    const std::string clean = trimmed(value);
    if (value != clean)
        result.problems.push_back(fmt::format(
            "config: key '{}' has value '{}' which should be trimmed to '{}'.", key, value, clean));
    else
        result.notes.push_back(fmt::format("config: key '{}' has value '{}'.", key, value));
}

// Accepts the same two forms as readList. An array element that is not text throws to
// checkConfigValues, which records the file as malformed and leaves out the checks that would have
// followed.
void checkList(const json& config, const char* key, VerifyResult& result)
{
    const auto found = config.find(key);
    if (found == config.end())
        result.problems.push_back(fmt::format("config: missing key '{}'.", key));
    else if (found->is_array())
        result.notes.push_back(fmt::format("config: key '{}' has values: ['{}'].", key,
                                           fmt::join(found->get<std::vector<std::string>>(), "', '")));
    else if (found->is_string())
        result.notes.push_back(
            fmt::format("config: key '{}' has value '{}'.", key, found->get<std::string>()));
    else
        result.problems.push_back(fmt::format("config: wrong type of key '{}'.", key));
}

// Goes through the characters itself instead of converting, so it refuses texts that readVersion
// takes: "1.2b" is a problem here, whereas std::stoi reads its second field as 2. The values of
// the fields are not checked against the bits packVersion keeps.
void checkVersion(const json& config, const char* key, VerifyResult& result)
{
    const auto found = config.find(key);
    if (found == config.end())
    {
        result.problems.push_back(fmt::format("config: missing key '{}'.", key));
        return;
    }
    if (!found->is_string())
    {
        result.problems.push_back(fmt::format("config: key '{}' is not of type string.", key));
        return;
    }
    const std::string value = found->get<std::string>();
    const std::string formatProblem = fmt::format(
        "config: key '{}' value '{}' has not the correct format of 'x', 'x.x' or 'x.x.x'", key, value);
    int dots = 0;
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        const char c = value[i];
        if (c == '.')
        {
            // Catches a leading dot and two in a row; in "1..2" the dot at index 2 follows the one
            // at index 1. A trailing dot can only be seen after the loop.
            if (i == 0 || value[i - 1] == '.')
            {
                result.problems.push_back(formatProblem);
                return;
            }
            ++dots;
        }
        else if (c < '0' || c > '9')
        {
            result.problems.push_back(
                fmt::format("config: key '{}' has invalid string value '{}'.", key, value));
            return;
        }
    }
    if (value.empty() || value.back() == '.' || dots > 2)
        result.problems.push_back(formatProblem);
    else
        result.notes.push_back(fmt::format("config: key '{}' has value '{}'.", key, value));
}

// The note shows the number after the same narrowing to 32 bits that readInteger applies, thus the
// value a reader would hold.
void checkInteger(const json& config, const char* key, VerifyResult& result)
{
    const auto found = config.find(key);
    if (found == config.end())
        result.problems.push_back(fmt::format("config: missing key '{}'.", key));
    else if (!found->is_number_integer())
        result.problems.push_back(fmt::format("config: key '{}' is not of type integer.", key));
    else
        result.notes.push_back(fmt::format("config: key '{}' has value '{}'.", key,
                                           static_cast<std::int32_t>(found->get<std::int64_t>())));
}

} // namespace

// The type decides which keys are read: a locale has just its language and revision, a sound set
// the long list below. True means that the JSON was an object of an acceptable type, not that all
// its keys were found.
bool readConfigValues(AM_UserDataMixIn& values, const fs::path& archivePath, std::string_view bytes)
{
    const std::string where = pathText(archivePath);
    try
    {
        const json config = json::parse(bytes.begin(), bytes.end());
        // find on an array or a number simply returns end(), so without this test such a file
        // would pass as a configuration with every key missing. The throw leads to the same log
        // line and result as a parse error.
        if (!config.is_object()) throw std::runtime_error("config is not a JSON object");
        const auto type = config.find(ConfigKey::kType);
        if (type != config.end() && type->is_string())
        {
            const std::string typeText = type->get<std::string>();
            if (typeText == kLocaleType)
            {
                readText(values, config, ConfigKey::kLanguage, where);
                readInteger(values, config, ConfigKey::kRevision, where);
                return true;
            }
            if (typeText != kSoundSetType) return false;
        }
        else
        {
            // A missing or non-text type is logged but not fatal: reading goes on as for a sound
            // set. Only a text that names another type ends it with false.
            logFormatted("Error: config file of '{}' hasn't required key '{}'.", where, ConfigKey::kType);
        }
        readText(values, config, ConfigKey::kManufacturer, where);
        readText(values, config, ConfigKey::kMainProduct, where);
        readList(values, config, ConfigKey::kSubProduct, where);
        readVersion(values, config, ConfigKey::kMinProductVersion, where);
        for (const char* key :
             {ConfigKey::kTitle, ConfigKey::kAuthor, ConfigKey::kCopyright, ConfigKey::kDescription})
            readText(values, config, key, where);
        readInteger(values, config, ConfigKey::kRevision, where);
        readText(values, config, ConfigKey::kFactoryContent, where);
        readText(values, config, ConfigKey::kInstallNksContent, where);
        return true;
    }
    catch (const std::exception& e)
    {
        // Values set before the exception stay in place, so after false the reader may still hold
        // some of the keys.
        logFormatted("Error: config file malformed - {}", e.what());
        return false;
    }
}

// An absent file and an empty one differ: no bytes at all gives "not found", while an empty text
// fails to parse and is reported as malformed.
void checkConfigValues(const std::optional<std::string_view>& bytes, VerifyResult& result)
{
    if (!bytes)
    {
        result.problems.push_back(fmt::format("config: file '{}' not found", kConfigFileName));
        return;
    }
    result.notes.push_back(fmt::format("'{}' found.", kConfigFileName));
    try
    {
        const json config = json::parse(bytes->begin(), bytes->end());
        if (!config.is_object()) throw std::runtime_error("config is not a JSON object");
        checkText(config, ConfigKey::kType, true, result);
        checkText(config, ConfigKey::kManufacturer, true, result);
        checkText(config, ConfigKey::kMainProduct, true, result);
        checkList(config, ConfigKey::kSubProduct, result);
        checkVersion(config, ConfigKey::kMinProductVersion, result);
        checkText(config, ConfigKey::kTitle, true, result);
        checkText(config, ConfigKey::kAuthor, false, result);
        checkText(config, ConfigKey::kCopyright, false, result);
        checkText(config, ConfigKey::kDescription, false, result);
        checkInteger(config, ConfigKey::kRevision, result);
    }
    catch (const std::exception& e)
    {
        // Findings added before the exception remain in the report, with this problem after them.
        result.problems.push_back(fmt::format("config: file malformed: '{}'", e.what()));
    }
}

std::string titleOf(const AM_UserDataMixIn& values, const fs::path& archivePath)
{
    // The file name serves only when no title is stored as a string; a stored empty title is
    // returned as it is.
    if (const auto* title = values.userData<std::string>(ConfigKey::kTitle)) return *title;
    return archivePath.filename().string();
}

// Peels the path from its end: first the fixed suffix, then the product name. For product "Foo",
// "/x/Foo_NKS_Previews.zip" leaves "/x/Foo", which ends in "Foo". Whatever stands before the
// product name is not looked at, and an archive without entries passes the last loop.
bool isNksPreviewsArchive(const fs::path& archivePath, const std::vector<Entry>& entries,
                          const std::string& productName)
{
    static constexpr std::string_view kSuffix = "_NKS_Previews.zip";
    const std::string text = archivePath.string();
    // The size test must come first: for a shorter text the subtraction would wrap round and
    // compare would throw std::out_of_range.
    if (text.size() < kSuffix.size() ||
        text.compare(text.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return false;
    const std::string_view front = std::string_view(text).substr(0, text.size() - kSuffix.size());
    if (front.size() < productName.size() ||
        front.compare(front.size() - productName.size(), productName.size(), productName) != 0)
        return false;
    // Compares the first nine characters, the length of ".previews", so longer names starting that
    // way pass too. A shorter name compares as different.
    for (const Entry& entry : entries)
        if (entry.name.generic_string().compare(0, 9, ".previews") != 0) return false;
    return true;
}

std::string receiptFileName(const std::string& title)
{
    // Also protects name.front() below, which needs at least one character.
    if (title.empty()) return "_";
    std::string name = title;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    // A leading dot would make the receipt a hidden file on Unix: ".a" becomes "_a".
    if (name.front() == '.') name.front() = '_';
    return name;
}

std::optional<fs::path> installReceiptPath(const std::string& manufacturer, const std::string& mainProduct,
                                           const std::string& title)
{
    // Since the mode is Create, merely looking for a receipt can create the folder too.
    const auto folder = SFindDirectory(DirectoryType::Receipts, DirectoryDomain::Common, manufacturer,
                                       mainProduct, "", DirectoryCreateMode::Create);
    if (!folder) return std::nullopt;
    // The extension is appended to the text, not set through the path, so a title with a dot keeps
    // its end: "Vol.2" becomes "Vol.2.json".
    return *folder / fs::u8path(receiptFileName(title) + ".json");
}

bool writeInstallReceipt(const std::string& manufacturer, const std::string& mainProduct,
                         const std::string& subProduct, std::uint32_t packedVersion, const std::string& title,
                         std::int32_t revision, const InstallTimes& times,
                         const std::vector<std::string>* placedFiles)
{
    json receipt;
    receipt["LastInstallDateStarted"] = times.started;
    receipt["LastInstallDateFinished"] = times.finished;
    receipt["manufacturer"] = manufacturer;
    receipt["main_product"] = mainProduct;
    receipt["sub_product"] = subProduct;
    receipt["title"] = title;
    receipt["min_product_version"] = packedVersion;
    receipt["revision"] = revision;
    // A null pointer leaves the key out, while an empty list is written as an empty array, so a
    // reader can tell "not recorded" from "nothing placed".
    if (placedFiles) receipt["placed_files"] = *placedFiles;
    const auto path = installReceiptPath(manufacturer, mainProduct, title);
    if (!path) return false;
    std::string text;
    try
    {
        // dump throws for text that is not valid UTF-8. It runs before the file is opened with
        // trunc, so such a failure leaves an earlier receipt untouched.
        text = receipt.dump(4);
    }
    catch (const std::exception& e)
    {
        logFormatted("ERROR(writeInstallReceipt): {}", e.what());
        return false;
    }
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

std::optional<json> readInstallReceipt(const std::string& manufacturer, const std::string& mainProduct,
                                       const std::string& title)
{
    const auto path = installReceiptPath(manufacturer, mainProduct, title);
    if (!path) return std::nullopt;
    std::error_code ec;
    // Sorts out the ordinary case of no receipt before mapping, so that only an existing file can
    // lead to a parse error.
    if (!fs::is_regular_file(*path, ec)) return std::nullopt;
    const AM_FileView::Buffer view = AM_FileView::createFileMapView(*path);
    // The json owns copies of its strings and may outlive view.
    return json::parse(view.text());
}

} // namespace AM_FileArchive
