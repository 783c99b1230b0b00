-- How the player looks: the one place that draws the player. The player's
-- controller plays "idle" and "walk" on the SkeletonAnimation of the child
-- "Body", which draws the sample's skeleton (Level.HeroSkeleton) as one
-- mesh. E swaps the weapon in the hand between the sword and an axe
-- (SpineChangeSkin, repacked into one atlas each time); while the player
-- walks or runs, SpineGhost leaves a short trail of fading afterimages.
local HeroSkeleton = require("Level.HeroSkeleton")

local PlayerLook = {}

local SORTING_ORDER = 6
local TRAIL_SECONDS = 0.3

-- Makes the player's body under `player` (a GameObject) and returns it.
function PlayerLook.Build(player)
  local body = engine.GameObject("Body")
  body.transform:SetParent(player.transform, false)
  local skeleton = body:AddComponent(engine.SkeletonAnimation)
  skeleton.skeletonDataAsset = HeroSkeleton.Asset()
  if not skeleton:Initialize() then
    print("PlayerLook: the player's skeleton did not load")
  end
  body:GetComponent(engine.MeshRenderer).sortingOrder = SORTING_ORDER
  local skin = body:AddComponent(SpineChangeSkin)
  skin:OptimizeSkin()
  local ghost = body:AddComponent(SpineGhost)
  ghost.effShader = engine.Shader.Find("Tolva/Sprite")
  ghost.Duration = 0  -- no trail until the player moves
  ghost.Interval = 0.06
  ghost.FadeoutTime = 0.3
  PlayerLook.body = {player = player, skeleton = skeleton, skin = skin, ghost = ghost, axe = HeroSkeleton.Axe(),
                     holdsAxe = false, trailLeft = 0}
  return body
end

function PlayerLook.SwapWeapon()
  local b = PlayerLook.body
  if not b then return end
  b.holdsAxe = not b.holdsAxe
  if b.holdsAxe then
    b.skin:ChangeShinTexture2D("weapon", "weapon", b.axe, 0, HeroSkeleton.WEAPON_OFFSET_Y)
  else
    b.skin:ReSetSkin()
  end
  b.skin:OptimizeSkin()
end

-- Every frame: the weapon key, and the trail while the player walks or runs.
function PlayerLook.Update(dt)
  local b = PlayerLook.body
  if not b then return end
  if engine.Input.GetKeyDown(engine.KeyCode.E) then PlayerLook.SwapWeapon() end
  b.control = b.control or b.player:GetComponent(PlayerController)
  local moving = b.control and (b.control.fsmState == States.WALK or b.control.fsmState == States.Run)
  b.trailLeft = b.trailLeft - dt
  if moving and b.trailLeft <= 0 then
    b.ghost.Duration = TRAIL_SECONDS
    b.ghost:Play()
    b.trailLeft = TRAIL_SECONDS
  end
end

return PlayerLook
