/*
 * Reads an NKS map, a text of comma-separated keyword lines, and fills the NKS tables of the
 * database from it. parseNksMap loads the file and parseNksMapText walks its lines, keeping the
 * current kind and version, by which the row writers check types and modes before they insert. A
 * writer returns 0 or 1, which the parser adds to its error count, so a bad line is logged and
 * parsing goes on. Failures to read the file or to store kind or version throw to the caller
 * instead.
 */
#include "presets/tags/AM_NksMap.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "AM_Files/NKS_Taxonomy.h"
#include "ObjectLibrary/AM_STD_Log.h"
#include "ObjectLibrary/AM_STD_String.h"

namespace AM_Tags
{

namespace
{
constexpr const char* kSpace = " \t\r\n\v\f";

// Gives an empty string for text of white space only. Past that check find_last_not_of must find a
// byte, so the length cannot wrap.
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Pieces between the separator bytes; a separator at the end gives no empty last piece.
std::vector<std::string> split(const std::string& text, const char* separators)
{
    // "a,b," gives "a" and "b", ",a" gives an empty piece and "a", and empty text gives no pieces.
    // Quote characters mean nothing here, so a comma inside a quoted argument splits it too.
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (from < text.size())
    {
        const std::size_t at = text.find_first_of(separators, from);
        if (at == std::string::npos)
        {
            pieces.push_back(text.substr(from));
            break;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return pieces;
}

// The insert's own step result: anything but done is one error of the writer, logged with
// SQLite's result code.
std::int32_t stepRow(AM_Sqlite::statement& s, std::int32_t line, const char* writer, const char* ending = "")
{
    // Calls SQLite directly instead of statement::step, which would throw: a refused row, such as
    // a constraint failure, becomes a count of 1 with its result code in the log. A returned row
    // counts as an error as well.
    const int result = sqlite3_step(s.get());
    if (result == SQLITE_DONE) return 0;
    AM_STD::logPrintf("ERROR(line %d): %s - query returned %d%s", line, writer, result, ending);
    return 1;
}

// kind is 0 for a synth and 1 for an effect, version 0 to 2, as parseNksMapText numbers them.
bool validMode(const std::string& mode, std::int32_t kind, std::int32_t version)
{
    return NKS_Taxonomy::isCorrectMode(mode, kind, version);
}

// minFields and maxFields count the keyword itself, so "Mode" with one argument has 2 fields.
// argumentsInText only goes into the error message and decides nothing.
struct Keyword
{
    const char* name;
    std::size_t minFields;
    std::size_t maxFields;
    std::int32_t argumentsInText;
};

// The minimums also guard the writers, which index args without checking: a "Category" line has at
// least 4 fields, so args[0] to args[2] exist. Lowering one means changing the writer too. Only
// "Category" may leave out its last argument, the sub type.
const Keyword kKeywords[] = {
    {"Category", 4, 5, 4},    {"MonoCategory", 5, 5, 4}, {"PolyCategory", 5, 5, 4},
    {"Application", 3, 3, 2}, {"Feature", 3, 3, 2},      {"Character", 3, 3, 2},
    {"CategoryMode", 4, 4, 3}, {"Type", 3, 3, 2},        {"Mode", 2, 2, 1},
};
} // namespace

// Has no WHERE, so it sets every row of tagGlobals. A failure throws, and as parseNksMapText does
// not catch it, parsing stops there.
void setNKSKind(std::int32_t value, const AM_Sqlite::database& db)
{
    AM_Sqlite::exec(db, "UPDATE tagGlobals SET NKSKind=" + std::to_string(value) + ";");
}

void setNKSVersion(std::int32_t value, const AM_Sqlite::database& db)
{
    AM_Sqlite::exec(db, "UPDATE tagGlobals SET NKSVersion=" + std::to_string(value) + ";");
}

// Maps a category pair of the library to an NKS type pair. mapType is 0 for "Category", 1 for
// "MonoCategory" and 2 for "PolyCategory". Needs at least three args; a missing fourth is stored
// as an empty sub type, not as NULL.
std::int32_t createTypeMap(std::int32_t line, const std::vector<std::string>& args, const AM_Sqlite::database& db,
                           std::int32_t kind, std::int32_t version, std::int64_t mapType)
{
    const std::string& category = args[0];
    const std::string& subCategory = args[1];
    const std::string& type = args[2];
    const std::string subType = args.size() > 3 ? args[3] : std::string();
    // Checked before the statement is prepared, so a wrong type never touches the database.
    if (!NKS_Taxonomy::isCorrectType(type, subType, kind, version))
    {
        AM_STD::logPrintf("ERROR(%d): '%s':'%s' is not a correct NKS type! (mapped from '%s':'%s')", line,
                          type.c_str(), subType.c_str(), category.c_str(), subCategory.c_str());
        return 1;
    }
    try
    {
        AM_Sqlite::statement s(db, "INSERT INTO NKSTypes(maptype,category,subcategory,type,subtype) VALUES(?,?,?,?,?);");
        s.bind_int64(1, mapType);
        s.bind_text(2, category);
        s.bind_text(3, subCategory);
        s.bind_text(4, type);
        s.bind_text(5, subType);
        return stepRow(s, line, "createTypeMap");
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("ERROR(line %d): createTypeMap - sqlite error:%s\n", line, e.what());
        return 1;
    }
}

// Features and applications share one table, and the row does not say which it was; the flag only
// picks the kind the mode is checked against, 1 for an application and 0 for a feature.
std::int32_t createFeatureApplicationMap(std::int32_t line, const std::vector<std::string>& args,
                                         const AM_Sqlite::database& db, bool application, std::int32_t version)
{
    try
    {
        AM_Sqlite::statement s(db, "INSERT INTO NKSFeatureApplicationModes(feature,mode) VALUES(?,?);");
        s.bind_text(1, args[0]);
        s.bind_text(2, args[1]);
        // The check stands after the binds, so a statement that cannot be prepared is reported
        // ahead of a wrong mode. Returning before the step leaves no row behind.
        if (!validMode(args[1], application ? 1 : 0, version))
        {
            AM_STD::logPrintf("ERROR(line %d): '%s' is not a correct NKS mode! (mapped from feature:'%s')", line,
                              args[1].c_str(), args[0].c_str());
            return 1;
        }
        return stepRow(s, line, "createFeatureOrApplicationMap");
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("ERROR(line %d): createFeatureApplicationMap - sqlite error:%s\n", line, e.what());
        return 1;
    }
}

// Here the mode is checked against the kind of the map itself, so the same line can pass in a
// synth map and fail in an effect map.
std::int32_t createCharacterMap(std::int32_t line, const std::vector<std::string>& args, const AM_Sqlite::database& db,
                                std::int32_t kind, std::int32_t version)
{
    try
    {
        AM_Sqlite::statement s(db, "INSERT INTO NKSCharacterModes(character,mode) VALUES(?,?);");
        s.bind_text(1, args[0]);
        s.bind_text(2, args[1]);
        if (!validMode(args[1], kind, version))
        {
            AM_STD::logPrintf("ERROR(line %d): '%s' is not a correct NKS mode! (mapped from character:'%s')", line,
                              args[1].c_str(), args[0].c_str());
            return 1;
        }
        return stepRow(s, line, "createCharacterMap");
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("ERROR(line %d): createCharacterMap - sqlite error:%s\n", line, e.what());
        return 1;
    }
}

// Needs three args: category, sub category and mode. Only the mode is checked; the category pair
// is stored as it stands.
std::int32_t createCategoryModeMap(std::int32_t line, const std::vector<std::string>& args,
                                   const AM_Sqlite::database& db, std::int32_t kind, std::int32_t version)
{
    try
    {
        AM_Sqlite::statement s(db, "INSERT INTO NKSCategoryModes(category,subcategory,mode) VALUES(?,?,?);");
        s.bind_text(1, args[0]);
        s.bind_text(2, args[1]);
        s.bind_text(3, args[2]);
        if (!validMode(args[2], kind, version))
        {
            AM_STD::logPrintf("ERROR(line %d): '%s' is not a correct NKS mode! (mapped from '%s':'%s')", line,
                              args[2].c_str(), args[0].c_str(), args[1].c_str());
            return 1;
        }
        return stepRow(s, line, "createCategoryModeMap");
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("ERROR(line %d): createCategoryModeMap - sqlite error:%s\n", line, e.what());
        return 1;
    }
}

// Stores a type that belongs to the product as a whole, with no category mapped to it. Both args
// must be present, which the exact field count of "Type" ensures.
std::int32_t addPreDefinedType(std::int32_t line, const std::vector<std::string>& args, const AM_Sqlite::database& db,
                               std::int32_t kind, std::int32_t version)
{
    if (!NKS_Taxonomy::isCorrectType(args[0], args[1], kind, version))
    {
        AM_STD::logPrintf("ERROR(line %d):  '%s':'%s' is not a correct predefined NKS type!", line, args[0].c_str(),
                          args[1].c_str());
        return 1;
    }
    try
    {
        AM_Sqlite::statement s(db, "INSERT INTO NKSPreDefinedTypes(type,subtype) VALUES(?,?);");
        s.bind_text(1, args[0]);
        s.bind_text(2, args[1]);
        return stepRow(s, line, "addPreDefinedType");
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("ERROR(line %d): addPreDefinedType - sqlite error:%s\n", line, e.what());
        return 1;
    }
}

// Takes the single mode text instead of the argument list, since "Mode" has just one argument.
std::int32_t addPreDefinedMode(std::int32_t line, const std::string& mode, const AM_Sqlite::database& db,
                               std::int32_t kind, std::int32_t version)
{
    try
    {
        AM_Sqlite::statement s(db, "INSERT INTO NKSPreDefinedModes(mode) VALUES(?);");
        s.bind_text(1, mode);
        if (!validMode(mode, kind, version))
        {
            AM_STD::logPrintf("ERROR(line %d): '%s' is not a correct predefinded NKS mode!", line, mode.c_str());
            return 1;
        }
        return stepRow(s, line, "addPreDefinedMode", "\n");
    }
    catch (const std::runtime_error& e)
    {
        AM_STD::logPrintf("Tags::addPreDefinedMode - sqlite error:%s\n", e.what());
        return 1;
    }
}

// Goes through the text once, so a kind or version line affects only the lines below it; rows
// already inserted are not checked again. There is no transaction here: rows of good lines stay
// when others fail, and a caller that wants all or nothing has to open one. The error count goes
// to the log only.
void parseNksMapText(const std::string& text, const std::string& pathForLog, const AM_Sqlite::database& db)
{
    setNKSVersion(1, db);
    // Until a kind line says otherwise the product counts as the effect tagGlobals starts with.
    std::int32_t kind = 1;
    // Must match the value stored by setNKSVersion above; 1 stands for "1.5".
    std::int32_t version = 1;
    bool kindSeen = false, versionSeen = false, headerChecked = false;
    std::int32_t errors = 0;
    std::int32_t lineNumber = 0;

    // Every line end byte starts a new line, so CR LF files number their lines 1, 3, 5...
    std::size_t from = 0;
    // from may equal the size, which is still a valid start for substr; the last line sets it to
    // size + 1, which ends the loop.
    while (from <= text.size())
    {
        const std::size_t at = text.find_first_of("\r\n", from);
        const std::string raw = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        from = at == std::string::npos ? text.size() + 1 : at + 1;
        // Text that ends in a line end leaves an empty rest, which is not counted as a line. Empty
        // text ends here at once, with version 1 stored and no errors.
        if (at == std::string::npos && raw.empty()) break;
        ++lineNumber;
        const std::string line = trimmed(raw);
        // One slash at the start is enough to make a line a comment.
        if (line.empty() || line[0] == '/') continue;

        std::vector<std::string> fields = split(line, ",");
        for (auto& f : fields)
            f = trimmed(f);
        // split gives at least one piece for a line that is not empty, so fields[0] exists; for a
        // line of just "," it is an empty keyword, which is reported as not recognized.
        const std::string& keyword = fields[0];
        if (keyword == "Synth" || keyword == "FX")
        {
            kind = keyword == "FX" ? 1 : 0;
            kindSeen = true;
            setNKSKind(kind, db);
            AM_STD::logPrintf("NKSMapping: %s", keyword.c_str());
            continue;
        }
        // The whole field must match, so "NKSVersion = 1.0" with spaces ends up as an unknown
        // keyword.
        if (keyword == "NKSVersion=1.0" || keyword == "NKSVersion=1.5" || keyword == "NKSVersion=2.0")
        {
            version = keyword == "NKSVersion=1.0" ? 0 : keyword == "NKSVersion=1.5" ? 1 : 2;
            versionSeen = true;
            setNKSVersion(version, db);
            // "NKSVersion=" has 11 characters, so this logs just "1.0".
            AM_STD::logPrintf("NKSMapping: NKS Version %s", keyword.c_str() + 11);
            continue;
        }
        const Keyword* known = nullptr;
        for (const Keyword& k : kKeywords)
            if (keyword == k.name) known = &k;
        if (!known)
        {
            AM_STD::logPrintf("ERROR(line %d): keyword %s not recognized.", lineNumber, keyword.c_str());
            ++errors;
            continue;
        }
        // Done once, at the first known map keyword. A missing header line costs one error each,
        // but the keyword is still handled, with the defaults kind 1 and version 1.
        if (!headerChecked)
        {
            headerChecked = true;
            if (!kindSeen)
            {
                AM_STD::logPrintf("ERROR: NKSMap needs 'Synth' or 'FX' before map keywords.");
                ++errors;
            }
            if (!versionSeen)
            {
                AM_STD::logPrintf("ERROR: NKSMap needs 'NKSVersion=1.0' or 'NKSVersion=1.5' before map keywords.");
                ++errors;
            }
        }
        const bool application = keyword == "Application";
        // Without a kind line the default 1 applies, so "Application" passes and "Feature" is
        // refused.
        if ((application && kind == 0) || (keyword == "Feature" && kind != 0))
        {
            const std::string hint = application ? " use 'Feature' instead." : " use 'Application' instead.";
            AM_STD::logPrintf(("ERROR(line %d): used keyword %s in an effect!" + hint).c_str(), lineNumber,
                              keyword.c_str());
            ++errors;
            continue;
        }
        if (fields.size() < known->minFields || fields.size() > known->maxFields)
        {
            AM_STD::logPrintf("ERROR(line %d): keyword %s expects %d arguments.", lineNumber, keyword.c_str(),
                              known->argumentsInText);
            ++errors;
            continue;
        }
        std::vector<std::string> args;
        bool emptyArgument = false;
        for (std::size_t i = 1; i < fields.size(); ++i)
        {
            // An argument stands between quote characters: its first and last byte go.
            if (fields[i].empty()) emptyArgument = true;
            args.push_back(fields[i].size() < 2 ? std::string() : fields[i].substr(1, fields[i].size() - 2));
        }
        if (emptyArgument)
        {
            AM_STD::logPrintf("ERROR(line %d): keyword %s has an empty argument.", lineNumber, keyword.c_str());
            ++errors;
            continue;
        }
        // The final else stands for "Mode", the one keyword of the table not named above it; a new
        // entry in kKeywords needs its own branch here or it is stored as a mode.
        if (keyword == "Category")
            errors += createTypeMap(lineNumber, args, db, kind, version, 0);
        else if (keyword == "MonoCategory")
            errors += createTypeMap(lineNumber, args, db, kind, version, 1);
        else if (keyword == "PolyCategory")
            errors += createTypeMap(lineNumber, args, db, kind, version, 2);
        else if (application || keyword == "Feature")
            errors += createFeatureApplicationMap(lineNumber, args, db, application, version);
        else if (keyword == "Character")
            errors += createCharacterMap(lineNumber, args, db, kind, version);
        else if (keyword == "CategoryMode")
            errors += createCategoryModeMap(lineNumber, args, db, kind, version);
        else if (keyword == "Type")
            errors += addPreDefinedType(lineNumber, args, db, kind, version);
        else
            errors += addPreDefinedMode(lineNumber, args[0], db, kind, version);
    }
    AM_STD::logPrintf("nksmap file '%s' parsed with %d errors.", pathForLog.c_str(), errors);
}

// Throws when the file cannot be opened, before anything is written to the database.
void parseNksMap(const std::u16string& path, const AM_Sqlite::database& db)
{
    const std::string file = AM_STD::wideToUtf8(path);
    // Binary, so that CR LF arrives as two bytes on every platform and the logged line numbers do
    // not depend on it.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the NKS map " + file);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read the NKS map " + file);
    parseNksMapText(text, file, db);
}

} // namespace AM_Tags
