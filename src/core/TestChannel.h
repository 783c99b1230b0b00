#pragma once
// TestChannel: the channel of this build. It has no SDK: initialisation
// reports ready at once and the account, payment and download calls do nothing.
#include <string>

#include "src/core/BaseChannel.h"

class TestChannel : public BaseChannel {
 public:
  void Init() override;
  void Login() override {}
  void Logout() override {}
  void ShowUserCenter(int serverId, std::string roleId) override;
  void Pay(const ParamList&) override {}
  void SubmitUserConfig(const ParamList&) override {}
  void DownloadGame(const ParamList&) override {}
  std::string GetBundleID() override { return "com.tessik.framework"; }
  std::string GetPackageName() override { return "tolvaframework"; }
  bool IsInternalChannel() override { return true; }
};
