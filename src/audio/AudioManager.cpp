/*
 * Plays music on one dedicated player and sounds on a pool that grows on demand, with the players
 * as child objects of this manager. A sound request picks or creates a player, sets it up with
 * SetParm and goes through Play, which music requests use too. Play takes the clip from the cache
 * or asks the asset bundle manager for it, and a callback starts it unless the player has moved on
 * by then. Volumes come from the preferences and are written back on change, with an on/off switch
 * applied on top.
 */
#include "src/audio/AudioManager.h"

#include <cmath>
#include <utility>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/TypeRegistry.h"
#include "src/assets/AssetBundleManager.h"
#include "src/core/Logger.h"

namespace {
// These names are the keys of saved settings: renaming one loses what players have stored under
// it. The two switches are only read in this class.
constexpr const char* kVolMusic = "volMusic";
constexpr const char* kVolSound = "volSound";
constexpr const char* kOpenMusic = "openMusic";
constexpr const char* kOpenSound = "openSound";

// A stored value that isn't a number (a damaged or foreign store) keeps the default.
float StoredVolume(const char* key, float fallback) {
  const float v = engine::PlayerPrefs::GetFloat(key, fallback);
  return std::isfinite(v) ? v : fallback;
}

// True tells the caller to return before it stores anything, so a NaN or infinity reaches neither
// the preferences nor a player.
bool Refused(const char* what, float value) {
  if (std::isfinite(value)) return false;
  Logger::Log("AudioManager: {0} must be a number, got {1}; keeping the current one", what, value);
  return true;
}
}  // namespace

void AudioManager::Init() {
  // The stored volumes are read first because GetRealMusicVolume below uses volMusic. The members'
  // initial values, 0.5 and 1, serve as fallbacks.
  volMusic = StoredVolume(kVolMusic, volMusic);
  volSound = StoredVolume(kVolSound, volSound);
  musicPlayer_ = NewPlayer("objMusic");
  if (!musicPlayer_) return;
  musicPlayer_->Init(GetRealMusicVolume(), maxDistance);
  // Looping is set here once; PlayMusic doesn't call SetParm, so later tracks rely on it.
  musicPlayer_->SetParm(true, false, engine::Vector3::zero(), nullptr);
}

// The new player has no audio source until its Init runs, so callers run Init before SetParm. The
// result can be empty, which they check.
engine::Ref<AudioEffect> AudioManager::NewPlayer(const char* objectName) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create(objectName);
  go->transform()->SetParent(transform(), false);
  return engine::Ref<AudioEffect>(go->AddComponent<AudioEffect>());
}

void AudioManager::Dispose() {
  clipCache.clear();
  // Stopped first, so no finish handler runs in what is left of this frame.
  if (musicPlayer_) {
    // Stop also ends a pending clip load, so a clip that arrives later isn't started on this
    // player.
    musicPlayer_->Stop();
    engine::Object::Destroy(musicPlayer_->gameObject());
  }
  musicPlayer_ = nullptr;
  for (const engine::Ref<AudioEffect>& player : soundPlayers_) {
    if (!player) continue;
    player->Stop();
    engine::Object::Destroy(player->gameObject());
  }
  soundPlayers_.clear();
}

void AudioManager::Play(AudioEffect* player, const std::string& path, bool isCache) {
  if (!player || player->IsDestroyed()) {
    Logger::Log("AudioManager: no player to play {0} on", path);
    return;
  }
  if (auto it = clipCache.find(path); it != clipCache.end()) {
    player->Play(it->second);
    return;
  }
  // The player waits for its clip, so it isn't counted finished (and handed
  // out again) before the clip has even arrived.
  const uint32_t ticket = player->BeginClipLoad();
  // The callback may run after the player or the manager has been destroyed, so it holds Refs,
  // which it can test, instead of raw pointers.
  engine::Ref<AudioEffect> target(player);
  engine::Ref<AudioManager> self(this);
  auto arrived = [self, target, path, isCache, ticket](engine::Ref<engine::Object> asset) {
    if (!asset) {
      // Nothing arrived: the wait ends and the player is found finished.
      if (target) target->EndClipLoad(ticket);
      return;
    }
    engine::Ref<engine::AudioClip> clip = asset.As<engine::AudioClip>();
    // The clip is cached even if the player no longer waits for it. When two loads of one path
    // overlap, the first clip to arrive stays in the cache.
    if (isCache && self && self->clipCache.find(path) == self->clipCache.end()) self->clipCache.emplace(path, clip);
    // If the player was given path A with ticket 1 and then B with ticket 2, a late A fails here
    // and B plays undisturbed.
    if (target && target->EndClipLoad(ticket)) target->Play(clip);
  };
  auto loader = AssetBundles::AssetBundleManager::Instance()->LoadAssetAsyncWithCallBack(
      path, engine::TypeOf<engine::AudioClip>(), std::move(arrived));
  // No load was started, so the wait is ended by hand; otherwise loading_ would stay set and
  // Update would never free the player.
  if (!loader) {
    player->EndClipLoad(ticket);
    Logger::Log("AudioManager: no audio clip at {0}", path);
  }
}

