#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

class iAM_View_Interface;
class iAM_ViewMan;

// How a preset list hands a file to the engine: the loader is chosen by the list's kind
// (whole presets by extension, a module's preset, a tuning table), the bytes are mapped,
// not copied, and reach the engine through the editor's plug-in interface with the list's
// name. Every operation runs on the editor thread and reports failure as false with a log
// line; nothing throws out of it. A file that is broken or foreign reaches the engine not
// at all.
class PresetFileLoader
{
public:
    // What the owning list does around a load.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // A file the list showed has gone: the next refresh rebuilds the tree.
        virtual void fileVanished() {}
        // A whole preset file was chosen (loaded or not): the engine learns its name and the
        // shown folder.
        virtual void presetFileChosen(const std::filesystem::path&) {}
    };

    enum Kind : std::int32_t
    {
        kPresets = 0,
        kForeignPresets = 1,
        kModulePresets = 2,
        kTunings = 4,
    };

    // `name` is what the engine knows the list's data by: "Presets", a module's long name,
    // or the tuning list's name.
    PresetFileLoader(iAM_View_Interface* viewInterface, iAM_ViewMan* viewMan, std::string name, std::int32_t kind,
                     Owner* owner = nullptr);

    // The parameter that takes a tuning table (128 floats); none until set.
    void setTuningParameter(std::int32_t position) { tuningParameter = position; }
    // Held by a load as a whole; the list's navigation and its hand-over of the engine's
    // preset name take it too, on the same thread while they load.
    std::recursive_mutex& pendingMutex() { return *mutex; }
    // The owning list's own mutex in place of the loader's.
    void shareMutex(std::recursive_mutex& listMutex) { mutex = &listMutex; }

    // The one entry: true when the file reached the engine.
    bool loadPath(const std::filesystem::path& path);

    bool loadPresetFile(const std::filesystem::path& path);
    // False for a missing file (with a message box when `report` is set, and a refresh);
    // false without either for a symbolic link whose target is gone.
    bool ensurePathExists(const std::filesystem::path& path, bool report);
    bool loadNativePresetFile(const std::filesystem::path& path);
    bool loadFxpFile(const std::filesystem::path& path);
    bool loadVstPresetFile(const std::filesystem::path& path);
    bool loadNksFile(const std::filesystem::path& path);
    bool loadTfxFile(const std::filesystem::path& path);
    bool loadModulePresetFile(const std::filesystem::path& path);
    bool loadTuningFile(const std::filesystem::path& path);

    // The product's plug-in id, which foreign files must name.
    static std::uint32_t productPluginId();
    // Whether the notice about presets of a newer version was queued in this process.
    static bool outdatedNoticeShown();
    static void resetOutdatedNoticeForTesting();

private:
    void handToEngine(const std::uint8_t* bytes, std::size_t size);
    void checkOutdated();

    iAM_View_Interface* viewInterface;
    iAM_ViewMan* viewMan;
    std::string name;
    std::int32_t kind;
    Owner* owner;
    std::int32_t tuningParameter = -1;
    std::recursive_mutex ownMutex;
    std::recursive_mutex* mutex = &ownMutex;
};

// The engine's current preset name: the PCore "PFile" text (at most 255 characters) cut at
// its last '.' when it is longer than 4 characters. Without the parameter `out` is left alone.
void getPresetnameFromState(iAM_View_Interface& plugIn, char (&out)[256]);
