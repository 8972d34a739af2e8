-- Opens a session of the Ardour cost measurement in a fresh process (the plug-in restores
-- its state) and prints what the plug-in holds of the patch: "GOT <index> <value>" for each
-- line of SARVO_PATCH (see vst3_cost_session.lua).
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(os.getenv("SARVO_SESSION_DIR"), os.getenv("SARVO_SESSION_NAME")), "cannot load the session")
local synth = Session:route_by_name("Synth"):nth_plugin(0)
assert(not synth:isnil(), "the instrument is gone")
local sarvo = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "sarvo_session.lua")
local controls = sarvo.controls_of(synth)
for line in io.lines(os.getenv("SARVO_PATCH")) do
  local index = tonumber(line:match("^(%d+)\t"))
  print("GOT " .. index .. " " .. ARDOUR.LuaAPI.get_processor_param(synth, controls[index]))
end
print("SARVO-COST-CHECKED")
io.stdout:flush()
close_session()
