-- What the Ardour session scripts share: their report, one stereo track carrying the plug-in (its VST3
-- or its LV2 build), its controls and programs as Ardour offers them, audio put on the track, the
-- export, and the plug-in's own state as Ardour saved it. Loaded with dofile by export.lua and
-- reopen.lua, which run inside Ardour's headless Lua session tool.
local S = { failures = 0, track_name = "Aurvel" }

local clock_start = ARDOUR.LuaAPI.monotonic_time()
local report = io.stdout

function S.say(key, format, ...)
    report:write(key, ": ", select("#", ...) > 0 and string.format(format, ...) or format, "\n")
    report:flush()
end

function S.check(passed, what)
    S.say(passed and "ok" or "FAIL", "%s", what)
    if not passed then S.failures = S.failures + 1 end
    return passed
end

-- Ends the run at once, closing the session so that Ardour does not leave it half written.
function S.stop(why)
    S.say("error", "%s", why)
    if Session then pcall(close_session) end
    os.exit(2)
end

function S.finish()
    S.say("total", "%.2f s", (ARDOUR.LuaAPI.monotonic_time() - clock_start) / 1e6)
    os.exit(S.failures > 0 and 1 or 0)
end

-- "--name value" pairs; every --set is kept, in order, in options.set.
function S.options(argv)
    local options, i = { set = {} }, 1
    while i <= #argv do
        local name = argv[i]:match("^%-%-(.+)$")
        if not name or argv[i + 1] == nil then S.stop("cannot read the arguments at " .. argv[i]) end
        if name == "set" then table.insert(options.set, argv[i + 1]) else options[name] = argv[i + 1] end
        i = i + 2
    end
    if options.report then report = assert(io.open(options.report, "w")) end
    return options
end

function S.read(path)
    local file = assert(io.open(path, "rb"))
    local text = file:read("a")
    file:close()
    return text
end

function S.write(path, text)
    local file = assert(io.open(path, "wb"))
    file:write(text)
    file:close()
end

-- Lets the engine run: parameter changes, latency updates and the plug-in's own timers land in later cycles.
function S.settle(milliseconds)
    ARDOUR.LuaAPI.usleep(math.floor((tonumber(milliseconds) or 300) * 1000))
end

---------------------------------------------------------------------------------------------------------
-- The session and the plug-in

