#pragma once

// Preset discovery in the bundle reads a preset's meta block with the preset library's own
// parser, so a host indexes the author, bank, texts and tags exactly as the library scan
// stores them. The format adapter links below the preset library and only offers a hook
// (AM_CLAP_PresetParser::setParseFunction); the bundle, which links both, fills it with
// `parse` when it loads.

#include <cstddef>
#include <string>

#include "AM_CLAP/AM_CLAP_PresetDiscoveryProvider.h"
#include "presets/library/AM_Parser.h"

namespace AM_CLAP_PresetMetaAdapter
{
// Turns the parser's keys and values into the discovery delegate's meta entries: the four
// texts of the quoted keys (unescaped as the library scan does) and the tags of "Categories",
// "Character" and "Features" as meta entries, the tags of any other group as tags, all in
// UTF-8; a "Favourites" number as a favourite mark.
class Delegate : public AM_Parser::Delegate
{
public:
    explicit Delegate(AM_CLAP_PresetParser::Delegate& target) : target(target) {}

    void favourites(std::int32_t count) override;
    void key(std::string_view) override {}
    void category(std::string_view, std::string_view, std::optional<std::string_view>) override {}
    void value(std::string_view key, std::string_view category, std::string_view text,
               std::optional<std::string_view> alternative, std::int32_t headerKind) override;
    bool end() override { return true; }
    bool categoriesAreTags() override { return false; }
    // A host's folder walk meets files that are no presets: only a marked block is read.
    bool requiresMetaHeader() override { return true; }
    void displaysGroups(bool) override {}

private:
    AM_CLAP_PresetParser::Delegate& target;
};

// The hook's function. Nothing leaves it: a failure is logged and ends the preset's metadata.
void parse(const char* bytes, std::size_t length, AM_CLAP_PresetParser::Delegate& delegate) noexcept;
} // namespace AM_CLAP_PresetMetaAdapter
