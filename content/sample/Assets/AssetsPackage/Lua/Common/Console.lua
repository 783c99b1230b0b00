-- The sample's debug console: the back-quote key, or a tap of three fingers,
-- switches the console's debug mode on and off (the console keeps the choice
-- for the next start). Common.Main calls Console.Update every frame; the
-- first call puts the console on an object of its own that outlives scene
-- loads, so the one console serves the launcher and the game.
Console = {}

local TOGGLE_KEY = engine.KeyCode.BackQuote
local TAP_FINGERS = 3
-- The most fingers down together since the screen was last free of them.
local mostFingers = 0

function Console.Ensure()
  if fpsPrint.instance then return end
  local go = engine.GameObject("fpsPrint")
  go:AddComponent(fpsPrint)
  engine.Object.DontDestroyOnLoad(go)
end

function Console.Toggle()
  if fpsPrint.debugMode then fpsPrint.setCloseError() else fpsPrint.setOpenError() end
end

function Console.Update()
  Console.Ensure()
  if engine.Input.GetKeyDown(TOGGLE_KEY) then Console.Toggle() end
  -- A tap: three fingers went down together, and all of them are up again.
  local fingers = engine.Input.touchCount
  if fingers > mostFingers then mostFingers = fingers end
  if fingers == 0 then
    if mostFingers == TAP_FINGERS then Console.Toggle() end
    mostFingers = 0
  end
end

return Console
