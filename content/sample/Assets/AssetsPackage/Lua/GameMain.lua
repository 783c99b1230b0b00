-- Main script of the sample game: LuaManager:StartGame() requires this
-- module and runs GameMain.Start(). The launcher starts it once the resources
-- are current, so everything here comes from the installed version.
GameMain = {}

-- The game's greeting. `tolva run` makes its demo update by appending a line
-- that sets a new greeting to a copy of this file, so keep this a plain
-- global table without a final `return`.
GameMain.news = "This is the game as it came with the app."

local CLICK_SOUND = "Sound/click.wav"
local EMBLEM_IMAGE = "UI/Login.png"
local NOTICE_TEMPLATE = "UI/Prefab/NoticeTip.prefab"
-- The sample ends itself: after RUN_FRAMES frames, once the notice is closed
-- and the background download is done (or has taken longer than
-- BACKGROUND_WAIT seconds; it goes on at the next start then).
local RUN_FRAMES = 30
local BACKGROUND_WAIT = 20
local IDLE_FRAMES = 10

local frames = 0
local startedAt = 0
local idleFrames = 0
local noticeClosed = false

-- The notice dialog: UINoticeTip on the sample's template. The terminal's
-- Enter key stands in for a tap on its button.
local function ShowNotice()
  local tip = UINoticeTip.Instance
  tip:StartCoroutine(function()
    local loader = AssetBundles.AssetBundleManager.Instance:LoadAssetAsync(NOTICE_TEMPLATE, engine.GameObjectTemplate)
    coroutine.yield(loader)
    local template = loader.asset
    loader:Dispose()
    if not template then
      print("GameMain: no notice template " .. NOTICE_TEMPLATE)
      noticeClosed = true
      return
    end
    tip.UIGameObject = template:Instantiate(engine.GameObject.Find("UIRoot").transform)
    tip:ShowOneButtonTip("公告", GameMain.news, "知道了", function() print("GameMain: notice closed") end)

    TerminalConsole.Ask(tip.titleText.text .. ": " .. tip.noticeText.text .. "  [Enter: " .. tip.buttonOneText.text .. "]")
    -- In a window the dialog's button closes it too; without one, the end of
    -- the input does.
    while tip.IsShowing and not (TerminalConsole.PollAnswer()
        or (TerminalConsole.inputClosed and not RunOptions.window)) do
      coroutine.yield()
    end
    if tip.IsShowing then tip.buttonOne:Press() end
    coroutine.yield(tip:WaitForResponse())
    noticeClosed = true
    -- The level comes after the notice (Lua/Level).
    require("Level.LevelMain").Start()
  end)
end

-- The game's scene in the window, over the launcher's screen: a background,
-- the emblem sprite and the greeting, drawn by the UI toolkit (a headless run
-- draws them too, for screenshots).
local function DrawScene()
  local root = engine.GRoot.inst
  local w, h = engine.Screen.width, engine.Screen.height
  local back = engine.GGraph()
  back.color = engine.Color(0.1, 0.3, 0.25, 1)
  back:SetSize(w, h)
  root:AddChild(back)
  local emblem = MyGLoader()
  emblem:SetXY((w - 96) / 2, h * 0.25)
  emblem:SetSize(96, 96)
  emblem.url = EMBLEM_IMAGE
  root:AddChild(emblem)
  local greeting = engine.GTextField()
  greeting.fontSize = 20
  greeting.align = 1
  greeting:SetXY(16, h * 0.25 + 112)
  greeting:SetSize(w - 32, 60)
  greeting.text = GameMain.news
  root:AddChild(greeting)
  GameMain.scene = {background = back, emblem = emblem, greeting = greeting}
end

function GameMain.Start()
  startedAt = engine.Time.realtimeSinceStartup
  print("GameMain runs with resources " .. GameChannel.ChannelManager.instance.appVersion .. ": " .. GameMain.news)
  DrawScene()
  AudioManager.Instance:Play2DSound(CLICK_SOUND, true, false, function()
    print("GameMain played " .. CLICK_SOUND)
  end)
  ShowNotice()
end

-- Whether the background download started by the launcher is still at work.
local function BackgroundBusy()
  if not LauncherMain.backgroundRunning then return false end
  -- A download with nothing to fetch never reports; an idle updater counts as done.
  if LauncherMain.background.isDownloading then
    idleFrames = 0
  else
    idleFrames = idleFrames + 1
  end
  return idleFrames < IDLE_FRAMES
end

-- Called every frame through Common.Main's Update.
function GameMain.Update(dt, unscaledDt)
  frames = frames + 1
  if LevelMain then LevelMain.Update(dt) end
  local busy = BackgroundBusy()
  if frames < RUN_FRAMES or not noticeClosed then return end
  if LevelMain and LevelMain.KeepsRunning() then return end
  if busy and engine.Time.realtimeSinceStartup - startedAt < BACKGROUND_WAIT then return end
  print("GameMain ends after " .. frames .. " frames")
  engine.Application.Quit(0)
end
