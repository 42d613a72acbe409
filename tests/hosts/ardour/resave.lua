-- A session saved earlier, opened, saved again: the plug-in's state as it restored it.
--   --session DIR/NAME --where LV2-URI [--settle MS] [--report FILE]
local here = debug.getinfo(1, "S").source:sub(2):match("^(.*)/") or "."
local S = dofile(here .. "/session.lua")
local options = S.options(arg)
local dir, name = options.session:match("^(.*)/([^/]+)$")

S.open(dir, name)
S.settle(options.settle)
S.plugin(options.where)
S.save()
S.say("resaved state", "%s", S.saved_state(dir, name, options.where) or "(none found)")
S.close()
S.finish()
