/*
 * Gives scripts two static video helpers, of which only ClearVideoClip acts on the player.
 */
#include "src/ui/VideoPlayerEx.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/video/VideoPlayer.h"

void VideoPlayerEx::ClearVideoClip(engine::VideoPlayer* player) {
  // A player already destroyed can still have a non-null pointer, so both are tested before use.
  if (!player || player->IsDestroyed()) return;
  player->Stop();
  player->set_clip(nullptr);
}

void VideoPlayerEx::SetVideoClip(engine::VideoPlayer*, const std::string&) {}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<VideoPlayerEx>("", "VideoPlayerEx")
      .Static()
      .Method("ClearVideoClip", &VideoPlayerEx::ClearVideoClip, {"player"})
      .Method("SetVideoClip", &VideoPlayerEx::SetVideoClip, {"player", "resPath"});
}
