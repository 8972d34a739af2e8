-- Builds a session with one MIDI track playing SarvoPro (VST3), two exact notes and one
-- changed parameter, and saves it.
--
-- Environment: SARVO_SESSION_DIR, SARVO_SESSION_NAME.
-- The luasession bindings cannot create a MIDI region directly, so a moment is recorded
-- from the virtual keyboard and its notes are then replaced with exact ones.

local dir = os.getenv("SARVO_SESSION_DIR")
local name = os.getenv("SARVO_SESSION_NAME")
local rate = 48000
local seconds = 4 -- the session range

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

-- What Ardour shows right after adding the plug-in is the start-up preset's sound, not
-- the parameter table's defaults (Osc2 Gain: -100 dB in the preset, 0 dB in the table).
local plug = synth:to_insert():plugin(0)
local control = 0
for j = 0, plug:parameter_count() - 1 do
  if plug:parameter_is_control(j) then
    if plug:parameter_label(j) == "Osc2 Gain" then
      print("OSC2GAIN " .. ARDOUR.LuaAPI.get_processor_param(synth, control))
    end
    control = control + 1
  end
end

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
-- Recording ends while the transport still rolls, so that the engine's process thread
-- alone finishes the take. A take still open when the transport stops is finished by the
-- process thread and the butler at once, which crashed the session script now and then.
Session:disable_record(false, false)
for _ = 1, 50 do
  if not Session:actively_recording() then break end
  sleep(0.1)
end
sleep(0.2)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
-- The process thread takes the change: a session saved before it did stays armed, and an
-- armed track's first moments of an export play no notes.
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
for _ = 1, 100 do
  if track:rec_enable_control():get_value() == 0 then break end
  sleep(0.1)
end
assert(track:rec_enable_control():get_value() == 0, "the track stays armed for recording")

-- The butler makes the take's region once the transport has stopped.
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

Session:save_state("", false, false, false, false, false)
-- Ardour now and then crashes on its own as it closes the session or exits (see
-- vst3_ardour_test.sh): this line, flushed before the close, shows how far the script got.
print("SARVO-VST3-SESSION-SAVED")
io.stdout:flush()
close_session()
print("SARVO-VST3-SESSION-DONE")
