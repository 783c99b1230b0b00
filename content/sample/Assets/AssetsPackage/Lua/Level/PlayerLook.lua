-- How the player looks: the one place that draws the player. The player's
-- controller plays "idle" and "walk" on the SkeletonAnimation of the child
-- "Body"; without skeleton art this module shows small pictures for those
-- names on the child's SpriteRenderer. Swap this module (Build and Update)
-- to give the player a skeleton instead.
local Art = require("Level.LevelArt")

local PlayerLook = {}

local FRAMES_PER_SECOND = 8

-- Makes the player's body under `player` (a GameObject) and returns it.
function PlayerLook.Build(player)
  local body = engine.GameObject("Body")
  body.transform:SetParent(player.transform, false)
  local renderer = body:AddComponent(engine.SpriteRenderer)
  renderer.sortingOrder = 6
  local skeleton = body:AddComponent(engine.SkeletonAnimation)
  PlayerLook.body = {renderer = renderer, skeleton = skeleton, time = 0,
                     frames = {idle = {Art.PlayerFrame(0)}, walk = {Art.PlayerFrame(1), Art.PlayerFrame(2)}}}
  renderer.sprite = PlayerLook.body.frames.idle[1]
  return body
end

-- Every frame: the picture of the animation the controller plays.
function PlayerLook.Update(dt)
  local b = PlayerLook.body
  if not b then return end
  b.time = b.time + dt
  local frames = b.frames[b.skeleton:CurrentAnimationName(0)] or b.frames.idle
  local index = math.floor(b.time * FRAMES_PER_SECOND) % #frames + 1
  b.renderer.sprite = frames[index]
end

return PlayerLook
