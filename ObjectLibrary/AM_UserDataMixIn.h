#pragma once

#include <boost/any.hpp>

#include <map>
#include <string>

// Free-form values that callers attach to an object under text keys. Each value is owned;
// copying the object copies every value, and setting a key replaces (and frees) the old one.
class AM_UserDataMixIn
{
public:
    virtual ~AM_UserDataMixIn() = default;

    void setUserData(const std::string& key, boost::any value) { userData_[key] = std::move(value); }
    const boost::any* getUserData(const std::string& key) const
    {
        const auto found = userData_.find(key);
        return found == userData_.end() ? nullptr : &found->second;
    }
    // The value under the key when it holds a T; null otherwise.
    template <class T>
    const T* userData(const std::string& key) const
    {
        const boost::any* value = getUserData(key);
        return value ? boost::any_cast<T>(value) : nullptr;
    }
    const std::map<std::string, boost::any>& userDataMap() const { return userData_; }

protected:
    std::map<std::string, boost::any> userData_;
};
