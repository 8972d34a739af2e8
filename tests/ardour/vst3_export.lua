-- Opens the saved session in a fresh process (the plug-in restores its state), reports
-- what the plug-in holds and exports the session range as a float WAV.
--
-- Environment: SARVO_SESSION_DIR, SARVO_SESSION_NAME, SARVO_EXPORT_DIR, SARVO_EXPORT_NAME,
-- SARVO_EXPORT_PRESET (UUID of a user export preset: float WAV without dither).
-- A second session cannot be opened in the same process (the engine does not restart),
-- hence one process per step.
local rate = 48000
local seconds = 4

AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(os.getenv("SARVO_SESSION_DIR"), os.getenv("SARVO_SESSION_NAME")), "cannot load the session")
local synth = Session:route_by_name("Synth"):nth_plugin(0)
assert(not synth:isnil(), "the instrument is gone")
print("PLUGIN " .. synth:display_name())
print("PARAM " .. ARDOUR.LuaAPI.get_processor_param(synth, 0))

local export = Session:simple_export()
assert(export:set_preset(os.getenv("SARVO_EXPORT_PRESET")), "no export preset")
export:set_name(os.getenv("SARVO_EXPORT_NAME"))
export:set_folder(os.getenv("SARVO_EXPORT_DIR"))
export:set_range(0, seconds * rate)
assert(export:run_export(), "the export failed")
-- Ardour now and then crashes on its own as it closes the session or exits (see
-- vst3_ardour_test.sh): this line, flushed before the close, shows how far the script got.
print("SARVO-VST3-EXPORTED")
io.stdout:flush()
close_session()
print("SARVO-VST3-EXPORT-DONE")
