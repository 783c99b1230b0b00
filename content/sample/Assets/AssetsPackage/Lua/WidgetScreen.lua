-- The sample's widget screen: a UI built from "UI/Prefab/WidgetScreen.prefab"
-- and filled in here: an emoji text with a link, a gradient title, a
-- grayed-out button, a recycled list of 1,000 entries (mouse wheel and
-- dragging scroll it) and an input field cut to 8 UTF-8 bytes.
--
-- GameMain opens and closes it with Tab over the level; Build does the
-- filling for a screen made from the template by someone else (the screen's
-- picture test).
WidgetScreen = {}

local TEMPLATE = "UI/Prefab/WidgetScreen.prefab"
local ENTRIES = 1000

-- The emoji table: header line, then key, name and the cell's x, y and
-- size in the atlas (texture coordinates); the atlas is painted below.
local EMOJI_TABLE = table.concat({
  "id\tkey\tname\tx\ty\tsize",
  "1\t#1\tsun\t0\t0\t0.5",
  "2\t#2\theart\t0.5\t0\t0.5",
  "3\t#3\tleaf\t0\t0.5\t0.5",
  "4\t#4\tdrop\t0.5\t0.5\t0.5",
}, "\n")

-- Four round 32-pixel pictures on a 64 x 64 atlas.
local function PaintAtlas()
  local atlas = engine.Texture2D(64, 64)
  local colors = {
    {0.98, 0.8, 0.2}, {0.93, 0.25, 0.35},
    {0.3, 0.8, 0.4}, {0.3, 0.6, 0.98},
  }
  for cell = 0, 3 do
    local ox, oy = (cell % 2) * 32, (cell // 2) * 32
    local c = colors[cell + 1]
    for y = 0, 31 do
      for x = 0, 31 do
        local dx, dy = x - 15.5, y - 15.5
        local d = dx * dx + dy * dy
        local alpha = d < 196 and 1 or 0
        local shade = d < 36 and 1.0 or 0.85
        atlas:SetPixel(ox + x, oy + y, engine.Color(c[1] * shade, c[2] * shade, c[3] * shade, alpha))
      end
    end
  end
  atlas:Apply()
  return atlas
end

-- The grayed button's face: a blue bar with a lighter top, drawn white-tinted
-- with the gray-out material, so black (grayed) shows its grayscale.
local function PaintButtonFace()
  local face = engine.Texture2D(44, 10)
  for y = 0, 9 do
    for x = 0, 43 do
      local light = y >= 6 and 1.0 or 0.82
      face:SetPixel(x, y, engine.Color(0.25 * light, 0.55 * light, 0.95 * light, 1))
    end
  end
  face:Apply()
  return engine.Sprite.Create(face, engine.Rect(0, 0, 44, 10), engine.Vector2(0.5, 0.5))
end

-- Fills the screen below `root` (an instance of the template).
function WidgetScreen.Build(root)
  local screen = {root = root}
  local top = "Canvas/TopPanel/"

  local grayButton = root:GetImageComponent(top .. "GrayButton")
  grayButton.sprite = PaintButtonFace()
  grayButton.material = engine.Material(engine.Shader.Find("Tolva/UIGray"))

  local emoji = root:GetTextComponent(top .. "Emoji")
  local clicked = root:GetTextComponent(top .. "Clicked")
  emoji.emojiData = engine.TextAsset(EMOJI_TABLE)
  emoji.quadTexture = PaintAtlas()
  emoji:SetOnHrefClick(function(id)
    local what = id and ("链接 " .. id) or "没有链接"
    clicked:SetText("点击: " .. what)
    print("WidgetScreen: link " .. tostring(id))
  end)

  local input = root:GetInputFieldComponent(top .. "Input")
  local limit = input.gameObject:GetComponent(InputLengthLimit)
  input.onValueChanged:AddListener(function() limit:Check() end)

  local list = root.transform:Find("Canvas/List").gameObject:GetComponent(ComVerticalScrollList):GetList()
  list:SetOnRenderItem(function(item)
    local n = item.index + 1
    local label = "第 " .. n .. " 项 · entry " .. n
    if n % 10 == 0 then label = label .. " ★" end
    item.transform:SetText("Label", label)
  end)
  list:SetItemCount(ENTRIES)

  -- The game's toolkit scene lies under the screen: hidden, it takes no
  -- touches (the toolkit is asked first and would keep every one).
  if GameMain and GameMain.scene then
    for _, shown in pairs(GameMain.scene) do shown.visible = false end
  end

  screen.emoji, screen.clicked, screen.input, screen.list = emoji, clicked, input, list
  WidgetScreen.screen = screen
  return screen
end

-- Loads the template, puts the screen up and fills it.
function WidgetScreen.Show()
  local host = UINoticeTip.Instance
  host:StartCoroutine(function()
    local loader = AssetBundles.AssetBundleManager.Instance:LoadAssetAsync(TEMPLATE, engine.GameObjectTemplate)
    coroutine.yield(loader)
    local template = loader.asset
    loader:Dispose()
    if not template then
      print("WidgetScreen: no template " .. TEMPLATE)
      return
    end
    WidgetScreen.Build(template:Instantiate(nil))
    print("WidgetScreen shows " .. ENTRIES .. " entries")
  end)
end

-- Tab: the first press loads and shows the screen, later ones hide and show it.
local loading = false
function WidgetScreen.Toggle()
  local screen = WidgetScreen.screen
  if screen then
    local shown = not screen.root.activeSelf
    screen.root:SetActive(shown)
    print("WidgetScreen " .. (shown and "shown" or "hidden"))
  elseif not loading then
    loading = true
    WidgetScreen.Show()
  end
end

-- While the screen is up in a window the player is using it: the game
-- waits for the window to close instead of ending by itself.
function WidgetScreen.Holding()
  return WidgetScreen.screen ~= nil and RunOptions ~= nil and RunOptions.window
end
