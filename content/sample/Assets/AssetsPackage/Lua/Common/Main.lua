-- Per-frame entry points of the sample game. LuaManager:OnInit() requires
-- this module and binds the globals below: Update every frame, LateUpdate
-- after all per-frame work, FixedUpdate every physics step.

function Update(dt, unscaledDt)
  if GameMain and GameMain.Update then GameMain.Update(dt, unscaledDt) end
end

function LateUpdate()
end

function FixedUpdate(step)
  if LevelMain and LevelMain.FixedUpdate then LevelMain.FixedUpdate(step) end
end
