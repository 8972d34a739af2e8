-- Builds a session with one MIDI track playing SarvoPro (VST3), two exact notes and one
-- changed parameter, and saves it.
--
-- Environment: SARVO_SESSION_DIR, SARVO_SESSION_NAME.
-- The track's MIDI region is recorded from the virtual keyboard (sarvo_session.lua) and its
-- notes are then replaced with exact ones.

local dir = os.getenv("SARVO_SESSION_DIR")
local name = os.getenv("SARVO_SESSION_NAME")
local rate = 48000
local seconds = 4 -- the session range

local sarvo = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "sarvo_session.lua")
local track, synth = sarvo.new_synth_session(dir, name, rate)

-- What Ardour shows right after adding the plug-in is the start-up preset's sound, not
-- the parameter table's defaults (Osc2 Gain: -100 dB in the preset, 0 dB in the table).
local controls, plug = sarvo.controls_of(synth)
for j, control in pairs(controls) do
  if plug:parameter_label(j) == "Osc2 Gain" then
    print("OSC2GAIN " .. ARDOUR.LuaAPI.get_processor_param(synth, control))
  end
end

-- Ardour's preset menu lists the factory presets, and one of them loads: into an instance
-- of its own that no track holds, so the session plays the start-up preset as before.
for p in plug:get_info():get_presets(false):iter() do print("PRESET " .. p.label) end
-- Without programs in a "MIDI Programs" bank the plug-in publishes no program-change
-- parameter, whose steps Ardour would list as presets "0" to "127".
print("PRESETBYNUMBER " .. (plug:preset_by_label("0") and "found" or "none"))
local other = ARDOUR.LuaAPI.new_plugin(Session, "Sarvo Pro", ARDOUR.PluginType.VST3, "")
local otherControls, otherPlug = sarvo.controls_of(other)
local preset = otherPlug:preset_by_label("Acid Line")
if preset and otherPlug:load_preset(preset) then
  for j, control in pairs(otherControls) do
    if otherPlug:parameter_label(j) == "Resonance" then
      print("PRESETLOADED Resonance " .. ARDOUR.LuaAPI.get_processor_param(other, control))
    end
  end
end
other = nil

local region = sarvo.record_region(track)
local model = region:to_midiregion():midi_source(0):model()
local command = model:new_note_diff_command("exact notes")
for n in ARDOUR.LuaAPI.note_list(model):iter() do command:remove(n) end
-- At 120 bpm: A3 from 0.5 s to 1.5 s, A4 from 2.0 s to 3.0 s.
command:add(ARDOUR.LuaAPI.new_noteptr(0, Temporal.Beats(1, 0), Temporal.Beats(2, 0), 57, 100))
command:add(ARDOUR.LuaAPI.new_noteptr(0, Temporal.Beats(4, 0), Temporal.Beats(2, 0), 69, 100))
model:apply_command(Session, command)
region:set_initial_position(Temporal.timepos_t(0))
region:set_length(Temporal.timecnt_t(seconds * rate))
for n in ARDOUR.LuaAPI.note_list(model):iter() do print("NOTE " .. n:note() .. " " .. tostring(n:time())) end

local range = Session:locations():session_range_location()
range:set(Temporal.timepos_t(0), Temporal.timepos_t(seconds * rate))

-- The first parameter (the output level, 0 to 200 with 100 the default) moved from its
-- default. Ardour passes a VST3 parameter's plain value here, so the level stays audible.
assert(ARDOUR.LuaAPI.set_processor_param(synth, 0, 50), "cannot set the parameter")
print("PARAM " .. ARDOUR.LuaAPI.get_processor_param(synth, 0))

sarvo.save_and_close("SARVO-VST3-SESSION-SAVED", "SARVO-VST3-SESSION-DONE")
