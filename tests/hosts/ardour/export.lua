-- One export through the plug-in: a fresh session at the input's rate, the input on the track, a
-- program and settings if asked for, then the master bus exported over the input's length and the
-- plug-in's state as Ardour saved it.
--   --session DIR --format vst3|lv2 --where VST3-FOLDER|LV2-URI --input WAV --output WAV
--   [--block FRAMES] [--program INDEX] [--set NAME=VALUE]... [--automate NAME:VALUE@FRAME,...]
--   [--settle MS] [--report FILE]
local here = debug.getinfo(1, "S").source:sub(2):match("^(.*)/") or "."
local S = dofile(here .. "/session.lua")
local options = S.options(arg)
local dir, name = options.session, options.session:match("([^/]+)$")

local input = S.wav_format(options.input)
if input.channels ~= 2 then S.stop("the input is not stereo") end
local unique_id = S.create(dir, name, input.rate, tonumber(options.block), options.format, options.where)
S.save()
S.close()
S.put_audio(dir, name, options.input, input)
S.open(dir, name)

local function configure()
    local track, processor, plugin = S.plugin(unique_id)
    S.check(track:playlist():n_regions() == 1, "the input is on the track")
    S.settle(options.settle)
    S.say("latency", "%s", S.latency(track, processor))
    if options.program then
        S.load_program(plugin, unique_id, tonumber(options.program))
        S.settle(options.settle) -- the program's parameter changes reach the host later
    end
    local done = S.set(S.controls(processor, plugin), options.set)
    S.settle(options.settle)
    S.check_read_back(done, "before the export")
    S.say("latency after set", "%s", S.latency(track, processor))
    if options.automate then
        local name, points = options.automate:match("^([^:]+):(.+)$")
        if not name then S.stop("cannot read --automate " .. options.automate) end
        S.automate(processor, name, points)
        S.settle(options.settle)
    end
end
configure()

local exported = S.export(dir .. "/export", input.frames)
S.write(options.output, S.read(exported))
S.check(S.wav_format(options.output).frames == input.frames, string.format("the export holds %d frames", input.frames))
S.save()
S.say("plugin state", "%s", S.saved_state(dir, name, unique_id) or "(none found)")
S.close()
S.finish()
