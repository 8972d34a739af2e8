#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// A named value of a class of values (preference options, NKS key definitions). Every value object keeps its
// own list of all values of its class, filled through fillValues on the first lookup, so
// any one value serves as the registry of its class. Values are constant objects that
// live as long as the library.
class SmartEnum
{
public:
    explicit SmartEnum(std::string name);
    virtual ~SmartEnum();
    SmartEnum(const SmartEnum&) = delete;
    SmartEnum& operator=(const SmartEnum&) = delete;

    // The first value of this class whose name has the same bytes as `text`, or null.
    virtual const SmartEnum* fromName(std::string_view text) const;
    // Appends every value of the class, in the class's order.
    virtual void fillValues(std::vector<const SmartEnum*>& values) const = 0;

    const std::string& getName() const { return name; }
    // All values of the class, filled on first use.
    const std::vector<const SmartEnum*>& getValues() const;

protected:
    std::string name;

private:
    mutable std::vector<const SmartEnum*> values;
    // The definitions are shared by the whole process; the once-flag keeps two threads
    // from filling one list at the same time.
    mutable std::once_flag filled;
};
