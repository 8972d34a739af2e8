/*
 * Fills and queries parameter definition records and translates between unit codes, unit names and
 * display suffixes. init clears a record, then sets its names, its unit with suffix, and the
 * remaining defaults. Names and suffixes are copied into the record's fixed fields. The unit
 * lookups share one constant table, in which a row's position is its code.
 */
#include "DovuvUzuzuzuFrame/AM_ParamInfo.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "ObjectLibrary/AM_STD_Log.h"

namespace
{
struct UnitRow
{
    const char* name;
    const char* suffix;
};

// Indexed by unit code; the names are the ones skins and value displays refer to.
const std::array<UnitRow, 13>& unitTable()
{
    // Hertz sits in row 5 because kUnit_Hertz is 5. The blank rows at 3 and 9 hold the places of
    // the undefined codes, so removing one would shift the codes behind it.
    static const std::array<UnitRow, 13> table = {{
        {"Generic", ""},
        {"Ratio", ":1"},
        {"Mix", ""},
        {"", ""},
        {"Percent", "%"},
        {"Hertz", "Hz"},
        {"Milliseconds", "ms"},
        {"Decibel", "dB"},
        {"InchPerSecond", ""},
        {"", ""},
        {"Balace", ""},
        {"Cent", "ct"},
        {"Custom", ""},
    }};
    return table;
}
} // namespace

void AM_ParamInfo::clear()
{
    // The reserved areas travel in exchanged record arrays; zeros keep them deterministic.
    std::memset(displayVariants, 0, sizeof displayVariants);
    numDisplayVariants = 0;
    std::memset(unitText, 0, sizeof unitText);
    std::memset(reserved160, 0, sizeof reserved160);
    stepMaskActive = 0;
    std::memset(padding238, 0, sizeof padding238);
    std::memset(padding244, 0, sizeof padding244);
    storageKind = 0;
    storageOffset = 0;
    valueNames = nullptr;
}

AM_ParamInfo& AM_ParamInfo::init(AM_ParamInfo& record, const char* shortName, const char* longName,
                                 std::int32_t kind, float minValue, float maxValue, float defaultValue,
                                 std::int32_t unitType)
{
    // clear has to run first: it zeroes unitText, so after setParamUnitType it would wipe the
    // suffix.
    record.clear();
    setNames(record, shortName, longName);
    setParamUnitType(record, unitType);
    record.ParamID = 0;
    record.localIndex = 0;
    record.hostIndex = 0;
    record.automationSlot = 0;
    record.flags2 = 0;
    record.kind = static_cast<std::uint32_t>(kind);
    record.minValue = minValue;
    record.maxValue = maxValue;
    record.defaultValue = defaultValue;
    record.ownerIndex = -1;
    record.curvation = 0.5f;
    record.flags = 0;
    std::memset(record.companionShortName, 0, sizeof record.companionShortName);
    record.stepMaskActive = 0;
    record.hasAlias = 0;
    // With these bits set, switching the mask on allows all values 0 to 127 until bits are taken
    // out.
    for (std::uint32_t& w : record.stepMask)
        w = 0xFFFFFFFFu;
    return record;
}

AM_ParamInfo& AM_ParamInfo::setNames(AM_ParamInfo& record, const char* shortName, const char* longName)
{
    if (!shortName) shortName = "";
    if (!longName) longName = "";
    std::memset(record.shortName, 0, sizeof record.shortName);
    const std::size_t shortLength = std::strlen(shortName);
    const std::size_t longLength = std::strlen(longName);
    // An overlong name is logged and then cut, not refused. Of a 10-character short name the first
    // 8 characters are kept; a 7-character one is stored with its terminator.
    if (shortLength > kMaxShortName) AM_STD::logText("Error! short name is too long!");
    if (longLength > kMaxLongName) AM_STD::logText("Error! long name is too long!");

    // An 8-character short name stays whole: the cleared bytes behind it end it.
    std::memcpy(record.shortName, shortName,
                shortLength < kShortNameWritten ? shortLength + 1 : kShortNameWritten);

    // The long name always ends inside its own field, so a reader never runs on into
    // the companion name behind it.
    const std::size_t n = longLength < kMaxLongName ? longLength : kMaxLongName;
    std::memcpy(record.longName, longName, n);
    record.longName[n] = '\0';
    return record;
}

bool AM_ParamInfo::isMappedValue(const AM_ParamInfo& record, std::int32_t valueIndex)
{
    // Without a mask in force any index passes, even a negative one; the range check applies to
    // masked parameters only.
    if (record.stepMaskActive == 0 && (record.flags2 & kParam2_Mapped) == 0) return true;
    if (valueIndex > 127 || valueIndex < 0)
    {
        // The extra zero byte ends the text even if the field itself is filled without a
        // terminator.
        char name[sizeof record.longName + 1] = {};
        std::memcpy(name, record.longName, sizeof record.longName);
        AM_STD::logPrintf("ALERT! Param %s queried for mapped value at index %d", name, valueIndex);
        printStackTrace();
        return false;
    }
    // Index 37 reads bit 5 of word 1, as 37 / 32 is 1 and 37 % 32 is 5.
    return (record.stepMask[valueIndex / 32] >> (valueIndex % 32)) & 1u;
}

AM_ParamInfo& setParamUnitType(AM_ParamInfo& record, std::int32_t unitType)
{
    record.unitType = unitType;
    // Zeroing the whole field supplies the terminator, since only the suffix characters are
    // copied, and leaves nothing of a longer earlier suffix.
    std::memset(record.unitText, 0, sizeof record.unitText);
    const char* suffix = getUnitSuffix(unitType);
    std::memcpy(record.unitText, suffix, std::strlen(suffix));
    return record;
}

const char* getUnitName(std::int32_t unitType)
{
    const auto& table = unitTable();
    if (unitType < 0 || unitType >= static_cast<std::int32_t>(table.size())) return "";
    return table[static_cast<std::size_t>(unitType)].name;
}

const char* getUnitSuffix(std::int32_t unitType)
{
    const auto& table = unitTable();
    // The negative test must precede the cast, which would turn -1 into a huge index.
    if (unitType < 0 || unitType >= static_cast<std::int32_t>(table.size())) return "";
    return table[static_cast<std::size_t>(unitType)].suffix;
}

std::optional<std::int32_t> getUnitType(const char* text)
{
    // Empty text is turned away here because it would otherwise match the blank row at code 3.
    if (!text || !*text) return std::nullopt;
    const auto& table = unitTable();
    for (std::size_t code = 0; code < table.size(); ++code)
        if (std::strcmp(table[code].name, text) == 0) return static_cast<std::int32_t>(code);
    return std::nullopt;
}
