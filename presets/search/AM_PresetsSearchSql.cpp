/*
 * Turns the text a user types into a WHERE condition with "?" placeholders and the list of
 * patterns that fill them. tokenizeSearchText cuts the text into tokens; searchTextCondition walks
 * them, copies operators into the SQL and hands terms to containsCondition or patternCondition.
 * Both build a LIKE pattern and pass it through normalizedLikeCondition, which tests one or two
 * Unicode forms. Placeholders and params must stay in step: the pattern for a "?" is pushed in the
 * order in which the "?" is written.
 */
#include "presets/search/AM_PresetsSearchSql.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <utf8proc.h>

namespace AM_Presets
{

const std::array<std::string_view, 5> searchOperators{"NOT", "AND", "OR", "(", ")"};

const std::map<std::string, std::int32_t, std::less<>> searchFieldCodes{
    {"*", 1},    {"any", 1},    {"all", 1},  {"name", 2},  {"author", 3},
    {"bank", 4}, {"desc", 5},   {"description", 5}, {"use", 6}, {"usage", 6},
};

namespace
{

constexpr std::array<const char*, 5> kAllColumns{"name", "author", "desc", "use", "bank"};

const char* columnOf(std::int32_t fieldCode)
{
    switch (fieldCode)
    {
    case 2: return "name";
    case 3: return "author";
    case 4: return "bank";
    case 5: return "desc";
    case 6: return "use";
    default: return nullptr;
    }
}

// Compares whole tokens with their case, so "or" and a quoted "AND", which still carries its
// quotes, are searched as text.
bool isOperator(const std::string& token)
{
    return std::find(searchOperators.begin(), searchOperators.end(), token) != searchOperators.end();
}

std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A quoted value without its first and last characters (a lone quote becomes empty).
std::string_view unquoted(std::string_view value)
{
    if (value.empty() || value.front() != '"') return value;
    return value.size() < 2 ? std::string_view() : value.substr(1, value.size() - 2);
}

using Normalizer = utf8proc_uint8_t* (*)(const utf8proc_uint8_t*);

std::string normalized(const std::string& text, Normalizer form)
{
    // utf8proc allocates the result with malloc and returns null on failure, so free() is the
    // deleter and null becomes an empty string.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> out(
        form(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str())), &std::free);
    return out ? std::string(reinterpret_cast<const char*>(out.get())) : std::string();
}

} // namespace

std::string toNFC(const std::string& text) { return normalized(text, utf8proc_NFC); }
std::string toNFD(const std::string& text) { return normalized(text, utf8proc_NFD); }

// One pass with three states: inQuotes, inToken (a token is being collected) and keyPending (the
// last token is a key still without a value). For "name:foo (bar)" the tokens are "name:", "foo",
// "(", "bar" and ")".
std::vector<std::string> tokenizeSearchText(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string token;
    bool inQuotes = false, inToken = false, keyPending = false;
    int depth = 0;
    const auto emit = [&] {
        tokens.push_back(token);
        token.clear();
    };
    for (const char c : text)
    {
        if (c == ' ' && !inQuotes)
        {
            if (inToken)
            {
                emit();
                inToken = false;
            }
            else if (keyPending)
            {
                // A blank right after a key drops the key, so "name: foo" searches for "foo" alone
                // in all columns.
                tokens.pop_back();
                keyPending = false;
            }
        }
        else if ((c == '(' || c == ')') && !inQuotes)
        {
            if (inToken)
            {
                emit();
                inToken = false;
            }
            else if (keyPending)
                return {};
            tokens.emplace_back(1, c);
            depth += c == '(' ? 1 : -1;
            // A ")" before its "(" would close the statement's own subquery and let what
            // follows escape the folder, tag and junk conditions.
            if (depth < 0) return {};
        }
        else if (c == '"')
        {
            if (inQuotes)
            {
                token += c;
                emit();
                inQuotes = false;
                inToken = false;
            }
            else
            {
                // A quote inside a token ends that token: ab"c d" gives ab and then "c d". inToken
                // stays true for the quoted part.
                if (inToken)
                    emit();
                else
                    inToken = true;
                token += c;
                inQuotes = true;
                keyPending = false;
            }
        }
        else if ((c == ':' || c == '=') && !inQuotes)
        {
            token += c;
            if (keyPending) return {};
            emit();
            inToken = false;
            keyPending = true;
        }
        else
        {
            token += c;
            inToken = true;
            keyPending = false;
        }
    }
    if (inToken && !token.empty()) emit();
    if (keyPending) tokens.pop_back();
    if (depth != 0) tokens.clear();
    return tokens;
}

