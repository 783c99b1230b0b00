/*
 * Connects the scripts to the channel object and routes the channel's reports back to stored
 * callbacks. Init must succeed before InitSDK or StartDownLoadGame can reach a channel; without
 * one they log an error and return. Each request stores its callbacks first and then calls out,
 * and the matching report (InitSDKComplete, DownLoadGameProgress or DownLoadGameEnd) picks them up
 * later. Downloads and installations share the same success and failure slots, so only one of them
 * can be pending at a time.
 */
#include "src/core/ChannelManager.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "src/core/AndroidSDKHelper.h"
#include "src/core/BuildUtils.h"
#include "src/core/ChannelType.h"
#include "src/core/Logger.h"
#include "src/core/TestChannel.h"

namespace GameChannel {

namespace {

std::string_view Trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A channel kind by name, or by its number.
bool NamesChannelType(const std::string& name) {
  // ParseInt32 skips blanks itself, so the name goes in untrimmed. " 7 " and "-3" are accepted;
  // "test" is not, since case matters, nor is a number beyond 32 bits.
  return Trimmed(name) == "Test" || BuildUtils::ParseInt32(name).has_value();
}

}  // namespace

void ChannelManager::Init(const std::string& packageName) {
  // Assigned before the channel is created, so after a throw the new name is already stored beside
  // the old channel.
  packageName_ = packageName;
  channel = CreateChannel(packageName);
}

std::shared_ptr<BaseChannel> ChannelManager::CreateChannel(const std::string& packageName) {
  if (!NamesChannelType(packageName))
    throw std::invalid_argument("package name '" + packageName + "' names no channel kind");
  // Every channel kind of this build is the test channel.
  static_assert(static_cast<int>(ChannelType::Test) == 0);
  return std::make_shared<TestChannel>();
}

void ChannelManager::InitSDK(std::function<void()> delFun) {
  // Stored before the channel starts, so a ready report made from inside Init already finds it.
  initDelFun = std::move(delFun);
  // Held locally: a callback run from inside Init may replace the channel.
  std::shared_ptr<BaseChannel> c = channel;
  if (!c) {
    Logger::LogError("InitSDK: no channel for package name '{0}'", packageName_);
    return;
  }
  c->Init();
  // Runs as soon as Init returns, without waiting for the ready report.
  c->DataTrackInit();
}

void ChannelManager::InitSDKComplete(const std::string&) {
  // Set before the callback runs, so errors logged from it already carry this channel name.
  Logger::platChannel = packageName_;
  // The exchange empties the slot first: a repeated ready report does nothing, and the callback
  // may call InitSDK again without losing the new callback.
  if (auto fn = std::exchange(initDelFun, nullptr)) fn();
}

void ChannelManager::StartDownLoadGame(const std::string& url, std::function<void()> succeed,
                                       std::function<void()> fail, std::function<void(int)> progress,
                                       const std::string& saveName) {
  // All three slots are filled before the channel is called, so early reports find them. Callbacks
  // of an earlier request are replaced without being run.
  downLoadGameSucceed = std::move(succeed);
  downLoadGameFail = std::move(fail);
  downLoadGameProgress = std::move(progress);
  std::shared_ptr<BaseChannel> c = channel;
  if (!c) {
    Logger::LogError("StartDownLoadGame: no channel for package name '{0}'", packageName_);
    return;
  }
  c->DownloadGame({url, saveName});
}

void ChannelManager::DownLoadGameEnd(bool succeed) {
  // Both end callbacks are taken out before either runs. A success callback that calls InstallGame
  // refills these slots, and clearing them afterwards would lose the installation's result.
  auto ok = std::exchange(downLoadGameSucceed, nullptr);
  auto fail = std::exchange(downLoadGameFail, nullptr);
  downLoadGameProgress = nullptr;
  if (succeed) {
    if (ok) ok();
  } else if (fail) {
    fail();
  }
}

void ChannelManager::DownLoadGameProgress(int progress) {
  // A copy, so a callback that ends the download doesn't destroy itself mid-call.
  if (auto fn = downLoadGameProgress) fn(progress);
}

void ChannelManager::InstallGame(std::function<void()> succeed, std::function<void()> fail) {
  // Reuses the download's end slots, so DownLoadGameEnd reports the installation too; the progress
  // slot is left as it is.
  downLoadGameSucceed = std::move(succeed);
  downLoadGameFail = std::move(fail);
  AndroidSDKHelper::FuncCall("InstallApk", {});
}

bool ChannelManager::IsInternalVersion() {
  std::shared_ptr<BaseChannel> c = channel;
  // The null test comes first, so before a successful Init the answer is true without touching a
  // channel.
  return !c || c->IsInternalChannel();
}

}  // namespace GameChannel

// Script description.
#include "engine/reflect/ClassBuilder.h"

// Init is wrapped in a lambda because the class also brings in the base class's Init, and the
// lambda picks the overload taking a name.
TOLVA_REFLECT {
  using namespace engine;
  using GameChannel::ChannelManager;
  ClassBuilder<ChannelManager>("GameChannel", "ChannelManager")
      .NoFactory()
      .StaticProperty("instance", [] { return ChannelManager::instancePtr(); })
      .Method("Init", [](ChannelManager& c, const std::string& name) { c.Init(name); }, {"packageName"})
      .Method("CreateChannel", &ChannelManager::CreateChannel, {"packageName"})
      .Method("InitSDK", &ChannelManager::InitSDK, {"delFun"})
      .Method("InitSDKComplete", &ChannelManager::InitSDKComplete, {"msg"})
      .Method("StartDownLoadGame", &ChannelManager::StartDownLoadGame,
              {"url", "succeed", "fail", "progress", "saveName"})
      .Method("DownLoadGameEnd", &ChannelManager::DownLoadGameEnd, {"succeed"})
      .Method("DownLoadGameProgress", &ChannelManager::DownLoadGameProgress, {"progress"})
      .Method("InstallGame", &ChannelManager::InstallGame, {"succeed", "fail"})
      .Method("IsInternalVersion", &ChannelManager::IsInternalVersion)
      .Property("packageName", [](const ChannelManager& c) { return c.packageName(); })
      .Field("appVersion", &ChannelManager::appVersion)
      .Field("resVersion", &ChannelManager::resVersion)
      .Field("noticeVersion", &ChannelManager::noticeVersion)
      .Field("svnVersion", &ChannelManager::svnVersion);
}
