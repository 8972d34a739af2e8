-- With programs in the plug-in's "MIDI Programs" bank, Ardour's preset menu lists them by
-- their names beside the factory presets (the plug-in publishes its program list and the
-- program-change parameter that selects in it), and none by a bare number.
--
-- Environment: SARVO_SESSION_DIR, SARVO_SESSION_NAME (a session of its own, not saved),
-- SARVO_PROGRAMS (the program names expected, separated by "|").

local dir = os.getenv("SARVO_SESSION_DIR")
local name = os.getenv("SARVO_SESSION_NAME")
local sarvo = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "sarvo_session.lua")
local _, synth = sarvo.new_synth_session(dir, name, 48000)
local _, plug = sarvo.controls_of(synth)

for label in string.gmatch(os.getenv("SARVO_PROGRAMS"), "[^|]+") do
  print("PROGRAM " .. label .. " " .. (plug:preset_by_label(label) and "found" or "none"))
end
print("PRESETBYNUMBER " .. (plug:preset_by_label("0") and "found" or "none"))
print("FACTORY Acid Line " .. (plug:preset_by_label("Acid Line") and "found" or "none"))
print("SARVO-VST3-PROGRAMS-LISTED")
io.stdout:flush()
close_session()
print("SARVO-VST3-PROGRAMS-DONE")