// An extra AND is written only where two operands meet without an operator: "a NOT b" becomes a
// AND NOT b, while in "a OR b" the operator clears afterOperand and nothing is added.
std::string searchTextCondition(const std::vector<std::string>& tokens, std::vector<std::string>& params)
{
    std::string sql;
    // Something that ends an operand stands before: a term or ")".
    bool afterOperand = false;
    for (std::size_t i = 0; i < tokens.size();)
    {
        const std::string& token = tokens[i];
        if (isOperator(token))
        {
            if ((token == "NOT" || token == "(") && afterOperand) sql += " AND ";
            sql += " " + token + " ";
            afterOperand = token == ")";
            ++i;
            continue;
        }
        if (afterOperand) sql += " AND ";
        afterOperand = true;
        const char last = token.empty() ? '\0' : token.back();
        // The token after a key is taken as its value even when it spells an operator, so
        // "name:OR" looks for "OR" in the names. A closed quoted term ends in its quote, so a
        // colon inside it makes no key.
        if ((last == ':' || last == '=') && i + 1 < tokens.size())
        {
            const auto field = searchFieldCodes.find(asciiLower(token.substr(0, token.size() - 1)));
            const auto condition = last == ':' ? containsCondition : patternCondition;
            // An unknown key is ordinary text: "foo:bar" is searched as a whole in all five
            // columns.
            if (field != searchFieldCodes.end())
                sql += condition(field->second, tokens[i + 1], params);
            else
                sql += condition(1, token + tokens[i + 1], params);
            i += 2;
            continue;
        }
        sql += containsCondition(1, token, params);
        ++i;
    }
    return sql;
}

std::string containsCondition(std::int32_t fieldCode, std::string_view value, std::vector<std::string>& params)
{
    return normalizedLikeCondition(fieldCode, "%" + escapeLikeText(unquoted(value)) + "%", params);
}

std::string patternCondition(std::int32_t fieldCode, std::string_view value, std::vector<std::string>& params)
{
    // Escaping comes before the wildcards are put in; the other way round the new "%" and "_"
    // would be escaped too. "a*5%" becomes "a*5\%" and then "a%5\%", with the last sign literal.
    std::string pattern = escapeLikeText(unquoted(value));
    std::replace(pattern.begin(), pattern.end(), '*', '%');
    std::replace(pattern.begin(), pattern.end(), '?', '_');
    return normalizedLikeCondition(fieldCode, pattern, params);
}

std::string normalizedLikeCondition(std::int32_t fieldCode, const std::string& pattern,
                                    std::vector<std::string>& params)
{
    const std::string nfd = toNFD(pattern);
    const std::string nfc = toNFC(pattern);
    // Equal forms, as with plain ASCII, need only one test. Text that is not valid UTF-8 yields
    // two empty strings, which are equal too, so the pattern goes on as it came.
    if (nfd == nfc) return likeCondition(fieldCode, pattern, params);
    if (fieldCode == 1)
    {
        // The parentheses keep the ORs together when AND or NOT stands next to the condition. Five
        // columns with two forms each push ten patterns.
        std::string sql = "(";
        for (const char* column : kAllColumns)
        {
            if (sql.size() > 1) sql += " OR ";
            sql += std::string(column) + " LIKE ? ESCAPE '\\' OR " + column + " LIKE ? ESCAPE '\\'";
            params.push_back(nfc);
            params.push_back(nfd);
        }
        return sql + ")";
    }
    const char* column = columnOf(fieldCode);
    // An unknown code returns before anything is pushed, which keeps params in step with the
    // placeholders.
    if (!column) return {};
    params.push_back(nfc);
    params.push_back(nfd);
    return std::string("(") + column + " LIKE ? ESCAPE '\\' OR " + column + " LIKE ? ESCAPE '\\')";
}

std::string likeCondition(std::int32_t fieldCode, const std::string& pattern, std::vector<std::string>& params)
{
    if (fieldCode == 1)
    {
        std::string sql = "(";
        for (const char* column : kAllColumns)
        {
            if (sql.size() > 1) sql += " OR ";
            sql += std::string(column) + " LIKE ? ESCAPE '\\'";
            params.push_back(pattern);
        }
        return sql + ")";
    }
    const char* column = columnOf(fieldCode);
    if (!column) return {};
    params.push_back(pattern);
    return std::string(column) + " LIKE ? ESCAPE '\\'";
}

std::string escapeLikeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        // The backslash needs escaping as well, or a typed one would act on the character after
        // it: "50%\a" becomes "50\%\\a".
        if (c == '%' || c == '_' || c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out;
}

} // namespace AM_Presets
