// Random bytes as a preset's meta block or a tag list: the parser answers for any text,
// reads nothing outside it, and every text it hands a delegate lies inside the input.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "presets/library/AM_Parser.h"

namespace
{
class CheckingDelegate : public AM_Parser::Delegate
{
public:
    CheckingDelegate(std::string_view t, bool header, bool asTags) : text(t), needsHeader(header), tagsAsCategories(asTags)
    {
    }
    void favourites(std::int32_t count) override
    {
        if (count < 0) std::abort();
    }
    void key(std::string_view name) override
    {
        if (name.empty()) std::abort();
    }
    void category(std::string_view, std::string_view name, std::optional<std::string_view> alt) override
    {
        if (name.empty()) std::abort();
        inside(alt);
    }
    void value(std::string_view, std::string_view, std::string_view t, std::optional<std::string_view> alt,
               std::int32_t headerKind) override
    {
        inside(t);
        inside(alt);
        if (headerKind != 0 && headerKind != 2 && headerKind != 3) std::abort();
        if (ended) std::abort();
    }
    bool end() override
    {
        if (ended) std::abort();
        ended = true;
        return true;
    }
    bool categoriesAreTags() override { return tagsAsCategories; }
    bool requiresMetaHeader() override { return needsHeader; }
    void displaysGroups(bool) override {}

    bool ended = false;

private:
    void inside(std::optional<std::string_view> v) const
    {
        if (!v || v->empty()) return;
        if (v->data() < text.data() || v->data() + v->size() > text.data() + text.size()) std::abort();
    }
    std::string_view text;
    bool needsHeader;
    bool tagsAsCategories;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckingDelegate d(text, flags & 1, flags & 2);
    const bool result = AM_Parser::parseMeta(text, d);
    // True exactly when the block was ended through the delegate.
    if (result != d.ended) std::abort();
    return 0;
}
