#pragma once

#include <cstring>
#include <string>
#include <string_view>

// The SDK's string of parameter names, identifiers and display texts.
class AAX_CString
{
public:
    AAX_CString() = default;
    AAX_CString(const char* text) : text_(text ? text : "") {}
    AAX_CString(std::string_view text) : text_(text) {}

    const char* Get() const { return text_.c_str(); }
    const std::string& StdString() const { return text_; }
    std::size_t Length() const { return text_.size(); }
    bool Empty() const { return text_.empty(); }
    void Set(std::string_view text) { text_.assign(text); }
    void Clear() { text_.clear(); }

    bool operator==(const AAX_CString& other) const { return text_ == other.text_; }
    bool operator==(const char* other) const { return other && text_ == other; }

private:
    std::string text_;
};
