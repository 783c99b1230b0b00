#pragma once
// AudioManager: the game's background music and sound effects for the
// scripts (`AudioManager.Instance`).
//
// One music player (the child object "objMusic", always looping and flat) and
// a pool of sound players (child objects "objSound", reused in creation
// order once free, never removed while the manager lives). Clips load by
// asset path through the asset bundle manager; with `isCache` a loaded clip
// is kept by path. Volumes live in the preferences "volMusic" and "volSound"
// (saved at once on every change); the switches "openMusic" and "openSound"
// (1 = on; set by the game's settings) are read on every call and make the
// effective volume 0 when off. A reused sound player keeps the volume and
// maximum distance it last received.
//
// A non-finite volume or distance from a script is refused with one line and
// changes nothing. A path the bundle manager doesn't know logs one line; its
// player plays nothing and is reported finished in the next frame.
//
// Ownership: the players are components on child objects of the manager,
// owned by the engine; the manager holds Refs. The cache holds its clips.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/core/Vector3.h"
#include "src/audio/AudioEffect.h"
#include "src/core/MonoSingleton.h"

class AudioManager : public MonoSingleton<AudioManager> {
 public:
  using Callback = std::function<void()>;

  // Empties the clip cache, stops and destroys every player's object and
  // empties the pool; the music operations do nothing afterwards.
  void Dispose() override;

  // Plays the clip at `path` on `player`: the cached clip at once, else once
  // the bundle manager has it (kept in the cache with `isCache`).
  void Play(AudioEffect* player, const std::string& path, bool isCache);
  // A sound on the first free player, or on a new one; returns the player.
  AudioEffect* Play3DSound(const std::string& path, bool isCache, bool isLoop, bool is3D, engine::Vector3 pos,
                           Callback cb);
  // Play3DSound flat, at the origin.
  AudioEffect* Play2DSound(const std::string& path, bool isCache, bool isLoop, Callback cb);
  // Plays `path` on the music player at the effective music volume; returns
  // the music player (null, with a line, after Dispose).
  AudioEffect* PlayMusic(const std::string& path, bool isCache);
  void PauseMusic();
  void StopMusic();
  void ContinueMusic();

  void SetMusicVolume(float vol);
  void SetSoundVolumn(float vol);
  // Applies to the sound players only.
  void SetMaxDistance(float maxDis);
  // The stored volumes, switches not applied.
  float GetMusicVolume() const { return volMusic; }
  float GetSoundVolume() const { return volSound; }
  // The effective volumes.
  float GetRealMusicVolume() const;
  float GetRealSoundVolume() const;
  void ClearCache() { clipCache.clear(); }

  AudioEffect* musicPlayer() const { return musicPlayer_.get(); }
  // The live sound players in creation order.
  std::vector<AudioEffect*> soundPlayers() const;

  float volMusic = 0.5f;
  float volSound = 1.0f;
  // The distance at which a 3D sound has faded to nothing.
  float maxDistance = 200.0f;
  // Path -> loaded clip (an empty clip for a path that held no audio clip).
  std::unordered_map<std::string, engine::Ref<engine::AudioClip>> clipCache;

 protected:
  void Init() override;

 private:
  engine::Ref<AudioEffect> NewPlayer(const char* objectName);

  engine::Ref<AudioEffect> musicPlayer_;
  std::vector<engine::Ref<AudioEffect>> soundPlayers_;
};
