-- The player's skeleton, made for the sample: eight bones (root, hip, torso,
-- head, two legs, the front arm and its hand), six slots drawn back to front
-- (back leg, torso, front leg, head, weapon, arm), the animations "idle" and
-- "walk", a default skin and the template skin "boy" with the weapon on the
-- slot "weapon". Its atlas page and the second weapon are painted here at
-- start, so the skeleton needs no image files. Units are the page's pixels,
-- scaled to world units by SCALE (the figure is about 1.25 units tall).
local HeroSkeleton = {}

HeroSkeleton.SCALE = 0.015
-- Where the weapon sits in the hand (skeleton units), as offsets in
-- ten-thousandths for SpineChangeSkin.
HeroSkeleton.WEAPON_OFFSET_Y = 14 * HeroSkeleton.SCALE * 10000

HeroSkeleton.ATLAS = [[
hero.png
size: 128, 64
format: RGBA8888
filter: Linear, Linear
repeat: none
torso
  xy: 0, 0
  size: 20, 32
head
  xy: 22, 0
  size: 24, 24
leg
  xy: 48, 0
  size: 10, 30
arm
  xy: 60, 0
  size: 8, 24
sword
  xy: 70, 0
  size: 36, 8
]]

HeroSkeleton.JSON = [[
{
  "skeleton": {"width": 40, "height": 83},
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "y": 30},
    {"name": "torso", "parent": "hip", "rotation": 90, "length": 30},
    {"name": "head", "parent": "torso", "x": 30},
    {"name": "legBack", "parent": "hip", "x": -3, "rotation": -90, "length": 30},
    {"name": "legFront", "parent": "hip", "x": 3, "rotation": -90, "length": 30},
    {"name": "arm", "parent": "torso", "x": 26, "rotation": 180, "length": 22},
    {"name": "hand", "parent": "arm", "x": 22}
  ],
  "slots": [
    {"name": "legBack", "bone": "legBack", "color": "a0a0a0ff", "attachment": "leg"},
    {"name": "torso", "bone": "torso", "attachment": "torso"},
    {"name": "legFront", "bone": "legFront", "attachment": "leg"},
    {"name": "head", "bone": "head", "attachment": "head"},
    {"name": "weapon", "bone": "hand", "attachment": "weapon"},
    {"name": "arm", "bone": "arm", "attachment": "arm"}
  ],
  "skins": [
    {"name": "default", "attachments": {
      "legBack": {"leg": {"x": 15, "rotation": 90, "width": 10, "height": 30}},
      "legFront": {"leg": {"x": 15, "rotation": 90, "width": 10, "height": 30}},
      "torso": {"torso": {"x": 15, "rotation": -90, "width": 20, "height": 32}},
      "head": {"head": {"x": 11, "rotation": -90, "width": 24, "height": 24}},
      "arm": {"arm": {"x": 10, "rotation": 90, "width": 8, "height": 24}},
      "weapon": {"weapon": {"path": "sword", "y": 14, "rotation": 90, "width": 36, "height": 8}}
    }},
    {"name": "boy", "attachments": {
      "weapon": {"weapon": {"path": "sword", "y": 14, "rotation": 90, "width": 36, "height": 8}}
    }}
  ],
  "animations": {
    "idle": {"bones": {
      "torso": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.6, "angle": 2}, {"time": 1.2, "angle": 0}]},
      "arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.6, "angle": -5}, {"time": 1.2, "angle": 0}]},
      "hip": {"translate": [{"time": 0}, {"time": 0.6, "y": -1}, {"time": 1.2}]}
    }},
    "walk": {"bones": {
      "legBack": {"rotate": [{"time": 0, "angle": 30}, {"time": 0.3, "angle": -30}, {"time": 0.6, "angle": 30}]},
      "legFront": {"rotate": [{"time": 0, "angle": -30}, {"time": 0.3, "angle": 30}, {"time": 0.6, "angle": -30}]},
      "arm": {"rotate": [{"time": 0, "angle": 20}, {"time": 0.3, "angle": -20}, {"time": 0.6, "angle": 20}]},
      "torso": {"rotate": [{"time": 0, "angle": -5}]},
      "hip": {"translate": [{"time": 0}, {"time": 0.15, "y": 2}, {"time": 0.3}, {"time": 0.45, "y": 2}, {"time": 0.6}]}
    }}
  }
}
]]

