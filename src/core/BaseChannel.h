#pragma once
// BaseChannel: a store or publisher build's SDK as the shell sees it. One
// object per process, owned by GameChannel::ChannelManager.
#include <string>
#include <vector>

#include "engine/java/JavaValue.h"

class BaseChannel {
 public:
  // The argument lists handed on to the channel's SDK.
  using ParamList = std::vector<engine::JavaValue>;

  virtual ~BaseChannel() = default;

  // Starts the SDK; the channel reports readiness through
  // ChannelManager::InitSDKComplete.
  virtual void Init() = 0;
  virtual void Login() = 0;
  virtual void Logout() = 0;
  virtual void ShowUserCenter(int serverId, std::string roleId) = 0;
  virtual void Pay(const ParamList& paramList) = 0;
  virtual void SubmitUserConfig(const ParamList& paramList) = 0;
  // [url, saveName]; progress and the end come back through ChannelManager.
  virtual void DownloadGame(const ParamList& paramList) = 0;
  virtual std::string GetBundleID() = 0;
  virtual std::string GetPackageName() = 0;
  virtual bool IsInternalChannel();
  virtual void DataTrackInit();
  virtual bool IsGooglePlay();
};
