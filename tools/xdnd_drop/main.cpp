// Another program's hand for host checks: it drags files onto a window of the X server in
// $DISPLAY over XDND, the way a file manager does, and packs the sound sets the checks drop.
//
//   sarvo_xdnd_drop pack-soundset FOLDER TITLE
//       packs a set of two presets for SarvoPro into FOLDER/TITLE.ostra-soundset
//   sarvo_xdnd_drop drop ROOT_X ROOT_Y PATH...
//       drags the paths (as text/uri-list) to that point of the screen and drops them on the
//       deepest XdndAware window there (a plug-in's editor inside a host's window is one)
//
// Prints one line starting with SARVO-DROP-OK or SARVO-DROP-FAIL; exits 0 on OK.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/x11/AM_X11DataFormats.h"
#include "tests/AM_Files/SoundSetFixture.h"
#include "tests/platform/x11/X11OtherProgram.h"

namespace fs = std::filesystem;

namespace
{
int fail(const std::string& why)
{
    std::printf("SARVO-DROP-FAIL %s\n", why.c_str());
    return 1;
}

bool hasProperty(XdndSource& source, xcb_window_t window, xcb_atom_t property)
{
    auto* r = xcb_get_property_reply(
        source.c, xcb_get_property(source.c, 0, window, property, XCB_ATOM_ANY, 0, 1), nullptr);
    const bool has = r && r->type != XCB_NONE;
    std::free(r);
    return has;
}

// The deepest window at the root point that takes XDND (0 where none does).
xcb_window_t dropTargetAt(XdndSource& source, std::int16_t x, std::int16_t y)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(source.c)).data->root;
    const xcb_atom_t aware = source.atom("XdndAware");
    xcb_window_t target = 0;
    xcb_window_t at = root;
    for (int depth = 0; depth < 64 && at; ++depth)
    {
        if (at != root && hasProperty(source, at, aware)) target = at;
        auto* r = xcb_translate_coordinates_reply(
            source.c, xcb_translate_coordinates(source.c, root, at, x, y), nullptr);
        const xcb_window_t child = r ? r->child : 0;
        std::free(r);
        at = child;
    }
    return target;
}

int drop(std::int16_t x, std::int16_t y, const std::vector<fs::path>& paths)
{
    const char* display = std::getenv("DISPLAY");
    if (!display) return fail("no DISPLAY");
    XdndSource source(display);
    if (xcb_connection_has_error(source.c)) return fail(std::string("cannot open ") + display);
    const xcb_window_t target = dropTargetAt(source, x, y);
    if (!target) return fail("no window at " + std::to_string(x) + "," + std::to_string(y) + " takes drops");
    source.offer = {{"text/uri-list", AM_X11DataFormats::uriList(paths)}};
    source.own("XdndSelection");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(source.c)).data->root;
    auto* local = xcb_translate_coordinates_reply(
        source.c, xcb_translate_coordinates(source.c, root, target, x, y), nullptr);
    if (!local) return fail("window " + std::to_string(target) + " went away");
    const std::int16_t localX = local->dst_x, localY = local->dst_y;
    std::free(local);
    const XdndSource::DragAnswers answers = source.dragAndDrop(target, localX, localY, [] {});
    if (!answers.accepted()) return fail("window " + std::to_string(target) + " refuses the drop");
    if (answers.finished.empty())
        return fail("window " + std::to_string(target) + " never finished the drop");
    if (!answers.dropped()) return fail("window " + std::to_string(target) + " did not take the drop");
    std::printf("SARVO-DROP-OK window %u took %zu path(s)\n", target, paths.size());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    try
    {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "pack-soundset")
        {
            const fs::path archive = packSoundSet(args[1], args[2]);
            if (archive.empty()) return fail("the set could not be packed");
            std::printf("SARVO-DROP-OK packed %s\n", archive.c_str());
            return 0;
        }
        if (args.size() >= 4 && args[0] == "drop")
            return drop(static_cast<std::int16_t>(std::stoi(args[1])),
                        static_cast<std::int16_t>(std::stoi(args[2])),
                        std::vector<fs::path>(args.begin() + 3, args.end()));
        return fail("usage: sarvo_xdnd_drop pack-soundset FOLDER TITLE | drop ROOT_X ROOT_Y PATH...");
    }
    catch (const std::exception& e)
    {
        return fail(e.what());
    }
}
