#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The command-line style parser of wave-script lines.
//
// The interpreter registers its commands once per run, each with its arguments, and every
// argument writes straight into one of the interpreter's own variables; after a line is
// parsed the interpreter only reads those variables. A line is a command name (matched
// as a prefix, ignoring case), then up to 20 tokens: name=value, a quoted value (whose
// name is "value") or, for a command of one argument, =value. Names compare ignoring
// ASCII case. Defaults are the variables' values at registration (or, for an integer,
// another variable read at every line), restored before each line.
//
// A text argument points into the parser's token slots: it stays valid until the next
// line is parsed. Errors come back as result codes, with a message in the caller's
// 1024-byte buffer and in the debug log.
namespace os_CLP
{
enum Result : std::int32_t
{
    kOk = 0,
    kUnknownArgument = 1,
    kNothingGiven = 2,
    kBadValue = 3,
    kUnknownCommand = 4,
    kMissingArgument = 5,
};

// Same length, and equal once A-Z are folded to a-z.
bool equalsIgnoreCase(const char* a, const char* b);

class iArgument
{
public:
    iArgument(const char* name, bool required) : name(name), required(required ? 1 : 0) {}
    virtual ~iArgument() = default;

    virtual void printUsage() const = 0;
    virtual void reset()
    {
        given = false;
        if (!required) setDefault();
    }
    virtual std::int32_t check() const { return required && !given ? kMissingArgument : kOk; }
    virtual std::int32_t parse(const char* value) = 0;
    virtual void setDefault() = 0;

    const char* name;
    std::int32_t required;
    bool given = false;

protected:
    const char* requiredText() const { return required ? "required" : "optional"; }
};

class IntArgument : public iArgument
{
public:
    IntArgument(const char* name, std::int32_t* target, bool required, const std::int32_t* defaultFrom);
    void printUsage() const override;
    std::int32_t parse(const char* value) override;
    void setDefault() override;

private:
    std::int32_t* target;
    std::int32_t defaultValue;
    const std::int32_t* defaultFrom;
};

class FloatArgument : public iArgument
{
public:
    FloatArgument(const char* name, float* target);
    void printUsage() const override;
    std::int32_t parse(const char* value) override;
    void setDefault() override;

private:
    float* target;
    float defaultValue;
};

class StringArgument : public iArgument
{
public:
    StringArgument(const char* name, const char** target, bool required);
    void printUsage() const override;
    std::int32_t parse(const char* value) override;
    void setDefault() override;

private:
    const char** target;
};

struct ListChoice
{
    const char* name;
    std::int32_t value;
};

class ListArgument : public iArgument
{
public:
    ListArgument(const char* name, const ListChoice* choices, std::int32_t count, std::int32_t* target);
    void printUsage() const override;
    std::int32_t parse(const char* value) override;
    void setDefault() override;

private:
    std::int32_t* target;
    const ListChoice* choices;
    std::int32_t count;
    std::int32_t defaultValue;
};

struct TokenSlot
{
    static constexpr std::int32_t kCapacity = 1024; // 1023 characters and the zero
    char name[kCapacity];
    char value[kCapacity];
};

constexpr std::int32_t kMaxTokens = 20;
constexpr std::int32_t kErrorCapacity = 1024;

class argumentParser
{
public:
    argumentParser(const char* name, std::uint32_t code) : name(name), code(code) {}

    void addString(const char* name, const char** target, bool required);
    void addInt(const char* name, std::int32_t* target, bool required,
                const std::int32_t* defaultFrom = nullptr);
    void addFloat(const char* name, float* target);
    void addList(const char* name, const ListChoice* choices, std::int32_t count, std::int32_t* target);

    // errorText, when given, holds kErrorCapacity bytes.
    std::int32_t parse(const TokenSlot* slots, std::int32_t count, char* errorText);
    void printUsage() const;

    const char* getName() const { return name; }
    std::uint32_t getCode() const { return code; }
    std::size_t argumentCount() const { return arguments.size(); }

private:
    const char* name;
    std::uint32_t code;
    std::vector<std::shared_ptr<iArgument>> arguments;
};

class commandParser
{
public:
    argumentParser& addCommand(const char* name, std::uint32_t code);
    // errorText, when given, holds kErrorCapacity bytes.
    std::int32_t parseLine(const char* line, std::uint32_t& code, char* errorText);

    TokenSlot slots[kMaxTokens] = {};

private:
    std::vector<std::shared_ptr<argumentParser>> commands;
};
} // namespace os_CLP
