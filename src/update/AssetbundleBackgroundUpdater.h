#pragma once
// AssetbundleBackgroundUpdater: fetches, while the game runs, the files the
// server map marks as background files (flag exactly 1), which the
// foreground update leaves out. No prompts and no display callbacks: the
// scripts may read `percent`, and are told through the Lua global function
// "BackgroundDownloadFinish" (called with an empty string) when it is done.
//
//   local bg = go:AddComponent(typeof(AssetbundleBackgroundUpdater))
//   bg:StartCheckBackgroundUpdate(updater.serverResVersion)   -- true: started
//   bg:pause() ... bg:resume()
//
// The transfers are those of the foreground download (DownloadPass); received
// files are recorded in "backgroundlocalversion_map", so a start after an
// interruption skips the files already fetched with the same md5. Failed
// passes are repeated silently until every file is in, after a pause that
// doubles from retryDelayMin to retryDelayMax seconds of real time (with
// jitter: half to all of it) while passes get nothing in. When all are in, the
// record is deleted and "backgroundDownloaded" set to 1, after which it never
// starts again and the foreground update lists those files like any other.
//
// Precondition: the bundle manager's host_res_map holds the server map of the
// version (the foreground check fetched it). Without a content server address
// a pass waits until one is set rather than failing every frame.
//
// pause() holds the running pass: the step neither steps nor starts
// transfers, and the routine keeps waiting (it neither ends the pass nor
// finishes) until resume(). Time spent paused doesn't count as a stall.
//
// Ownership: a component; its routine stops with it. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Behaviour.h"
#include "src/update/DownloadPass.h"

class AssetbundleBackgroundUpdater : public engine::Behaviour {
 public:
  // False, doing nothing, while the routine runs (a pass running or paused),
  // while names are queued, or once the background download has completed;
  // otherwise stores `version` and starts the routine.
  bool StartCheckBackgroundUpdate(const std::string& version);
  void pause() { download.SetPaused(true); }
  void resume() { download.SetPaused(false); }

  // Checks, lists and runs passes until every file is in, then finishes.
  engine::Routine BackgroundUpdate();
  void Update() override;
  // Its transfers end with it: a launcher screen that goes away leaves no download running.
  void OnDestroy() override { download.Stop(); }

  // Whole percent, 0 to 100.
  float percent = 0;
  std::string serverResVersion;
  // File name -> md5 of the files recorded as fetched; filled by each start.
  std::map<std::string, std::string> pref_map;
  // The pause before a failed pass is repeated, in seconds of real time.
  float retryDelayMin = 1;
  float retryDelayMax = 60;
  // The lists, flags, size (kilobytes), Time_OUT, MAX_DOWNLOAD_NUM and the
  // "backgroundlocalversion_map" text.
  DownloadPass download{"backgroundlocalversion_map", 5};

 private:
  // A random wait of half to all of `delay`.
  static float RetryWait(float delay);
  engine::Coroutine routine_;
};
