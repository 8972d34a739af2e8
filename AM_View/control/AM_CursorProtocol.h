#pragma once

#include <set>
#include <string>
#include <vector>

class AM_ViewControl;

// Controls that show named cursors of the skin say which ones. A skin save writes only
// the cursors some control of the tree still uses, so a cursor whose last user went
// does not linger in the script.
class AM_CursorProtocol
{
public:
    // The names of the cursors the control shows, in any order; repeats are allowed.
    virtual std::vector<std::string> getCursorNames() const = 0;

protected:
    ~AM_CursorProtocol() = default;
};

// The names the controls of the tree under `root` (itself included) use, sorted, each once.
std::set<std::string> collectCursorNames(AM_ViewControl* root);

// "System.Arrow": the name of the default mouse cursor.
const std::string& systemArrowCursorName();
