-- The sample level's pictures, painted into textures at start (so the level
-- needs no image files): tiles, slopes, walls, a ladder, the player's and
-- the monsters' frames, and the parallax background and foreground.
local LevelArt = {}

local TILE = 16  -- pixels per cell (one world unit)

local function Paint(width, height, colorAt)
  local tex = engine.Texture2D(width, height)
  for y = 0, height - 1 do
    for x = 0, width - 1 do
      tex:SetPixel(x, y, colorAt(x, y))
    end
  end
  tex:Apply()
  return tex
end

local function SpriteOf(tex, pivotX, pivotY, pixelsPerUnit)
  return engine.Sprite.Create(tex, engine.Rect(0, 0, tex.width, tex.height), engine.Vector2(pivotX, pivotY),
                              pixelsPerUnit or TILE)
end

local CLEAR = engine.Color(0, 0, 0, 0)
local GRASS = engine.Color(0.30, 0.70, 0.25, 1)
local EARTH = engine.Color(0.55, 0.36, 0.20, 1)
local EARTH_DARK = engine.Color(0.45, 0.28, 0.15, 1)
local STONE = engine.Color(0.55, 0.55, 0.60, 1)
local STONE_DARK = engine.Color(0.38, 0.38, 0.42, 1)

local function Ground(x, y)
  if y >= TILE - 3 then return GRASS end
  if (x * 7 + y * 3) % 11 == 0 then return EARTH_DARK end
  return EARTH
end

local cache = {}
local function Cached(name, make)
  if not cache[name] then cache[name] = make() end
  return cache[name]
end

function LevelArt.Ground()
  return Cached("ground", function() return SpriteOf(Paint(TILE, TILE, Ground), 0, 0) end)
end

-- rising: +1 rises to the right, -1 rises to the left.
function LevelArt.Slope(rising)
  return Cached("slope" .. rising, function()
    return SpriteOf(Paint(TILE, TILE, function(x, y)
      local top = rising > 0 and x or (TILE - 1 - x)
      if y > top then return CLEAR end
      if y >= top - 2 then return GRASS end
      return Ground(x, y)
    end), 0, 0)
  end)
end

function LevelArt.Wall()
  return Cached("wall", function()
    return SpriteOf(Paint(TILE, TILE, function(x, y)
      local row = y // 4
      local shift = (row % 2) * 4
      if y % 4 == 0 or (x + shift) % 8 == 0 then return STONE_DARK end
      return STONE
    end), 0, 0)
  end)
end

function LevelArt.Ladder(height)
  return Cached("ladder" .. height, function()
    return SpriteOf(Paint(TILE, math.floor(TILE * height + 0.5), function(x, y)
      if x == 2 or x == 3 or x == 12 or x == 13 then return engine.Color(0.6, 0.4, 0.15, 1) end
      if x > 3 and x < 12 and y % 5 == 0 then return engine.Color(0.75, 0.55, 0.25, 1) end
      return CLEAR
    end), 0, 0)
  end)
end

-- The player: 12 x 20 pixels, feet at the pivot; frame 0 stands, 1 and 2 walk.
function LevelArt.PlayerFrame(frame)
  return Cached("player" .. frame, function()
    return SpriteOf(Paint(12, 20, function(x, y)
      local leg = (frame == 1 and x >= 6 and y < 6 and y < 3 + x - 6) or (frame == 2 and x < 6 and y < 6 and y < 3 + 5 - x)
      if y < 6 then
        if leg then return CLEAR end
        if x == 3 or x == 4 or x == 7 or x == 8 then return engine.Color(0.2, 0.2, 0.5, 1) end
        return CLEAR
      end
      if y < 14 then
        if x >= 2 and x <= 9 then return engine.Color(0.9, 0.3, 0.2, 1) end
        return CLEAR
      end
      if x >= 3 and x <= 8 then
        if y == 16 and x == 7 then return engine.Color(0, 0, 0, 1) end
        return engine.Color(1.0, 0.85, 0.65, 1)
      end
      return CLEAR
    end), 0.5, 0)
  end)
end

-- A monster: a purple blob 14 x 10; frame 1 squashes for its run.
function LevelArt.MonsterFrame(frame)
  return Cached("monster" .. frame, function()
    return SpriteOf(Paint(14, 10, function(x, y)
      local h = frame == 1 and 8 or 10
      local cx, rx = 6.5, 6.5
      local dx = (x - cx) / rx
      local top = h * math.sqrt(math.max(0, 1 - dx * dx))
      if y >= top then return CLEAR end
      if y == h - 4 and (x == 4 or x == 9) then return engine.Color(1, 1, 1, 1) end
      return engine.Color(0.55, 0.25, 0.65, 1)
    end), 0.5, 0)
  end)
end

-- The far hills: 64 x 40 pixels drawn 24 x 15 units.
function LevelArt.Background()
  return Cached("background", function()
    return SpriteOf(Paint(64, 40, function(x, y)
      local hill = 8 + 3 * math.sin(x / 6.0) + 2 * math.sin(x / 2.3)
      if y < hill then return engine.Color(0.35, 0.55, 0.45, 1) end
      local t = y / 40
      return engine.Color(0.55 + 0.3 * t, 0.75 + 0.15 * t, 0.95, 1)
    end), 0, 0, 64 / 24)
  end)
end

-- The near bushes: 80 x 6 pixels drawn 20 x 1.5 units.
function LevelArt.Foreground()
  return Cached("foreground", function()
    return SpriteOf(Paint(80, 6, function(x, y)
      local top = 3 + 2 * math.abs(math.sin(x / 3.0))
      if y > top then return CLEAR end
      return engine.Color(0.1, 0.35, 0.12, 1)
    end), 0, 0, 4)
  end)
end

return LevelArt
