#pragma once
// GameChannel::ChannelManager: the distribution-channel singleton. It keeps
// the package name and the version strings the scripts ask for, owns the
// channel object of this build, relays the channel's SDK-ready handshake and
// holds the callbacks of a running full-package download or installation.
//
// Main thread only. Callbacks are plain std::function values; an empty one
// means "not set". A stored callback is cleared before it runs, so a
// callback may arm a new one (say, retry the installation) without its new
// callback being wiped afterwards.
#include <functional>
#include <memory>
#include <string>

#include "src/core/Singleton.h"
#include "src/core/BaseChannel.h"

namespace GameChannel {

class ChannelManager : public Singleton<ChannelManager> {
 public:
  using Singleton<ChannelManager>::Init;

  // Stores the package name, then creates the channel; an unknown channel
  // kind raises std::invalid_argument and leaves the channel as it was.
  void Init(const std::string& packageName);
  // A TestChannel when `packageName` is "Test" (blanks around it allowed) or
  // a decimal number; any other name raises std::invalid_argument.
  std::shared_ptr<BaseChannel> CreateChannel(const std::string& packageName);

  // Keeps `delFun` until the channel reports ready, then starts the channel's
  // SDK and its data tracking.
  void InitSDK(std::function<void()> delFun);
  // The channel's ready report: the package name becomes the error-report
  // channel and the pending callback runs once. `msg` is not used.
  void InitSDKComplete(const std::string& msg);

  void StartDownLoadGame(const std::string& url, std::function<void()> succeed, std::function<void()> fail,
                         std::function<void(int)> progress, const std::string& saveName);
  // The end report of a download or installation: runs the matching callback
  // and forgets all three.
  void DownLoadGameEnd(bool succeed);
  void DownLoadGameProgress(int progress);
  // Asks the running activity to install the downloaded package; it reports
  // back through DownLoadGameEnd.
  void InstallGame(std::function<void()> succeed, std::function<void()> fail);

  // True when no channel exists or the channel is an internal one.
  bool IsInternalVersion();

  void Dispose() override {}

  const std::string& packageName() const { return packageName_; }

  // Null until Init succeeds.
  std::shared_ptr<BaseChannel> channel;
  std::function<void()> initDelFun;
  std::function<void()> downLoadGameSucceed;
  std::function<void()> downLoadGameFail;
  std::function<void(int)> downLoadGameProgress;

  // The installed resource version (not the application package's version).
  std::string appVersion;
  std::string resVersion;
  std::string noticeVersion;
  std::string svnVersion;

  ~ChannelManager() override = default;

 private:
  friend class Singleton<ChannelManager>;
  ChannelManager() = default;

  std::string packageName_;
};

}  // namespace GameChannel
