/*
 * Builds the Lua environment, feeds it module text from the asset cache and drives it with short
 * statements passed to SafeDoString. Init creates the environment with its loader and native
 * modules; OnInit then loads the common script and attaches the updater, so Init has to come
 * first. A script's require reaches CustomLoader, which turns the module name into a package path.
 * Restart retires the environment and makes a new one but loads no entry script into it, so OnInit
 * and the start methods have to run again afterwards.
 */
#include "src/lua/LuaManager.h"

#include <cstdio>
#include <utility>

#include "engine/assets/TextAsset.h"
#include "engine/reflect/ClassBuilder.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/core/Logger.h"
#include "src/lua/LuaDeadline.h"
#include "src/lua/LuaUpdater.h"
#include "src/lua/modules/LuaPackModule.h"
#include "src/lua/modules/LuaPbModule.h"
#include "src/lua/modules/LuaRapidjsonModule.h"

namespace {

// The length test has to come first: for a text shorter than the suffix the subtraction would wrap
// around and compare would throw.
bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Builds a new string and continues after each hit, so inserted text is not searched again. `from`
// must not be empty: an empty match would leave pos where it is and the loop would never end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out.append(to);
  }
  out.append(text, pos);
  text = std::move(out);
}

}  // namespace

void LuaManager::Init() {
  MonoSingleton<LuaManager>::Init();
  // A path that gives no bundle name leaves AssetbundleName() empty, and the environment is still
  // built.
  set_AssetbundleName(AssetBundleUtility::AssetBundlePathToAssetBundleName(
                          std::string("Assets/AssetsPackage/") + luaAssetbundleAssetName)
                          .value_or(std::string()));
  InitLuaEnv();
}

void LuaManager::InitLuaEnv() {
  luaEnv = std::make_shared<LuaEnv>();
  // Before any script runs, so every coroutine inherits the time limit.
  LuaDeadline::Install(luaEnv->state());
  // A new environment has not run the launcher script, so OnApplicationPause makes no LauncherMain
  // calls until set_isStarted(true).
  isStarted_ = false;
  Logger::Log("InitLuaEnv not null!!!");
  luaEnv->AddLoader(&LuaManager::CustomLoader);
  luaEnv->RegisterModule("pb", &LuaModules::OpenPbModule);
  luaEnv->RegisterModule("pack", &LuaModules::OpenPackModule);
  luaEnv->RegisterModule("rapidjson", &LuaModules::OpenRapidjsonModule);
}

std::optional<std::string> LuaManager::CustomLoader(std::string& filepath) {
  Logger::Log("加载lua文件：{0}", filepath);
  std::string path = filepath;
  // The extension has to go before the dots are replaced, or "UI/Login.lua" would turn into
  // "UI/Login/lua.lua".
  if (EndsWith(path, ".lua")) ReplaceAll(path, ".lua", "");
  ReplaceAll(path, ".", "/");
  path += ".lua";
  // Written back through the reference, so a caller that passed "Common.Main" now holds
  // "Common/Main.lua".
  filepath = path;

  // Module names ending in "DB" are looked up in the luaConfigAssetbundleAssetName folder, others
  // in the "Lua" folder: "Common.Main" becomes "Lua/Common/Main.lua.bytes".
  const char* folder = EndsWith(path, "DB.lua") ? luaConfigAssetbundleAssetName : luaAssetbundleAssetName;
  std::string packagePath = std::string(folder) + "/" + path + ".bytes";

  AssetBundles::AssetBundleManager* bundles = AssetBundles::AssetBundleManager::Instance();
  std::string assetbundleName;
  std::string assetName;
  if (!bundles->MapAssetPath(packagePath, assetbundleName, assetName)) {
    Logger::LogError("MapAssetPath failed : {0}", packagePath);
    return std::nullopt;
  }
  // The asset must already be cached, because require needs its answer at once and nothing here
  // waits for a load.
  engine::Ref<engine::TextAsset> script = bundles->GetAssetCache(assetName).As<engine::TextAsset>();
  if (!script) {
    Logger::LogError("Load lua script failed : {0}, You should preload lua assetbundle first!!!", packagePath);
    return std::nullopt;
  }
  const std::vector<uint8_t>& bytes = script->bytes();
  // Built from the byte range, not from a C string, so a zero byte does not cut the script short.
  return std::string(bytes.begin(), bytes.end());
}

void LuaManager::SafeDoString(const std::string& scriptContent) {
  if (!luaEnv) return;
  LuaCallResult result = luaEnv->DoString(scriptContent, "chunk");
  // The statement, not the script's message: the caller only needs to know which call failed.
  if (!result.ok) Logger::LogError("SafeDoString Error : {0}", scriptContent);
}

