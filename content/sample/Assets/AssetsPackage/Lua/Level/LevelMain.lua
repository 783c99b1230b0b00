-- The sample level: a 32 x 12 cell side-view level built from its map
-- attribute file "MapAttr/1.bytes" (cells are one world unit, row 0 at the
-- bottom, rows running upward): flat ground, a hill of two slopes, a low
-- wall to jump, walls at both ends, a ladder up to a platform, the player
-- (arrow keys or A/D move, Space jumps, Space again in the air for a second
-- jump, Up climbs the ladder), two wandering monsters, a follow camera and a
-- parallax background and foreground.
--
-- Cell flags: 1 ground, 4 a slope rising to the right, 2 a slope falling
-- to the right (the directions the map's next-cell rules walk them), 8 a
-- wall. Colliders come from the cells: ground and slopes on "Map" (where the
-- controllers stand), walls on "Map" too (their tops) and on "Edge" and
-- "EdgeCollider" (what stops monsters and the player), the ladder on
-- "Ladder".
local Art = require("Level.LevelArt")
local PlayerLook = require("Level.PlayerLook")

LevelMain = {}

local MAP_CODE = 1
local LAYERS = {Player = 6, Ladder = 7, Map = 8, Edge = 9, GroundCollider = 10, EdgeCollider = 11}
local PLAYER_HALF_WIDTH = 0.25
local CLIMB_SPEED = 3
local REPORT_EVERY = 30  -- frames between the level's state lines

local frames = 0
local level = nil

local function NameLayers()
  for name, layer in pairs(LAYERS) do engine.LayerMask.SetLayerName(layer, name) end
end

local function Place(go, x, y, z)
  go.transform.position = engine.Vector3(x, y, z or 0)
  return go
end

local function Box(name, layer, x, y, w, h)
  local go = Place(engine.GameObject(name), x, y)
  go.layer = layer
  local box = go:AddComponent(engine.BoxCollider2D)
  box.size = engine.Vector2(w, h)
  box.offset = engine.Vector2(w / 2, h / 2)
  return go
end

local function Picture(name, sprite, x, y, order)
  local go = Place(engine.GameObject(name), x, y)
  local r = go:AddComponent(engine.SpriteRenderer)
  r.sprite = sprite
  r.sortingOrder = order or 0
  return go, r
end

-- Runs of one flag along a row (ground) or a column (walls) become one box each.
local function BuildCells(map)
  local HOR, R, L, VER = 1, 2, 4, 8
  for n = 0, map.height - 1 do
    local m = 0
    while m < map.width do
      local f = map:getMNFlag(m, n)
      if f == HOR then
        local first = m
        while m < map.width and map:getMNFlag(m, n) == HOR do
          Picture("Ground", Art.Ground(), m, n)
          m = m + 1
        end
        Box("GroundRun", LAYERS.Map, first, n, m - first, 1)
      else
        if f == L or f == R then
          local slope = Picture("Slope", Art.Slope(f == L and 1 or -1), m, n)
          slope.layer = LAYERS.Map
          local poly = slope:AddComponent(engine.PolygonCollider2D)
          local high = f == L and engine.Vector2(1, 1) or engine.Vector2(0, 1)
          poly.points = {engine.Vector2(0, 0), engine.Vector2(1, 0), high}
        end
        m = m + 1
      end
    end
  end
  for m = 0, map.width - 1 do
    local n = 0
    while n < map.height do
      if map:getMNFlag(m, n) == VER then
        local first = n
        while n < map.height and map:getMNFlag(m, n) == VER do
          Picture("Wall", Art.Wall(), m, n)
          n = n + 1
        end
        Box("WallTop", LAYERS.Map, m, first, 1, n - first)
        -- The side boxes reach half a cell into the ground below, where the
        -- feet of a standing character are.
        Box("WallSide", LAYERS.Edge, m, first - 0.5, 1, n - first + 0.5)
        Box("WallSide", LAYERS.EdgeCollider, m, first - 0.5, 1, n - first + 0.5)
      else
        n = n + 1
      end
    end
  end
end

local function BuildLadder(x, y, height)
  local go = Picture("Ladder", Art.Ladder(height), x, y, 1)
  go.layer = LAYERS.Ladder
  local box = go:AddComponent(engine.BoxCollider2D)
  box.size = engine.Vector2(0.6, height)
  box.offset = engine.Vector2(0.5, height / 2)
  return go
end

local function BuildPlayer(x, y)
  local player = Place(engine.GameObject("Player"), x, y)
  player.layer = LAYERS.Player
  local capsule = player:AddComponent(engine.CapsuleCollider2D)
  capsule.size = engine.Vector2(PLAYER_HALF_WIDTH * 2, 1.25)
  capsule.offset = engine.Vector2(0, 0.625)
  PlayerLook.Build(player)
  local control = player:AddComponent(PlayerController)
  -- A higher jump than the kit's default, for cells one unit high.
  control.jumpHeight = 11
  return player, control
end

local function BuildMonster(name, x, y)
  local go, renderer = Picture(name, Art.MonsterFrame(0), x, y, 5)
  local animator = go:AddComponent(engine.Animator)
  animator:AddState("idle", "velocityX", -0.5, 0.5)
  animator:AddState("run", "velocityX", 0.5, 100)
  animator:SetStateFrames("idle", {Art.MonsterFrame(0)}, 1)
  animator:SetStateFrames("run", {Art.MonsterFrame(0), Art.MonsterFrame(1)}, 6)
  local control = go:AddComponent(MonsterController)
  control.w = 0.8
  return go, control
end

local function BuildCameras(player, mapWidth)
  local camGo = Place(engine.GameObject("Main Camera"), 2.25, 4, -10)
  camGo.tag = "MainCamera"
  local cam = camGo:AddComponent(engine.Camera)
  cam.orthographic = true
  cam.orthographicSize = 5
  cam.backgroundColor = engine.Color(0.55, 0.75, 0.95, 1)
  local follow = camGo:AddComponent(GoalCamera)
  follow.target = player.transform
  follow.offset = engine.Vector3(0, 1.5, -10)
  follow.min = engine.Vector3(0, 5, -10)
  follow.max = engine.Vector3(mapWidth, 7, -10)
  follow.smoothing = 6
  -- The background reads the level size from the follow camera at creation,
  -- before Adjust turns its bounds into bounds of the view's centre.
  local back = Picture("Background", Art.Background(), 0, 0, -10)
  local bg = back:AddComponent(BgCamera)
  bg.target = player.transform
  bg.picWidth = 24
  bg.rateY = 0.3
  follow:Adjust()
  local front = Picture("Foreground", Art.Foreground(), 0, -0.8, 10)
  local fg = front:AddComponent(FgCamera)
  fg.ca = cam
  fg.width = 2 * cam.orthographicSize * cam.aspect
  fg.target = player.transform
  camGo.transform.position = engine.Vector3(follow.min.x, follow.min.y, -10)
  return camGo
end

-- The toolkit's screens shown so far (the launcher's status, the game's
-- greeting) give way to the level; what comes later draws over it.
local function HideGreeting()
  local root = engine.GRoot.inst
  for i = 0, root.numChildren - 1 do root:GetChildAt(i).visible = false end