// Takes the first free player in pool order: with the first still looping and the second and third
// finished, the second is used. Only when none is free does the pool grow by one. The returned
// player may be reused once its sound ends, so a caller that keeps the pointer can end up
// controlling a later sound.
AudioEffect* AudioManager::Play3DSound(const std::string& path, bool isCache, bool isLoop, bool is3D,
                                       engine::Vector3 pos, Callback cb) {
  // A player whose object someone else destroyed can't play again.
  std::erase_if(soundPlayers_, [](const engine::Ref<AudioEffect>& p) { return !p; });
  engine::Ref<AudioEffect> player;
  for (const engine::Ref<AudioEffect>& p : soundPlayers_) {
    // A player already marked for destruction is passed over, because the new sound would
    // disappear with it.
    if (p->IsPlayFinish() && !p->IsPendingDestroy() && !p->gameObject()->IsPendingDestroy()) {
      player = p;
      break;
    }
  }
  if (!player) {
    player = NewPlayer("objSound");
    if (!player) return nullptr;
    soundPlayers_.push_back(player);
    player->Init(GetRealSoundVolume(), maxDistance);
  }
  player->SetParm(isLoop, is3D, pos, std::move(cb));
  Play(player.get(), path, isCache);
  return player.get();
}

AudioEffect* AudioManager::Play2DSound(const std::string& path, bool isCache, bool isLoop, Callback cb) {
  return Play3DSound(path, isCache, isLoop, false, engine::Vector3::zero(), std::move(cb));
}

AudioEffect* AudioManager::PlayMusic(const std::string& path, bool isCache) {
  if (!musicPlayer_) {
    Logger::Log("AudioManager: no music player to play {0} on", path);
    return nullptr;
  }
  Play(musicPlayer_.get(), path, isCache);
  // The volume is applied again for each track because the music switch may have changed in the
  // preferences since the last one.
  musicPlayer_->SetAudioVolumn(GetRealMusicVolume());
  return musicPlayer_.get();
}

void AudioManager::PauseMusic() {
  if (musicPlayer_) musicPlayer_->Pause();
}

void AudioManager::StopMusic() {
  if (musicPlayer_) musicPlayer_->Stop();
}

void AudioManager::ContinueMusic() {
  if (musicPlayer_) musicPlayer_->Continue();
}

void AudioManager::SetMusicVolume(float vol) {
  if (Refused("the music volume", vol)) return;
  // The chosen volume is kept even while music is switched off: setting 0.8 then saves 0.8 but
  // gives the player 0.
  volMusic = vol;
  engine::PlayerPrefs::SetFloat(kVolMusic, vol);
  engine::PlayerPrefs::Save();
  if (musicPlayer_) musicPlayer_->SetAudioVolumn(GetRealMusicVolume());
}

void AudioManager::SetSoundVolumn(float vol) {
  if (Refused("the sound volume", vol)) return;
  volSound = vol;
  engine::PlayerPrefs::SetFloat(kVolSound, vol);
  engine::PlayerPrefs::Save();
  const float real = GetRealSoundVolume();
  for (const engine::Ref<AudioEffect>& player : soundPlayers_)
    if (player) player->SetAudioVolumn(real);
}

void AudioManager::SetMaxDistance(float maxDis) {
  if (Refused("the maximum distance", maxDis)) return;
  maxDistance = maxDis;
  for (const engine::Ref<AudioEffect>& player : soundPlayers_)
    if (player) player->SetMaxDistance(maxDis);
}

float AudioManager::GetRealMusicVolume() const {
  // A missing switch counts as on; a stored value other than 1 means silence.
  return engine::PlayerPrefs::GetInt(kOpenMusic, 1) == 1 ? volMusic : 0.0f;
}

float AudioManager::GetRealSoundVolume() const {
  return engine::PlayerPrefs::GetInt(kOpenSound, 1) == 1 ? volSound : 0.0f;
}

std::vector<AudioEffect*> AudioManager::soundPlayers() const {
  std::vector<AudioEffect*> out;
  for (const engine::Ref<AudioEffect>& player : soundPlayers_)
    if (player) out.push_back(player.get());
  return out;
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AudioManager>("", "AudioManager")
      .Base<Behaviour>()
      .StaticProperty("Instance", [] { return AudioManager::Instance(); })
      .Method("Startup", &AudioManager::Startup)
      .Method("DestroySelf", &AudioManager::DestroySelf)
      .Method("Dispose", &AudioManager::Dispose)
      .Field("volMusic", &AudioManager::volMusic)
      .Field("volSound", &AudioManager::volSound)
      .Field("maxDistance", &AudioManager::maxDistance)
      .Property("musicPlayer", &AudioManager::musicPlayer)
      .Property("soundPlayers", &AudioManager::soundPlayers)
      .Property("clipCache", [](const AudioManager& m) { return m.clipCache; })
      .Method("Play", &AudioManager::Play, {"player", "path", "isCache"})
      .Method("Play3DSound", &AudioManager::Play3DSound,
              {"path", "isCache", "isLoop", "is3D", "pos", Arg("cb", Value())})
      .Method("Play2DSound", &AudioManager::Play2DSound, {"path", "isCache", "isLoop", Arg("cb", Value())})
      .Method("PlayMusic", &AudioManager::PlayMusic, {"path", "isCache"})
      .Method("PauseMusic", &AudioManager::PauseMusic)
      .Method("StopMusic", &AudioManager::StopMusic)
      .Method("ContinueMusic", &AudioManager::ContinueMusic)
      .Method("SetMusicVolume", &AudioManager::SetMusicVolume, {"vol"})
      .Method("SetSoundVolumn", &AudioManager::SetSoundVolumn, {"vol"})
      .Method("SetMaxDistance", &AudioManager::SetMaxDistance, {"maxDis"})
      .Method("GetMusicVolume", &AudioManager::GetMusicVolume)
      .Method("GetSoundVolume", &AudioManager::GetSoundVolume)
      .Method("GetRealMusicVolume", &AudioManager::GetRealMusicVolume)
      .Method("GetRealSoundVolume", &AudioManager::GetRealSoundVolume)
      .Method("ClearCache", &AudioManager::ClearCache);
}