-- A session at RATE with one stereo track that carries the plug-in as its first processor; FORMAT is
-- "vst3" (found in the VST3 folder WHERE) or "lv2" (found by its URI, WHERE). Returns its unique id.
function S.create(dir, name, rate, block, format, where)
    if format == "vst3" then ARDOUR.config():set_plugin_path_vst3(where) end
    if block then
        AudioEngine:set_backend("None (Dummy)", "", "")
        if AudioEngine:set_buffer_size(block) ~= 0 then S.stop("the engine refused a block of " .. block) end
    end
    if not create_session(dir, name, rate) then S.stop("could not create a session in " .. dir) end
    S.say("engine", "%s, %d Hz, block %d", AudioEngine:current_backend_name(), Session:nominal_sample_rate(),
          Session:get_block_size())

    local kind = format == "vst3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
    local found
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        local ours = format == "vst3" and info.path:sub(1, #where) == where or info.unique_id == where
        if info.type == kind and ours then found = found or info end
    end
    if not found then S.stop("Ardour did not list the plug-in (" .. format .. " " .. where .. ")") end

    local tracks = Session:new_audio_track(2, 2, nil, 1, S.track_name, ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, true)
    if tracks:size() ~= 1 then S.stop("Ardour made no track") end
    local processor = ARDOUR.LuaAPI.new_plugin(Session, found.unique_id, kind, "")
    if processor:isnil() then S.stop("Ardour could not load " .. found.name) end
    if tracks:front():add_processor_by_index(processor, 0, nil, true) ~= 0 then S.stop("the track refused the plug-in") end
    return found.unique_id
end

function S.save() Session:save_state("", false, false, false, false, false) end

-- A handle from a closed session that Lua collects late crashes the next close, so handles are only ever
-- fetched inside functions and collected before each close.
function S.close()
    collectgarbage("collect")
    close_session()
end

function S.open(dir, name)
    if not load_session(dir, name) then S.stop("could not open the session in " .. dir) end
end

-- The track, the plug-in's processor and the plug-in itself.
function S.plugin(unique_id)
    local route = Session:route_by_name(S.track_name)
    if route:isnil() then S.stop("the track is gone") end
    for i = 0, 16 do
        local processor = route:nth_plugin(i)
        if processor:isnil() then break end
        local plugin = processor:to_insert():plugin(0)
        if plugin:unique_id() == unique_id then return route:to_track(), processor, plugin end
    end
    S.stop("the plug-in is not on the track")
end

function S.latency(track, processor)
    return string.format("plugin=%d track=%d", processor:to_insert():signal_latency(), track:signal_latency())
end

-- The plug-in's controls by name, as the host sets them: a VST3 parameter by its label, normalised 0 to
-- 1; an LV2 control port by its name, in its own units. LV2 parameters written as properties (the
-- framework's earlier LV2 build) go by their symbol, and Ardour knows of those only the values it sent
-- (sent_only), not the plug-in's own.
function S.controls(processor, plugin)
    local controls = {}
    local automatable = processor:to_automatable()
    for parameter in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(parameter, false)
        local symbol = not control:isnil() and control:name():match("^property%-.*:([^:]+)$")
        if symbol then
            controls[#controls + 1] = {
                name = symbol,
                sent_only = true,
                get = function() return control:get_value() end,
                set = function(value) control:set_value(value, PBD.GroupControlDisposition.NoGroup) return true end,
            }
        end
    end
    if #controls > 0 then return controls end
    -- The processor's parameters count the plug-in's controls; an LV2's descriptors go by port index.
    for n = 0, plugin:parameter_count() - 1 do
        local control, refs = plugin:nth_parameter(n, false)
        if not refs[2] then break end
        if plugin:parameter_is_input(control) then
            local _, descriptor = plugin:get_parameter_descriptor(control, ARDOUR.ParameterDescriptor())
            controls[#controls + 1] = {
                name = descriptor[2].label,
                get = function() return (ARDOUR.LuaAPI.get_processor_param(processor, n)) end,
                set = function(value) return ARDOUR.LuaAPI.set_processor_param(processor, n, value) end,
            }
        end
    end
    return controls
end

-- Applies each NAME=VALUE and returns what was set, to be read back later.
function S.set(controls, settings)
    local done = {}
    for _, setting in ipairs(settings) do
        local name, value = setting:match("^(.-)=([-%d.e]+)$")
        local control
        for _, c in ipairs(controls) do
            if name and c.name:lower() == name:lower() then control = c end
        end
        if not control then S.stop("the plug-in has no control for " .. setting) end
        if not control.set(tonumber(value)) then S.stop("Ardour refused " .. setting) end
        done[#done + 1] = { control = control, value = tonumber(value) }
    end
    return done
end

function S.check_read_back(done, when)
    for _, d in ipairs(done) do
        local got = d.control.get()
        S.check(math.abs(got - d.value) < 1e-5, string.format("%s %s reads %.6g (set %.6g)", d.control.name, when, got, d.value))
    end
end

-- Ardour offers the plug-in's programs as presets: a VST3's under "VST3-P:<id>:<NNNN>", from 0, and the
-- framework's LV2 ones under "<uri>:preset<N>", from 1.
function S.load_program(plugin, unique_id, index)
    local uri = unique_id:match("^urn:") and string.format("%s:preset%d", unique_id, index + 1)
                                        or string.format("VST3-P:%s:%04d", unique_id, index)
    local preset = plugin:preset_by_uri(uri)
    if not (preset and preset.valid) then S.stop("Ardour offers no preset " .. uri) end
    S.check(plugin:load_preset(preset), string.format('Ardour loads program %d, "%s"', index, preset.label))
end

-- Automation of one control, named as the host names it (an LV2 port by its name), over the export:
-- "VALUE@FRAME,VALUE@FRAME,..." in plain units, played back from there on.
function S.automate(processor, name, points)
    local automatable = processor:to_automatable()
    for parameter in automatable:all_automatable_params():iter() do
        local control = automatable:automation_control(parameter, false)
        if not control:isnil() and control:name():lower() == name:lower() then
            local list = control:alist()
            for value, frame in points:gmatch("([-%d.e]+)@(%d+)") do
                list:add(Temporal.timepos_t(tonumber(frame)), tonumber(value), false, false)
                S.say("automation", "%s = %s at frame %s", control:name(), value, frame)
            end
            control:set_automation_state(ARDOUR.AutoState.Play)
            return
        end
    end
    S.stop("the plug-in has no automatable control " .. name)
end

---------------------------------------------------------------------------------------------------------
-- Audio in and out

-- Rate, channel count and frame count of a WAV file.
function S.wav_format(path)
    local header = S.read(path):sub(1, 4096)
    local at, format = 13, {}
    while at + 8 <= #header do
        local id, size = header:sub(at, at + 3), string.unpack("<I4", header, at + 4)
        if id == "fmt " then
            format.channels, format.rate = string.unpack("<I2I4", header, at + 10)
            format.frame_bytes = string.unpack("<I2", header, at + 20)
        elseif id == "data" then
            format.frames = size // format.frame_bytes
            return format
        end
        at = at + 8 + size + size % 2
    end
    S.stop("not a WAV file Ardour could take: " .. path)
end

local function element(name, attributes)
    local parts = { "<" .. name }
    for _, pair in ipairs(attributes) do parts[#parts + 1] = string.format('%s="%s"', pair[1], pair[2]) end
    return table.concat(parts, " ") .. "/>"
end

-- Puts a stereo WAV on the track from the session's start. The headless tool has no import, so this
-- writes what an import would into the closed session's file: the file as two channel sources, the
-- whole-file region and a copy of it on the track's playlist, with no fades so every sample stays exact.
function S.put_audio(dir, name, wav, format)
    local ticks_per_frame = 282240000 // format.rate -- the session's superclock counts 282 240 000 a second
    if ticks_per_frame * format.rate ~= 282240000 then S.stop("Ardour cannot place audio at " .. format.rate .. " Hz") end
    local file = "aurvel-input.wav"
    S.write(string.format("%s/interchange/%s/audiofiles/%s", dir, name, file), S.read(wav))

    local session_file = string.format("%s/%s.ardour", dir, name)
    local xml = S.read(session_file)
    local next_id = tonumber(xml:match('id%-counter="(%d+)"'))
    local playlist = xml:match('<Route [^>]-name="' .. S.track_name .. '"[^>]-audio%-playlist="(%d+)"')
    if not (next_id and playlist) then S.stop("the session file is not laid out as expected") end
    local left, right, whole, placed = next_id + 1, next_id + 2, next_id + 3, next_id + 4

    local function source(id, channel)
        return element("Source", { { "name", file }, { "type", "audio" }, { "flags", "" }, { "id", id },
                                   { "natural-position", "a0" }, { "channel", channel }, { "origin", file },
                                   { "gain", 1 } })
    end
    local function region(id, region_name, whole_file)
        return element("Region", { { "name", region_name }, { "id", id }, { "type", "audio" },
                                   { "whole-file", whole_file }, { "import", 1 }, { "muted", 0 }, { "opaque", 1 },
                                   { "start", "a0" }, { "position", "a0" },
                                   { "length", string.format("a%d@a0", format.frames * ticks_per_frame) },
                                   { "sync-position", "a0" }, { "stretch", 1 }, { "shift", 1 },
                                   { "scale-amplitude", 1 }, { "envelope-active", 0 },
                                   { "default-fade-in", 0 }, { "default-fade-out", 0 },
                                   { "fade-in-active", 0 }, { "fade-out-active", 0 }, { "channels", 2 },
                                   { "source-0", left }, { "source-1", right },
                                   { "master-source-0", left }, { "master-source-1", right } })
    end

    local replaced = 0
    local function replace(pattern, with)
        local count
        xml, count = xml:gsub(pattern, function(...) return with(...) end, 1)
        replaced = replaced + count
    end
    replace('id%-counter="%d+"', function() return string.format('id-counter="%d"', next_id + 100) end)
    replace("<Sources/>", function() return "<Sources>" .. source(left, 0) .. source(right, 1) .. "</Sources>" end)
    replace("<Regions/>", function() return "<Regions>" .. region(whole, "aurvel-input", 1) .. "</Regions>" end)
    replace('(<Playlist id="' .. playlist .. '"[^>]-)/>',
            function(head) return head .. ">" .. region(placed, "aurvel-input.1", 0) .. "</Playlist>" end)
    if replaced ~= 4 then S.stop("could not put the audio into the session file") end
    S.write(session_file, xml)
end

-- Exports the master bus over [0, frames) as 32-bit float WAV at the session's rate (the preset that
-- run.sh installs) and returns the file's path.
function S.export(folder, frames)
    local export = Session:simple_export()
    if not export:set_preset("5f0c2b8e-6a41-4d7e-b3c9-0e8a17d45f62") then S.stop("Ardour has no Aurvel export preset") end
    export:set_folder(folder)
    export:set_name("export")
    export:set_range(0, frames)
    if not export:check_outputs() then S.stop("the master bus has no outputs to export") end
    if not export:run_export() then S.stop("the export failed") end
    return folder .. "/export.wav"
end

---------------------------------------------------------------------------------------------------------
-- The plug-in's own state as Ardour saved it: the framework's "VC2!", length and XML block, inside the
-- VST3 chunk (base64) of the session file, or inside the LV2 state file (the framework's own base64)

local standard64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local framework64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

-- Standard base64 puts each character's six bits after the last, highest first.
local function from_standard64(text)
    local bytes, bits, count = {}, 0, 0
    for c in text:gsub("[^%w%+/]", ""):gmatch(".") do
        bits, count = (bits << 6) | (standard64:find(c, 1, true) - 1), count + 6
        if count >= 8 then
            count = count - 8
            bytes[#bytes + 1] = string.char((bits >> count) & 0xff)
        end
    end
    return table.concat(bytes)
end

-- The framework's "<size>.<characters>" fills the block's bits lowest first, six for each character.
local function from_framework64(text)
    local size, characters = text:match("^(%d+)%.(.*)$")
    if not size then return nil end
    local bytes = {}
    for i = 1, tonumber(size) do bytes[i] = 0 end
    local bit = 0
    for c in characters:gmatch(".") do
        local value = framework64:find(c, 1, true) - 1
        for b = 0, 5 do
            local byte = (bit >> 3) + 1
            if (value >> b) & 1 == 1 and bytes[byte] then bytes[byte] = bytes[byte] | (1 << (bit & 7)) end
            bit = bit + 1
        end
    end
    for i = 1, #bytes do bytes[i] = string.char(bytes[i]) end
    return table.concat(bytes)
end

local function framed_xml(block)
    local at = block and block:find("VC2!", 1, true)
    if not at then return nil end
    local length = string.unpack("<I4", block, at + 4)
    return (block:sub(at + 8, at + 7 + length):gsub("%z.*$", ""))
end

function S.saved_state(dir, name, unique_id)
    local xml = S.read(string.format("%s/%s.ardour", dir, name))
    local at = xml:find('<Processor [^>]-unique%-id="' .. unique_id:gsub("%p", "%%%0") .. '"')
    if not at then return nil end
    local processor = xml:sub(at, (xml:find("</Processor>", at, true)))
    local chunk = processor:match("<chunk>(.-)</chunk>")
    if chunk then return framed_xml(from_standard64(chunk)) end
    local id, state_dir = processor:match('^<Processor id="(%d+)"'), processor:match('state%-dir="([^"]+)"')
    if not (id and state_dir) then return nil end
    local ok, state = pcall(S.read, string.format("%s/plugins/%s/%s/state.ttl", dir, id, state_dir))
    if not ok then return nil end
    local text = state:match('StateString> "([^"]*)"')
    if text then return framed_xml(from_framework64(text)) end
    return S.lv2_state_as_xml(state)
end

-- The plug-in's own LV2 state keys, written out as the XML the other formats' states hold, so that
-- the checks read every format's state alike.
function S.lv2_state_as_xml(state)
    local parameters = state:match('#parameters> "([^"]*)"')
    if not parameters then return nil end
    local parts = { string.format('<AURVEL preset="%s" program="%s" locks="%s">',
                                  state:match('#presetName> "([^"]*)"') or "",
                                  state:match('#program> "?(%-?%d+)') or "0",
                                  state:match('#tabLocks> "?(%-?%d+)') or "0") }
    for id, value in parameters:gmatch("(%w+)=(%S+)") do
        parts[#parts + 1] = string.format('<PARAM id="%s" value="%s"/>', id, value)
    end
    return table.concat(parts) .. "</AURVEL>"
end

return S
