-- The plug-in's state through a saved session: a program and settings, save, close, reopen, read the
-- controls back, and save again; the plug-in must hand back the state it was given.
--   --session DIR --format vst3|lv2 --where VST3-FOLDER|LV2-URI [--program INDEX] [--set NAME=VALUE]...
--   [--settle MS] [--report FILE]
local here = debug.getinfo(1, "S").source:sub(2):match("^(.*)/") or "."
local S = dofile(here .. "/session.lua")
local options = S.options(arg)
local dir, name = options.session, options.session:match("([^/]+)$")

local unique_id = S.create(dir, name, 48000, nil, options.format, options.where)

-- Values by control name, before the save and after the reopen, of the controls Ardour reads from the
-- plug-in; the plug-in's own state speaks for the others.
local function values()
    local _, processor, plugin = S.plugin(unique_id)
    local list = {}
    for _, control in ipairs(S.controls(processor, plugin)) do
        if not control.sent_only then list[control.name] = control.get() end
    end
    return list
end

local function configure()
    local _, processor, plugin = S.plugin(unique_id)
    if options.program then
        S.load_program(plugin, unique_id, tonumber(options.program))
        S.settle(options.settle)
    end
    local done = S.set(S.controls(processor, plugin), options.set)
    S.settle(options.settle)
    S.check_read_back(done, "before the save")
end
configure()
local before = values()
S.save()
local saved = S.saved_state(dir, name, unique_id)
S.say("saved state", "%s", saved or "(none found)")
S.close()

S.open(dir, name)
S.settle(options.settle)
local after = values()
for control, value in pairs(before) do
    S.check(after[control] and math.abs(after[control] - value) < 1e-5,
            string.format("%s %.6g after the reopen %s", control, value, tostring(after[control])))
end
S.save()
local resaved = S.saved_state(dir, name, unique_id)
S.say("resaved state", "%s", resaved or "(none found)")
S.check(saved ~= nil and saved == resaved, "the plug-in's state is the same after save, reopen and save")
S.close()
S.finish()