std::string LuaManager::QuoteLuaString(const std::string& text) {
  std::string out = "'";
  // Reading bytes as unsigned keeps those above 0x7f out of the control-character branch; as
  // negative chars they would pass the c < 0x20 test. UTF-8 names therefore go through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Three digits, so a following digit can't extend the escape.
          char escaped[8];
          // The longest result is a backslash, three digits and the terminator, so five of the
          // eight bytes are used. A tab gives \009.
          std::snprintf(escaped, sizeof escaped, "\\%03u", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += "'";
  return out;
}

void LuaManager::LoadScript(const std::string& scriptName) {
  SafeDoString("require(" + QuoteLuaString(scriptName) + ")");
}

void LuaManager::ReloadScript(const std::string& scriptName) {
  // require returns the entry in package.loaded without asking a loader, so the entry must be
  // cleared for the script to run again.
  SafeDoString("package.loaded[" + QuoteLuaString(scriptName) + "] = nil");
  LoadScript(scriptName);
}

void LuaManager::StartHotfix(bool restart) {
  if (!luaEnv) return;
  if (restart) {
    // Stop has to run before the reload, while HotfixMain still refers to the old script's state.
    StopHotfix();
    ReloadScript(hotfixMainScriptName);
  } else {
    LoadScript(hotfixMainScriptName);
  }
  // SafeDoString returns nothing, so this statement runs whether or not the load succeeded.
  SafeDoString("HotfixMain.Start()");
}

void LuaManager::StopHotfix() { SafeDoString("HotfixMain.Stop()"); }

void LuaManager::StartGame() {
  if (!luaEnv) {
    Logger::Log("LuaEnv is NULL");
    return;
  }
  LoadScript(gameMainScriptName);
  SafeDoString("GameMain.Start()");
  // Records that the start was attempted: a script error in either step above is only logged and
  // doesn't reach this method.
  set_HasGameStart(true);
}

void LuaManager::OnInit() {
  if (!luaEnv) return;
  LoadScript(commonMainScriptName);
  // Looks for an existing component first, so running OnInit again does not add a second updater;
  // Restart below hands it the current environment.
  LuaUpdater* updater = gameObject()->GetComponent<LuaUpdater>();
  if (!updater) updater = gameObject()->AddComponent<LuaUpdater>();
  luaUpdater = engine::Ref<LuaUpdater>(updater);
  if (updater) updater->Restart(luaEnv.get());
}

void LuaManager::Restart(bool restart) {
  if (!luaEnv) {
    Logger::Log("LuaEnv is NULL");
    return;
  }
  if (!restart) return;
  Dispose();
  luaEnv->MarkReplaced();
  // Must happen before InitLuaEnv, whose assignment to luaEnv would otherwise drop the manager's
  // reference to the old environment.
  replacedEnvs_.push_back(std::move(luaEnv));
  InitLuaEnv();
}

void LuaManager::OnDestroy() {
  // The members are emptied before anything closes. Closing a Lua state runs finalizers, and one
  // that calls back into the manager then finds luaEnv null, so SafeDoString returns at once.
  // Replaced environments were already marked in Restart, so only the current one is marked here.
  std::shared_ptr<LuaEnv> current = std::move(luaEnv);
  std::vector<std::shared_ptr<LuaEnv>> replaced = std::move(replacedEnvs_);
  if (current) current->MarkReplaced();
  current.reset();
  replaced.clear();
}

void LuaManager::Update() {
  if (luaEnv) luaEnv->Tick();
}

void LuaManager::OnApplicationPause(bool paused) {
  if (!isStarted_ || !luaEnv) return;
  SafeDoString(paused ? "LauncherMain.OnApplicationPause()" : "LauncherMain.OnApplicationFocus()");
}

// StartHotfix's default has to be repeated in this description, because a member function pointer
// does not carry default arguments. Changing it in the header alone would leave scripts with the
// old value.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<LuaManager>("", "LuaManager")
      .Base<Behaviour>()
      .StaticProperty("Instance", [] { return LuaManager::Instance(); })
      .StaticProperty("luaAssetbundleAssetName", [] { return std::string(LuaManager::luaAssetbundleAssetName); })
      .StaticProperty("luaConfigAssetbundleAssetName",
                      [] { return std::string(LuaManager::luaConfigAssetbundleAssetName); })
      .StaticProperty("luaScriptsFolder", [] { return std::string(LuaManager::luaScriptsFolder); })
      .StaticProperty("luaConfigScriptsFolder", [] { return std::string(LuaManager::luaConfigScriptsFolder); })
      .StaticProperty("commonMainScriptName", [] { return std::string(LuaManager::commonMainScriptName); })
      .StaticProperty("gameMainScriptName", [] { return std::string(LuaManager::gameMainScriptName); })
      .StaticProperty("gameUpdateFinishScriptName",
                      [] { return std::string(LuaManager::gameUpdateFinishScriptName); })
      .StaticProperty("hotfixMainScriptName", [] { return std::string(LuaManager::hotfixMainScriptName); })
      .Property("luaUpdater", [](LuaManager& m) { return m.luaUpdater.raw(); })
      .Property("isStarted", &LuaManager::isStarted, &LuaManager::set_isStarted)
      .Property("HasGameStart", &LuaManager::HasGameStart)
      .Property("AssetbundleName", [](LuaManager& m) { return m.AssetbundleName(); })
      .Method("SafeDoString", &LuaManager::SafeDoString, {"scriptContent"})
      .Method("LoadScript", &LuaManager::LoadScript, {"scriptName"})
      .Method("ReloadScript", &LuaManager::ReloadScript, {"scriptName"})
      .Method("StartHotfix", &LuaManager::StartHotfix, {Arg("restart", false)})
      .Method("StopHotfix", &LuaManager::StopHotfix)
      .Method("StartGame", &LuaManager::StartGame)
      .Method("OnInit", &LuaManager::OnInit)
      .Method("Restart", &LuaManager::Restart, {"restart"});
}
