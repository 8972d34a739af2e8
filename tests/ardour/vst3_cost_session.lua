-- Builds a session for the Ardour cost measurement (vst3_ardour_cost.sh): one MIDI track
-- playing SarvoPro (VST3) with a patch set from a file, and one of three key patterns, and
-- saves it.
--
-- Environment: SARVO_SESSION_DIR, SARVO_SESSION_NAME, SARVO_SECONDS (the session range),
-- SARVO_PATCH (a file of lines "host index<TAB>value<TAB>parameter name", as
-- sarvo_engine_patch prints them), SARVO_KEYS: "chord" holds the 16 keys 40, 43 ... 85
-- (velocity 100) from the start to past the end; "none" plays nothing; "sequence" plays
-- each key alone for 0.2 s, one every 0.3 s, and then the 16 together from 5 s to 6.5 s.
-- As in vst3_render.lua, a moment is recorded from the virtual keyboard to give the track
-- its MIDI region, whose notes are then replaced.

local dir = os.getenv("SARVO_SESSION_DIR")
local name = os.getenv("SARVO_SESSION_NAME")
local seconds = tonumber(os.getenv("SARVO_SECONDS"))
local keys = os.getenv("SARVO_KEYS")
local rate = 48000
assert(seconds and seconds > 0, "SARVO_SECONDS is not a length")
assert(keys == "chord" or keys == "none" or keys == "sequence", "SARVO_KEYS is not chord, none or sequence")

AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(dir, name, rate), "cannot create the session")

local info = ARDOUR.LuaAPI.new_plugin_info("Sarvo Pro", ARDOUR.PluginType.VST3)
assert(not info:isnil(), "SarvoPro is not among the VST3 plug-ins")
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "Synth",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local synth = track:nth_plugin(0)
assert(not synth:isnil(), "the instrument was not inserted")
print("PLUGIN " .. synth:display_name())

-- The patch: each line's parameter, found by its index in the plug-in's list and checked by
-- its name, set through the control Ardour numbers among the plug-in's controls.
local plug = synth:to_insert():plugin(0)
local controls = {}
local count = 0
for j = 0, plug:parameter_count() - 1 do
  if plug:parameter_is_control(j) then
    controls[j] = count
    count = count + 1
  end
end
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

-- A moment of recording from the virtual keyboard gives the track its MIDI region.
track:input():disconnect_all(nil)
local keyboard = AudioEngine:get_port_by_name("x-virtual-keyboard"):to_asyncmidiport()
track:input():midi(0):connect(keyboard:name())
track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
sleep(0.3)
local parser = ARDOUR.RawMidiParser()
local function send(bytes)
  for _, b in ipairs(bytes) do
    if parser:process_byte(b) then keyboard:write(parser:midi_buffer(), parser:buffer_size(), 0) end
  end
end
send({0x90, 60, 100})
sleep(0.3)
send({0x80, 60, 0})
sleep(0.3)
-- Recording ends while the transport rolls (see vst3_render.lua).
Session:disable_record(false, false)
for _ = 1, 50 do
  if not Session:actively_recording() then break end
  sleep(0.1)
end
sleep(0.2)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
-- The process thread takes the change: a session saved before it did stays armed, and an
-- armed track's first moments of an export play no notes (a chord held from the start
-- lost its first key so).
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
for _ = 1, 100 do
  if track:rec_enable_control():get_value() == 0 then break end
  sleep(0.1)
end
assert(track:rec_enable_control():get_value() == 0, "the track stays armed for recording")

local region = nil
for _ = 1, 100 do
  if not Session:transport_rolling() then
    for r in track:playlist():region_list():iter() do region = r end
  end
  if region then break end
  sleep(0.1)
end
assert(region, "nothing was recorded")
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

Session:save_state("", false, false, false, false, false)
-- Ardour now and then crashes on its own as it closes the session or exits (see
-- vst3_ardour_test.sh): this line, flushed before the close, shows how far the script got.
print("SARVO-COST-SESSION-SAVED")
io.stdout:flush()
close_session()
print("SARVO-COST-SESSION-DONE")
