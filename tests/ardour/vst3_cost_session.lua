-- Builds a session for the Ardour cost measurement (vst3_ardour_cost.sh): one MIDI track
-- playing SarvoPro (VST3) with a patch set from a file, and one of three key patterns, and
-- saves it.
--
-- Environment: SARVO_SESSION_DIR, SARVO_SESSION_NAME, SARVO_SECONDS (the session range),
-- SARVO_PATCH (a file of lines "host index<TAB>value<TAB>parameter name", as
-- sarvo_engine_patch prints them), SARVO_KEYS: "chord" holds the 16 keys 40, 43 ... 85
-- (velocity 100) from the start to past the end; "none" plays nothing; "sequence" plays
-- each key alone for 0.2 s, one every 0.3 s, and then the 16 together from 5 s to 6.5 s.
-- As in vst3_render.lua, the track's MIDI region is recorded from the virtual keyboard
-- (sarvo_session.lua) and its notes are then replaced.

local dir = os.getenv("SARVO_SESSION_DIR")
local name = os.getenv("SARVO_SESSION_NAME")
local seconds = tonumber(os.getenv("SARVO_SECONDS"))
local keys = os.getenv("SARVO_KEYS")
local rate = 48000
assert(seconds and seconds > 0, "SARVO_SECONDS is not a length")
assert(keys == "chord" or keys == "none" or keys == "sequence", "SARVO_KEYS is not chord, none or sequence")

local sarvo = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "sarvo_session.lua")
local track, synth = sarvo.new_synth_session(dir, name, rate)

-- The patch: each line's parameter, found by its index in the plug-in's list and checked by
-- its name, set through the control Ardour numbers among the plug-in's controls.
local controls, plug = sarvo.controls_of(synth)
local set = 0
for line in io.lines(os.getenv("SARVO_PATCH")) do
  local index, value, label = line:match("^(%d+)\t([^\t]+)\t(.*)$")
  assert(index, "not a patch line: " .. line)
  index, value = tonumber(index), tonumber(value)
  assert(plug:parameter_label(index) == label,
    "parameter " .. index .. " is " .. plug:parameter_label(index) .. ", not " .. label)
  assert(controls[index], label .. " is not a control")
  assert(ARDOUR.LuaAPI.set_processor_param(synth, controls[index], value), "cannot set " .. label)
  print("SET " .. index .. " " .. label .. " " .. value .. " -> " ..
    ARDOUR.LuaAPI.get_processor_param(synth, controls[index]))
  set = set + 1
end
print("PATCH " .. set .. " parameters")

local region = sarvo.record_region(track)
local model = region:to_midiregion():midi_source(0):model()
local command = model:new_note_diff_command("held keys")
for n in ARDOUR.LuaAPI.note_list(model):iter() do command:remove(n) end
-- At 120 bpm a beat is 0.5 s, 1920 ticks.
local function beats(ticks) return Temporal.Beats(ticks // 1920, ticks % 1920) end
local ticksPerSecond = 3840
for v = 0, 15 do
  local key = 40 + 3 * v
  if keys == "chord" then
    command:add(ARDOUR.LuaAPI.new_noteptr(0, beats(0), beats((seconds + 1) * ticksPerSecond), key, 100))
  elseif keys == "sequence" then
    command:add(ARDOUR.LuaAPI.new_noteptr(0, beats(v * 1152), beats(768), key, 100))
    command:add(ARDOUR.LuaAPI.new_noteptr(0, beats(5 * ticksPerSecond), beats(3 * 1920), key, 100))
  end
end
model:apply_command(Session, command)
region:set_initial_position(Temporal.timepos_t(0))
region:set_length(Temporal.timecnt_t(seconds * rate))
local notes = 0
for _ in ARDOUR.LuaAPI.note_list(model):iter() do notes = notes + 1 end
print("NOTES " .. notes)

local range = Session:locations():session_range_location()
range:set(Temporal.timepos_t(0), Temporal.timepos_t(seconds * rate))

sarvo.save_and_close("SARVO-COST-SESSION-SAVED", "SARVO-COST-SESSION-DONE")
