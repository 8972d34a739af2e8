-- What the Ardour session scripts share (vst3_render.lua, vst3_cost_session.lua,
-- vst3_cost_check.lua), loaded with dofile from the scripts' own folder:
--   local sarvo = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "sarvo_session.lua")

local sarvo = {}

-- A new session in dir with one MIDI track "Synth" playing SarvoPro (VST3); answers the
-- track and the plug-in's processor.
function sarvo.new_synth_session(dir, name, rate)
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
  return track, synth
end

-- The number Ardour gives each of the plug-in's parameters among its controls (the index
-- set_processor_param and get_processor_param take), by the parameter's own index.
function sarvo.controls_of(synth)
  local plug = synth:to_insert():plugin(0)
  local controls = {}
  local count = 0
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(j) then
      controls[j] = count
      count = count + 1
    end
  end
  return controls, plug
end

-- The luasession bindings cannot create a MIDI region directly: a moment recorded from the
-- virtual keyboard gives the track one, whose notes the caller then replaces. Answers the
-- region, with the transport stopped and the track disarmed.
function sarvo.record_region(track)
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
  -- armed track's first moments of an export play no notes (a chord held from the start
  -- lost its first key so).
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
  return region
end

-- Saves the session and closes it, printing `saved` before the close and `done` after.
-- Ardour now and then crashes on its own as it closes the session or exits (see
-- vst3_ardour_test.sh): the first line, flushed before the close, shows how far the script got.
function sarvo.save_and_close(saved, done)
  Session:save_state("", false, false, false, false, false)
  print(saved)
  io.stdout:flush()
  close_session()
  print(done)
end

return sarvo
