-- Drives one Ardour session in one ardour7-lua process (the only way
-- Ardour 7.3's luasession is dependable). Arguments, in any order:
--
--   create=DIR | load=DIR      the session folder; its name is the folder's
--   plugin=lv2:URI | vst3:NAME add a MIDI track playing this instrument (create)
--   tempo=QUARTERS:BPM         a tempo from that many quarter notes on (create,
--                              repeatable)
--   preset=LABEL               load a preset from the plug-in's preset list
--   param=CONTROL=VALUE        set a plug-in control, by its name in Ardour
--   save                       save the session
--   export=FOLDER              export the master bus as FOLDER/out.wav
--   samples=N                  export length, from the session start
--   export-preset=UUID         Ardour export preset (32-bit float WAV)
--   loop-record=SECONDS        record the track's output on a new track while
--                              the transport loops the session's loop range,
--                              from its start, for SECONDS in real time; save
--
-- Lines starting with "QDAW " are read by the runner; a script error ends
-- the process with status 1 and an "Error:" line.

local opts = { params = {}, tempos = {} }
for i = 1, #arg do
	local key, value = string.match(arg[i], "^([%w%-]+)=?(.*)$")
	assert(key, "bad argument: " .. arg[i])
	if key == "param" then
		local name, v = string.match(value, "^(.*)=([^=]*)$")
		table.insert(opts.params, { name = name, value = tonumber(v) })
	elseif key == "tempo" then
		local at, bpm = string.match(value, "^([%d.]+):([%d.]+)$")
		table.insert(opts.tempos, { at = tonumber(at), bpm = tonumber(bpm) })
	else
		opts[key] = value
	end
end

local function report(...)
	print("QDAW " .. table.concat({ ... }, " "))
	io.stdout:flush()
end

local function basename(path)
	return string.match(path, "([^/]+)/*$")
end

-- 48 kHz, 512-sample periods on the dummy backend: the renderer's --block 512.
local function start_backend()
	local backend = AudioEngine:set_backend("None (Dummy)", "", "")
	assert(backend, "no dummy backend")
	assert(backend:set_buffer_size(512) == 0, "cannot set the period size")
end

local function open_session()
	if opts.create then
		assert(create_session(opts.create, basename(opts.create), 48000), "cannot create the session")
	else
		assert(load_session(opts.load, basename(opts.load)), "cannot load the session")
	end
	assert(Session:nominal_sample_rate() == 48000, "session rate is not 48 kHz")
end

-- The track and the plug-in are added a second apart: adding an instrument
-- while the new track's ports are still being set up makes Ardour register
-- the same port twice and abort.
local function add_instrument_track()
	local kind, id = string.match(opts.plugin, "^(%w+):(.+)$")
	local ptype = kind == "lv2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
	local tracks = Session:new_midi_track(
		ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
		true, ARDOUR.PluginInfo(), nil, nil, 1, "synth",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	assert(tracks:size() == 1, "no MIDI track")
	sleep(1)
	local proc = ARDOUR.LuaAPI.new_plugin(Session, id, ptype, "")
	assert(not proc:isnil(), "plug-in not found: " .. opts.plugin)
	assert(tracks:front():add_processor_by_index(proc, 0, nil, true) == 0, "cannot insert the plug-in")
end

-- Constant tempos (no ramps) in quarter notes, placed in musical time as a
-- user's tempo marker is.
local function set_tempos()
	local map = Temporal.TempoMap.fetch_writable()
	for _, t in ipairs(opts.tempos) do
		local at = Temporal.timepos_t.from_ticks(math.floor(t.at * Temporal.ticks_per_beat + 0.5))
		map:set_tempo(Temporal.Tempo(t.bpm, t.bpm, 4), at)
	end
	Temporal.TempoMap.update(map)
end

local function the_track()
	local found = {}
	for route in Session:get_tracks():iter() do table.insert(found, route:to_track()) end
	assert(#found == 1, "expected one track, found " .. #found)
	return found[1]
end

-- Ardour connects a new track to the master bus from another thread: wait
-- for it (bounded) rather than save or export a track that plays nowhere.
local function wait_for_master_connection()
	local output = the_track():output()
	for _ = 1, 100 do
		local connected = output:n_ports():n_audio() == 2
		for i = 0, 1 do
			connected = connected and output:audio(i):connected_to("Master/audio_in " .. (i + 1))
		end
		if connected then
			return
		end
		sleep(0.1)
	end
	error("the track's outputs are not connected to the master bus")
end

local function the_plugin_insert()
	local track = the_track()
	local proc = track:nth_plugin(0)
	assert(not proc:isnil(), "the track holds no plug-in")
	assert(track:nth_plugin(1):isnil(), "the track holds more than one plug-in")
	return proc:to_insert()
end

-- Every automatable control of the plug-in by name: VST3 parameters by
-- title, LV2 properties as "property-URI".
local function controls_by_name(insert)
	local automatable = insert:to_automatable()
	local controls = {}
	for p in automatable:all_automatable_params():iter() do
		local control = automatable:automation_control(p, false)
		if not control:isnil() then
			controls[control:name()] = control
		end
	end
	return controls
end

local function load_preset(insert, label)
	local plugin = insert:plugin(0)
	local preset = plugin:preset_by_label(label)
	assert(preset and preset.valid, "no preset labelled '" .. label .. "'")
	assert(plugin:load_preset(preset), "the preset did not load: " .. label)
	report("preset", preset.uri, label)
end

local function set_params(insert)
	local controls = controls_by_name(insert)
	for _, p in ipairs(opts.params) do
		local control = controls[p.name]
		assert(control, "no control named '" .. p.name .. "'")
		control:set_value(p.value, PBD.GroupControlDisposition.NoGroup)
	end
end

-- What Ardour shows for every control (the runner prints it with --verbose).
local function report_controls(insert, when)
	local names = {}
	local controls = controls_by_name(insert)
	for name in pairs(controls) do table.insert(names, name) end
	table.sort(names)
	for _, name in ipairs(names) do
		report("control", when, string.format("%.6g", controls[name]:get_value()), name)
	end
end

local function report_regions()
	for region in the_track():playlist():region_list():iter() do
		local notes = 0
		for _ in ARDOUR.LuaAPI.note_list(region:to_midiregion():midi_source(0):model()):iter() do
			notes = notes + 1
		end
		report("region", region:position():str(), region:length():str(), notes)
	end
end

local function export(folder, samples)
	local job = Session:simple_export()
	assert(job:set_preset(opts["export-preset"]), "export preset not found")
	job:set_folder(folder)
	job:set_name("out")
	job:set_range(0, samples)
	assert(job:run_export(), "export failed")
end

-- The instrument track's output recorded on a second track (its input
-- connected to nothing else), which holds what the plug-in played through
-- the loop's jumps.
local function loop_record(seconds)
	local source = the_track():output()
	local tracks = Session:new_audio_track(2, 2, nil, 1, "recorder",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
	assert(tracks:size() == 1, "no recording track")
	sleep(1) -- as in add_instrument_track
	local recorder = tracks:front()
	recorder:input():disconnect_all(nil)
	for i = 0, 1 do
		assert(recorder:input():audio(i):connect(source:audio(i):name()) == 0, "cannot connect the recorder")
	end
	recorder:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record(false)
	sleep(0.5)
	assert(Session:locations():auto_loop_location(), "no loop range")
	Session:request_play_loop(true, true)
	sleep(seconds)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	for _ = 1, 100 do
		if not Session:transport_rolling() then
			break
		end
		sleep(0.1)
	end
	assert(not Session:transport_rolling(), "the transport does not stop")
	assert(Session:save_state("", false, false, false, false, false) == 0, "save failed")
end

start_backend()
open_session()
if opts.create then
	add_instrument_track()
	if #opts.tempos > 0 then
		set_tempos()
	end
end
wait_for_master_connection()
-- Lets the engine run a few cycles: the plug-in settles.
sleep(1)
local insert = the_plugin_insert()
report_controls(insert, opts.create and "inserted" or "loaded")
if opts.preset then
	load_preset(insert, opts.preset)
	-- The preset settles before other controls change, as after a user's click.
	sleep(0.5)
end
set_params(insert)
if #opts.params > 0 or opts.preset then
	-- Parameter changes reach the plug-in in the next cycles, before a save.
	sleep(0.5)
	report_controls(insert, "set")
end
if opts.load then
	report_regions()
end
if opts.save then
	assert(Session:save_state("", false, false, false, false, false) == 0, "save failed")
end
if opts.export then
	export(opts.export, tonumber(opts.samples))
end
if opts["loop-record"] then
	loop_record(tonumber(opts["loop-record"]))
end
report("done")
