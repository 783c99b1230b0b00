-- Launcher of the sample game.
--
-- The shell requires this module at every launch, and again after an update
-- has restarted the client. It shows the update on the terminal and drives the
-- AssetbundleUpdater: version fetch, check, size prompt, download, finish.
-- Once the resources are current it starts the game and the background
-- download.
--
-- What the shell calls here (the updater's side of the conversation):
--   LauncherMain.ShowCheck(title, message, button, flag)
--       a prompt; the updater waits until LauncherMain[flag] is not nil
--   LauncherMain.GetTargetVersionSuccess(version)
--       the server's resource version
--   LauncherMain.UpdateFinish(false)
--       nothing (more) to download: the resources are current
--   LauncherMain.OnApplicationPause(), LauncherMain.OnApplicationFocus()
-- After a download the updater restarts the client instead: this file runs
-- again in a fresh Lua environment, checks again and finds nothing to do.

-- A fresh table each load, so no answer flag carries over into this pass.
LauncherMain = {}

-- Where the resources come from when `tolva run --server URL` gave none
-- (a device build would put its content server here).
local DEFAULT_SERVER = "http://127.0.0.1:8000/"
-- The file on the content server that names its current resource version.
local VERSION_FILE = "version.txt"
-- Automatic answers to a retry prompt wait this long, so a server that is
-- down is not asked again every frame.
local RETRY_PAUSE = 1.0

local launcher        -- the scene object carrying the updaters
local updater         -- AssetbundleUpdater of this pass
local progressShown = false
local progress = 0
local statusText = ""
local prompt          -- {flag = ..., retry = ..., shownAt = ...} while a prompt waits
local NOTICE_TEMPLATE = "UI/Prefab/NoticeTip.prefab"
local screen = {}     -- the toolkit objects drawing the status and the progress bar
local tip             -- UINoticeTip on the notice template, for prompts in the window

---------------------------------------------------------------------------
-- The window: status text and progress bar drawn by the UI toolkit (a
-- headless run draws them too, for screenshots)
---------------------------------------------------------------------------

local function BuildScreen()
  local root = engine.GRoot.inst
  local w, h = engine.Screen.width, engine.Screen.height
  local back = engine.GGraph()
  back.color = engine.Color(0.12, 0.14, 0.2, 1)
  back:SetSize(w, h)
  root:AddChild(back)
  local status = engine.GTextField()
  status.fontSize = 20
  status.align = 1
  status:SetXY(16, h * 0.55)
  status:SetSize(w - 32, 60)
  root:AddChild(status)
  local bar = engine.GProgressBar()
  bar.max = 1
  bar:SetXY(32, h * 0.55 + 64)
  bar:SetSize(w - 64, 18)
  bar.visible = false
  root:AddChild(bar)
  screen.status, screen.bar = status, bar
end

---------------------------------------------------------------------------
-- Display callbacks of the updater
---------------------------------------------------------------------------

local function SetText(text)
  statusText = text
  if screen.status then screen.status.text = text end
  if progressShown then
    TerminalConsole.Progress(progress, text)
  else
    TerminalConsole.Status(text)
  end
end

local function SetPrg(value)
  progress = value
  if screen.bar then screen.bar.value = value end
  if progressShown and value >= 1 then
    -- The download is complete: close the bar, later texts are status lines.
    TerminalConsole.Progress(1, statusText)
    TerminalConsole.EndProgress()
    progressShown = false
  end
end

local function SetVis(visible)
  progressShown = visible
  if screen.bar then screen.bar.visible = visible end
  if visible then
    TerminalConsole.Progress(progress, statusText)
  else
    TerminalConsole.EndProgress()
  end
end

---------------------------------------------------------------------------
-- Prompts
---------------------------------------------------------------------------

function LauncherMain.ShowCheck(title, message, button, flag)
  -- Cleared before asking: a value left from an earlier prompt would end the
  -- updater's wait at once.
  LauncherMain[flag] = nil
  prompt = {flag = flag, retry = (button == "重试"), shownAt = engine.Time.realtimeSinceStartup}
  TerminalConsole.Ask(title .. ": " .. message .. "  [Enter: " .. button .. ", q: quit]")
  -- The same question as a dialog in the window; its buttons answer it.
  if tip then
    tip:ShowTwoButtonTip(title, message, button, "退出",
      function()
        if prompt and prompt.flag == flag then
          LauncherMain[flag] = true
          prompt = nil
          TerminalConsole.WriteLine(title .. ": " .. button .. " (clicked)")
        end
      end,
      function()
        TerminalConsole.WriteLine("Update stopped.")
        engine.Application.Quit(1)
        prompt = nil
      end)
  end
end

-- A prompt answered on the terminal closes its dialog too.
local function CloseDialog()
  if tip and tip.IsShowing then tip:HideTip() end
end

-- Runs every frame on the updater: hands typed answers to the waiting prompt.
local function AnswerPrompts()
  while true do
    if prompt then
      local waited = engine.Time.realtimeSinceStartup - prompt.shownAt
      if not (prompt.retry and TerminalConsole.autoAnswer and waited < RETRY_PAUSE) then
        local answer = TerminalConsole.PollAnswer()
        if answer == "q" or answer == "quit" then
          TerminalConsole.WriteLine("Update stopped.")
          engine.Application.Quit(1)
          prompt = nil
          CloseDialog()
        elseif answer then
          LauncherMain[prompt.flag] = true
          prompt = nil
          CloseDialog()
        elseif TerminalConsole.inputClosed and not RunOptions.window then
          TerminalConsole.WriteLine("No answer can come: the input has ended. Run with --yes to answer every prompt.")
          engine.Application.Quit(1)
          prompt = nil
        end
      end
    end
    coroutine.yield()
  end
end

---------------------------------------------------------------------------
-- The update
---------------------------------------------------------------------------

function LauncherMain.GetTargetVersionSuccess(version)
  TerminalConsole.Status("Server resource version " .. version .. ", installed "
      .. GameChannel.ChannelManager.instance.appVersion)
  updater:StartCheckUpdate()
end

-- The game's own per-frame globals start with Common.Main (OnInit); the
-- background download fetches the files marked "background" in pack.json.
local function StartGame()
  local lua = LuaManager.Instance
  lua:OnInit()
  lua:StartGame()
  local background = launcher:AddComponent(AssetbundleBackgroundUpdater)
  LauncherMain.background = background
  LauncherMain.backgroundRunning = background:StartCheckBackgroundUpdate(updater.serverResVersion)
end

function LauncherMain.UpdateFinish(restart)
  TerminalConsole.Status("Resources are up to date (version " .. updater.serverResVersion .. ")")
  StartGame()
end

-- Called by the background updater once every background file is in.
function BackgroundDownloadFinish()
  LauncherMain.backgroundRunning = false
  TerminalConsole.WriteLine("Background download finished")
end

function LauncherMain.OnApplicationPause() end
function LauncherMain.OnApplicationFocus() end

local function Begin()
  local server = RunOptions.server
  if server == "" then server = DEFAULT_SERVER end
  Setting.SERVER_RESOURCE_ADDR = server

  launcher = engine.GameObject("Launcher")
  updater = launcher:AddComponent(AssetbundleUpdater)
  updater:SetDeleSetText(SetText)
  updater:SetDeleSetPrg(SetPrg)
  updater:SetDeleSetVis(SetVis)
  updater:StartCoroutine(AnswerPrompts)
  BuildScreen()

  TerminalConsole.Status("Launcher: installed resources " .. GameChannel.ChannelManager.instance.appVersion
      .. ", content server " .. server)
  updater:StartR()
  -- The dialog's template first, so the size prompt can show in the window.
  updater:StartCoroutine(function()
    local loader = AssetBundles.AssetBundleManager.Instance:LoadAssetAsync(NOTICE_TEMPLATE, engine.GameObjectTemplate)
    coroutine.yield(loader)
    local template = loader.asset
    loader:Dispose()
    if template then
      tip = UINoticeTip.Instance
      tip.UIGameObject = template:Instantiate(engine.GameObject.Find("UIRoot").transform)
    end
    updater:GetTargetVersion(VERSION_FILE)
  end)
end

Begin()