local CLEAR = engine.Color(0, 0, 0, 0)
local SKIN = engine.Color(1, 0.8, 0.62, 1)
local HAIR = engine.Color(0.35, 0.2, 0.1, 1)
local SHIRT = engine.Color(0.2, 0.4, 0.85, 1)
local BELT = engine.Color(0.45, 0.3, 0.15, 1)
local TROUSERS = engine.Color(0.2, 0.22, 0.32, 1)
local SHOE = engine.Color(0.15, 0.1, 0.08, 1)
local STEEL = engine.Color(0.78, 0.8, 0.85, 1)
local WOOD = engine.Color(0.5, 0.32, 0.15, 1)
local GOLD = engine.Color(0.95, 0.8, 0.2, 1)
local BLACK = engine.Color(0, 0, 0, 1)

-- Each painter gets the pixel's place in its image, x from the left and y
-- from the top.
local painters = {
  {x = 0, y = 0, w = 20, h = 32, paint = function(x, y)
    if y >= 28 then return BELT end
    return SHIRT
  end},
  {x = 22, y = 0, w = 24, h = 24, paint = function(x, y)
    local dx, dy = x - 11.5, y - 12.5
    if dx * dx + dy * dy > 11 * 11 then return CLEAR end
    if y < 8 or (x < 6 and y < 14) then return HAIR end
    if x >= 16 and x <= 18 and y >= 10 and y <= 12 then return BLACK end
    return SKIN
  end},
  {x = 48, y = 0, w = 10, h = 30, paint = function(x, y)
    if y >= 25 then return SHOE end
    return TROUSERS
  end},
  {x = 60, y = 0, w = 8, h = 24, paint = function(x, y)
    if y < 9 then return SHIRT end
    return SKIN
  end},
  {x = 70, y = 0, w = 36, h = 8, paint = function(x, y)
    if x < 8 then return (y >= 2 and y <= 5) and WOOD or CLEAR end
    if x < 10 then return GOLD end
    if y < 2 or y > 5 then return CLEAR end
    if x >= 34 and (y == 2 or y == 5) then return CLEAR end
    return STEEL
  end},
}

-- The atlas page (128 x 64): every region painted, the rest clear. Atlas
-- rows count from the top, texture rows from the bottom.
function HeroSkeleton.Page()
  local tex = engine.Texture2D(128, 64)
  for y = 0, 63 do
    for x = 0, 127 do tex:SetPixel(x, y, CLEAR) end
  end
  for _, p in ipairs(painters) do
    for y = 0, p.h - 1 do
      for x = 0, p.w - 1 do tex:SetPixel(p.x + x, 63 - (p.y + y), p.paint(x, y)) end
    end
  end
  tex:Apply()
  return tex
end

-- The second weapon, an axe (40 x 16), swapped in at run time.
function HeroSkeleton.Axe()
  local tex = engine.Texture2D(40, 16)
  for y = 0, 15 do
    for x = 0, 39 do
      local c = CLEAR
      if y >= 6 and y <= 9 then c = WOOD end
      if x >= 28 and x <= 36 then
        if y >= 1 and y <= 14 and not (x >= 34 and (y <= 2 or y >= 13)) then c = STEEL end
      end
      tex:SetPixel(x, y, c)
    end
  end
  tex:Apply()
  return tex
end

-- The data asset over the painted page.
function HeroSkeleton.Asset()
  local atlas = engine.AtlasAsset.Create(HeroSkeleton.ATLAS, HeroSkeleton.Page(), "hero.atlas")
  local asset = engine.SkeletonDataAsset()
  asset.skeletonJSON = HeroSkeleton.JSON
  asset.atlasAssets = {atlas}
  asset.scale = HeroSkeleton.SCALE
  asset.defaultMix = 0.1
  return asset
end

return HeroSkeleton
