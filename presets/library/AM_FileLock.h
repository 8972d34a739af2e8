#pragma once

#include <string>

// The lock beside a library file that tells plug-in instances, in this process or another,
// which one owns the library (and may scan it). The holder deletes the file on release.
//
// The lock belongs to the open file description (flock), not to the process, so a second
// instance inside the same process is refused as well.
class AM_FileLock
{
public:
    explicit AM_FileLock(std::u16string path) : path(std::move(path)) {}
    virtual ~AM_FileLock();
    AM_FileLock(const AM_FileLock&) = delete;
    AM_FileLock& operator=(const AM_FileLock&) = delete;

    // True when this call obtained the lock; false when it is already held here or by anyone.
    bool lock();
    bool held() const { return handle >= 0; }
    // True when this instance holds the lock now, taking it when nobody holds it (the
    // instance that held it quit); false while another instance holds it.
    bool tryLock() { return held() || lock(); }
    const std::u16string& lockPath() const { return path; }

private:
    std::u16string path;
    int handle = -1;
};