end

local function Build()
  NameLayers()
  local map = MapManager.instance
  map.mapCode = MAP_CODE
  if not map:LoadMap(MAP_CODE) then
    print("LevelMain: the level's map did not load")
    return
  end
  BuildCells(map)
  BuildLadder(18, 1, 4.8)
  local player, control = BuildPlayer(2.5, 1)
  local monsters = {}
  monsters[1] = select(2, BuildMonster("MonsterA", 4.5, 1))
  monsters[2] = select(2, BuildMonster("MonsterB", 27, 1))
  local cam = BuildCameras(player, map.width)
  level = {player = player, control = control, monsters = monsters, camera = cam}
  HideGreeting()
  if InputRecording then InputRecording.Begin() end
  print("LevelMain: level " .. MAP_CODE .. " (" .. map.width .. " x " .. map.height .. ") is ready")
end

function LevelMain.Start()
  if level then return end
  local holder = UINoticeTip.Instance
  holder:StartCoroutine(function()
    local loader = AssetBundles.AssetBundleManager.Instance:LoadAssetAsync("MapAttr/" .. MAP_CODE .. ".bytes",
                                                                          engine.TextAsset)
    coroutine.yield(loader)
    loader:Dispose()
    Build()
  end)
end

-- Whether the game keeps running for the level: in a window the player
-- plays until the window closes; a replayed or recorded run ends with its
-- input.
function LevelMain.KeepsRunning()
  return RunOptions.window or RunOptions.input ~= "" or RunOptions.record ~= ""
end

local STATE_NAMES = {[0] = "Idle", "WALK", "Run", "Arising", "Falling"}
local LAND_NAMES = {[0] = "ARISING", "FALLING", "GROUNDED", "LADDERING"}

local function Report()
  local p = level.player.transform.position
  local c = level.control
  local line = string.format("Level frame %d: player %.4f %.4f %s %s", frames, p.x, p.y,
                             STATE_NAMES[c.fsmState] or tostring(c.fsmState), LAND_NAMES[c.landState])
  for i, m in ipairs(level.monsters) do
    local mp = m.transform.position
    line = line .. string.format(" monster%d %.4f %.4f", i, mp.x, mp.y)
  end
  print(line)
end

function LevelMain.Update(dt)
  if not level then return end
  frames = frames + 1
  PlayerLook.Update(dt)
  if frames % REPORT_EVERY == 0 then Report() end
end

-- Every physics step, before the player's controller: the player's wall
-- rays (the controller has none) and the ladder.
function LevelMain.FixedUpdate(step)
  if not level then return end
  local t = level.player.transform
  local p = t.position
  local walls = engine.LayerMask.GetMask({"EdgeCollider"})
  local left = engine.Physics2D.Linecast(engine.Vector2(p.x, p.y), engine.Vector2(p.x - PLAYER_HALF_WIDTH, p.y), walls)
  local right = engine.Physics2D.Linecast(engine.Vector2(p.x, p.y), engine.Vector2(p.x + PLAYER_HALF_WIDTH, p.y), walls)
  if left.collider then p.x = left.point.x + PLAYER_HALF_WIDTH + 0.01 end
  if right.collider then p.x = right.point.x - PLAYER_HALF_WIDTH - 0.01 end
  local c = level.control
  local ladder = engine.Physics2D.OverlapPoint(engine.Vector2(p.x, p.y + 0.3), engine.LayerMask.GetMask({"Ladder"}))
  local climb = engine.Input.GetAxisRaw("Vertical")
  if ladder and climb ~= 0 and c.fsmState ~= States.Arising then
    c.landState = LandState.LADDERING
    -- On the ladder nothing falls: the climb alone moves the player up or down.
    c.velocity = engine.Vector2(c.velocity.x, 0)
    p.y = p.y + climb * CLIMB_SPEED * step
  elseif c.landState == LandState.LADDERING and not ladder then
    c.landState = LandState.FALLING
    c.velocity = engine.Vector2(c.velocity.x, 0)
  end
  t.position = p
end

return LevelMain
