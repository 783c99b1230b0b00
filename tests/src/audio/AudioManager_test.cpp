// tolva-test: threads
#include "src/audio/AudioManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/world/World.h"
#include "src/assets/AssetAsyncLoader.h"
#include "src/assets/AssetBundleAsyncLoader.h"
#include "src/assets/AssetBundleManager.h"
#include "src/core/Logger.h"
#include "src/lua/binding/LuaEnv.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkerSteps.h"

namespace {

using AssetBundles::AssetBundleManager;
using engine::AudioSource;
using engine::GameObject;
using engine::PlayerPrefs;
using engine::Ref;
using tolva::test::BundleFixture;
using namespace std::chrono_literals;

constexpr double kDt = 1.0 / 64;  // exact in binary, so clip ends land on frames
constexpr const char* kClick = "Sound/click.wav";   // 0.25 s: 16 frames
constexpr const char* kTheme = "Music/theme.wav";   // in a bundle of its own, loaded on demand
constexpr const char* kNotes = "Sound/notes.txt";   // no audio clip
constexpr const char* kMissing = "Sound/none.wav";  // unknown to the bundle manager

// At 64 Hz mono one sample lasts one step of kDt, so the argument is the clip's length in frames:
// Wav(16) plays 0.25 s and Wav(64) one second.
std::string Wav(int frames) {
  std::vector<uint8_t> bytes = tolva::test::MakeWav(1, 64, std::vector<float>(static_cast<size_t>(frames), 0.25f));
  return std::string(bytes.begin(), bytes.end());
}

// Gives each test a world, two bundles and an initialized bundle manager. The AudioManager is left
// for the test to create, because it takes its stored volumes when it starts and some tests must
// write them first.
class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::ResetForTests();
    PlayerPrefs::Open("");
    // The loader pools are static and outlive a test's world, so they are emptied before the new
    // world uses them.
    AssetBundleAsyncLoader::pool.clear();
    AssetAsyncLoader::pool.clear();
    app_.Install();
    app_.AddBundle("sound.assetbundle", {{kClick, Wav(16), engine::AssetType::AudioClip}, {kNotes, "notes"}});
    app_.AddBundle("music.assetbundle", {{kTheme, Wav(64), engine::AssetType::AudioClip}});
    app_.WriteAll();
    bundles_ = AssetBundleManager::Instance();
    // Initialize is a coroutine and advances only while the world is stepped, hence the wait that
    // follows.
    engine::Coroutine init = bundles_->StartCoroutine(bundles_->Initialize());
    ASSERT_TRUE(StepUntil([&] { return init.finished(); }));
    ASSERT_TRUE(bundles_->assetsPathMapping);
  }
  void TearDown() override {
    Manifest::SetManifestBundleName("");
    Logger::ResetForTests();
    PlayerPrefs::Close();
  }

  // Steps frames (with a little real time for the web worker) until `done`.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 5000) {
    // Loading depends on a worker thread, so the number of frames it takes varies. Tests wait for
    // a condition with a bound instead of counting frames; callers assert the result.
    return tolva::test::StepUntilWithWorker(world_, done, maxFrames);
  }
  // Loads the sound bundle, so its clips reach their players within the call.
  void PreloadSounds() {
    // Disposing the loader doesn't drop the loaded assets, as the last check shows. An ASSERT that
    // fails in here leaves only this helper, not the test that called it.
    auto loader = bundles_->LoadAssetBundleAsync("sound.assetbundle");
    ASSERT_TRUE(StepUntil([&] { return loader->isDone(); }));
    loader->Dispose();
    ASSERT_TRUE(bundles_->IsAssetLoaded(kClick));
  }
  static std::string ClipName(const AudioEffect* player) {
    const Ref<engine::AudioClip>& clip = player->audioSource()->clip();
    return clip ? clip->name() : "<none>";
  }

  // Members are destroyed in reverse order, so the world outlives the log capture and the bundle
  // fixture.
  engine::World world_;
  tolva::test::LogCapture log_;
  BundleFixture app_;
  AssetBundleManager* bundles_ = nullptr;
  std::vector<std::string> calls_;
};

TEST_F(AudioManagerTest, InitTakesStoredVolumesAndMakesALoopingFlatMusicPlayer) {
  // Written before Instance(), because the manager reads the stored volumes when it is created.
  PlayerPrefs::SetFloat("volMusic", 0.25f);
  PlayerPrefs::SetFloat("volSound", 0.75f);
  AudioManager* m = AudioManager::Instance();
  // The other tests don't make this call; Instance() alone gives them a working manager.
  m->Startup();
  EXPECT_FLOAT_EQ(m->GetMusicVolume(), 0.25f);
  EXPECT_FLOAT_EQ(m->GetSoundVolume(), 0.75f);
  EXPECT_FLOAT_EQ(m->maxDistance, 200);
  AudioEffect* music = m->musicPlayer();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->gameObject()->name(), "objMusic");
  EXPECT_EQ(music->transform()->parent(), m->transform());
  AudioSource* s = music->audioSource();
  EXPECT_TRUE(s->loop());
  EXPECT_FLOAT_EQ(s->spatialBlend(), 0);
  EXPECT_FLOAT_EQ(s->volume(), 0.25f);
  EXPECT_FLOAT_EQ(s->maxDistance(), 200);
  EXPECT_FALSE(s->isPlaying());
  // Sound players are made on demand, whereas the music player exists from the start.
  EXPECT_TRUE(m->soundPlayers().empty());
}

TEST_F(AudioManagerTest, DefaultsWithoutStoredVolumes) {
  AudioManager* m = AudioManager::Instance();
  EXPECT_FLOAT_EQ(m->GetMusicVolume(), 0.5f);
  EXPECT_FLOAT_EQ(m->GetSoundVolume(), 1.0f);
}

TEST_F(AudioManagerTest, VolumesAreSavedAtOnceAndRestoredAtTheNextStart) {
  tolva::test::TempDir dir("tolva-audio");
  // Opened on a real folder so that the values can be read back from disk further down.
  ASSERT_TRUE(PlayerPrefs::Open(dir.path()));
  AudioManager* m = AudioManager::Instance();
  m->SetMusicVolume(0.125f);
  m->SetSoundVolumn(0.375f);
  EXPECT_FLOAT_EQ(m->musicPlayer()->audioSource()->volume(), 0.125f);
  // The stored value is there right after the setter, without a separate save call.
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volMusic"), 0.125f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volSound"), 0.375f);

  // A script's non-number changes nothing.
  m->SetMusicVolume(std::numeric_limits<float>::quiet_NaN());
  // Infinity is refused like NaN: both getters and the stored music volume keep their earlier
  // values.
  m->SetSoundVolumn(std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(m->GetMusicVolume(), 0.125f);
  EXPECT_FLOAT_EQ(m->GetSoundVolume(), 0.375f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volMusic"), 0.125f);
  EXPECT_TRUE(log_.Contains("the music volume must be a number"));

  // Destruction takes effect with the next frame. The reference then tests false, while raw()
  // still gives the old address to compare with the new manager's.
  Ref<AudioManager> old(m);
  m->DestroySelf();
  world_.Step(kDt);
  EXPECT_FALSE(old);
  PlayerPrefs::Close();
  // Closing and opening the store again makes the second manager read what was saved to the
  // folder, not values left in memory.
  ASSERT_TRUE(PlayerPrefs::Open(dir.path()));
  AudioManager* again = AudioManager::Instance();
  ASSERT_NE(again, old.raw());
  EXPECT_FLOAT_EQ(again->GetMusicVolume(), 0.125f);
  EXPECT_FLOAT_EQ(again->GetSoundVolume(), 0.375f);
  EXPECT_FLOAT_EQ(again->musicPlayer()->audioSource()->volume(), 0.125f);
}

TEST_F(AudioManagerTest, SwitchesZeroTheEffectiveVolumesOnlyWhenNotOne) {
  AudioManager* m = AudioManager::Instance();
  // Only 1 means on; 2 and -1 count as off, just like 0. The set volume stays 0.5 throughout, so
  // switching back on needs no remembered value.
  for (int value : {0, 2, -1, 1}) {
    PlayerPrefs::SetInt("openMusic", value);
    PlayerPrefs::SetInt("openSound", value);
    const bool on = value == 1;
    EXPECT_FLOAT_EQ(m->GetMusicVolume(), 0.5f) << value;
    EXPECT_FLOAT_EQ(m->GetRealMusicVolume(), on ? 0.5f : 0.0f) << value;
    EXPECT_FLOAT_EQ(m->GetRealSoundVolume(), on ? 1.0f : 0.0f) << value;
  }
  PreloadSounds();
  PlayerPrefs::SetInt("openMusic", 0);
  // The player is given the effective volume when it starts, which is 0 while the switch is off.
  EXPECT_FLOAT_EQ(m->PlayMusic(kClick, false)->audioSource()->volume(), 0);
}

TEST_F(AudioManagerTest, SoundSwitchReachesNewPlayersAndOldOnesOnlyWithTheNextVolumeChange) {
  PreloadSounds();
  AudioManager* m = AudioManager::Instance();
  // Still busy when the next sound is requested, so that request must get a second player.
  AudioEffect* before = m->Play2DSound(kClick, false, false, nullptr);
  PlayerPrefs::SetInt("openSound", 0);
  AudioEffect* after = m->Play2DSound(kClick, false, false, nullptr);
  ASSERT_NE(before, after);
  // The switch is only a stored preference. Writing it tells no player anything, so this one keeps
  // 1 while the new one starts at 0.
  EXPECT_FLOAT_EQ(before->audioSource()->volume(), 1);
  EXPECT_FLOAT_EQ(after->audioSource()->volume(), 0);
  // The switch is still off, so what reaches the players is the effective volume 0, not the 0.5
  // passed in.
  m->SetSoundVolumn(0.5f);
  EXPECT_FLOAT_EQ(before->audioSource()->volume(), 0);
  PlayerPrefs::SetInt("openSound", 1);
  // The same 0.5 as before, yet it must still be pushed to the players: skipping an unchanged
  // value would leave them silent after the switch is turned on.
  m->SetSoundVolumn(0.5f);
  EXPECT_FLOAT_EQ(before->audioSource()->volume(), 0.5f);
  EXPECT_FLOAT_EQ(after->audioSource()->volume(), 0.5f);
  EXPECT_FLOAT_EQ(m->musicPlayer()->audioSource()->volume(), 0.5f);  // the music has its own volume
}

TEST_F(AudioManagerTest, PlayersAreReusedInCreationOrderOnceFree) {
  PreloadSounds();
  AudioManager* m = AudioManager::Instance();
  AudioEffect* flat = m->Play2DSound(kClick, false, false, [&] { calls_.push_back("flat"); });
  AudioEffect* placed = m->Play3DSound(kClick, false, false, true, {10, 0, 0}, [&] { calls_.push_back("placed"); });
  ASSERT_NE(flat, placed);
  // The list keeps creation order, and a request takes the first free player in it. The reuse
  // checks below depend on that.
  EXPECT_EQ(m->soundPlayers(), (std::vector<AudioEffect*>{flat, placed}));
  EXPECT_EQ(flat->gameObject()->name(), "objSound");
  EXPECT_EQ(flat->transform()->parent(), m->transform());
  EXPECT_FLOAT_EQ(flat->audioSource()->spatialBlend(), 0);
  EXPECT_FLOAT_EQ(placed->audioSource()->spatialBlend(), 1);
  EXPECT_EQ(placed->transform()->position(), engine::Vector3(10, 0, 0));
  EXPECT_TRUE(flat->audioSource()->isPlaying());

  // SetMaxDistance reaches the sound players, not the music.
  m->SetMaxDistance(50);
  EXPECT_FLOAT_EQ(placed->audioSource()->maxDistance(), 50);
  // The music player still has the 200 it was given at the start.
  EXPECT_FLOAT_EQ(m->musicPlayer()->audioSource()->maxDistance(), 200);

  // One frame short of the clip's 16.
  world_.StepFrames(15, kDt);
  EXPECT_TRUE(calls_.empty());
  // The clip's 16 frames are up; the players also wait for their loaders,
  // which a busy machine may hold a few frames longer.
  ASSERT_TRUE(StepUntil([&] { return calls_.size() >= 2; }));
  EXPECT_EQ(calls_, (std::vector<std::string>{"flat", "placed"}));
  AudioEffect* reused = m->Play3DSound(kClick, false, true, true, {0, 5, 0}, nullptr);
  EXPECT_EQ(reused, flat);
  // A reused player has the current distance, not the one it was first made with.
  EXPECT_FLOAT_EQ(reused->audioSource()->maxDistance(), 50);
  EXPECT_TRUE(reused->audioSource()->loop());
  EXPECT_EQ(reused->transform()->position(), engine::Vector3(0, 5, 0));
  world_.StepFrames(100, kDt);  // looping: stays busy
  // The first player loops and stays busy, so the search passes over it to the second, which has
  // been free since its clip ended.
  EXPECT_EQ(m->Play2DSound(kClick, false, false, nullptr), placed);
}

TEST_F(AudioManagerTest, APlayerWhoseObjectWasDestroyedIsNotHandedOutAgain) {
  PreloadSounds();
  AudioManager* m = AudioManager::Instance();
  // An unknown path plays nothing and finishes in the next frame, a quick way to get a free player
  // into the list.
  AudioEffect* gone = m->Play2DSound(kMissing, false, false, nullptr);
  world_.Step(kDt);  // finished: free
  ASSERT_TRUE(gone->IsPlayFinish());
  engine::Object::Destroy(gone->gameObject());
  // Destroy takes effect only at the end of the frame, so the old player is still in existence and
  // reports itself free. The manager has to notice the pending destruction, or this sound would
  // vanish with the object.
  AudioEffect* same = m->Play2DSound(kClick, false, false, nullptr);  // before the frame's end
  EXPECT_NE(same, gone);
  world_.Step(kDt);
  // After the frame the destroyed player has left the list as well.
  EXPECT_EQ(m->soundPlayers(), std::vector<AudioEffect*>{same});
  EXPECT_TRUE(same->audioSource()->isPlaying());
}

TEST_F(AudioManagerTest, AFinishHandlerCanStartTheNextSoundOnItsOwnPlayer) {
  PreloadSounds();
  AudioManager* m = AudioManager::Instance();
  // Both this and the manager pointer are captured by reference, so they must live until the waits
  // below are over.
  AudioEffect* second = nullptr;
  AudioEffect* first = m->Play2DSound(kClick, false, false, [&] {
    calls_.push_back("first");
    second = m->Play2DSound(kClick, false, false, [&] { calls_.push_back("second"); });
  });
  // The cached clip still arrives through the bundle manager's queue, which
  // may take a few frames more on a busy machine.
  ASSERT_TRUE(StepUntil([&] { return !calls_.empty(); }));
  ASSERT_EQ(calls_, std::vector<std::string>{"first"});
  // A player is already free when its handler runs, so the nested request finds it first in the
  // list.
  EXPECT_EQ(second, first);
  ASSERT_TRUE(StepUntil([&] { return calls_.size() >= 2; }));
  EXPECT_EQ(calls_, (std::vector<std::string>{"first", "second"}));
  // The nested request made no extra player.
  EXPECT_EQ(m->soundPlayers().size(), 1u);
}

TEST_F(AudioManagerTest, APlayerStaysBusyUntilItsClipHasArrivedAndPlayed) {
  AudioManager* m = AudioManager::Instance();
  AudioEffect* waiting = m->Play2DSound(kTheme, false, false, [&] { calls_.push_back("theme"); });
  // The music bundle hasn't been loaded, so the player has no clip yet. While it is loading it
  // must count as busy, unlike a player whose path turned out to have no clip, which finishes in
  // the next frame.
  ASSERT_TRUE(waiting->isLoading());
  world_.Step(kDt);
  EXPECT_FALSE(waiting->IsPlayFinish());
  EXPECT_TRUE(calls_.empty());
  // A request in between gets a player of its own.
  EXPECT_NE(m->Play2DSound(kTheme, false, false, nullptr), waiting);

  ASSERT_TRUE(StepUntil([&] { return waiting->audioSource()->isPlaying(); }));
  EXPECT_FALSE(waiting->isLoading());
  EXPECT_NE(ClipName(waiting).find("theme"), std::string::npos);
  // 63 frames are 63/64 s, still short of the one-second clip.
  world_.StepFrames(63, kDt);  // the whole clip plays: 64 frames
  EXPECT_TRUE(calls_.empty());
  // The finish is seen once the player's loader is done too, which a busy
  // machine may hold a few frames longer.
  ASSERT_TRUE(StepUntil([&] { return !calls_.empty(); }));
  EXPECT_EQ(calls_, std::vector<std::string>{"theme"});
  EXPECT_TRUE(waiting->IsPlayFinish());
}

TEST_F(AudioManagerTest, AClipArrivingAfterTheRequestWasReplacedOrStoppedIsNotPlayed) {
  PreloadSounds();
  AudioManager* m = AudioManager::Instance();
  // The theme has to come from an unloaded bundle, while the click is preloaded and plays within
  // its call. The older request therefore completes last and must not replace the newer clip.
  AudioEffect* music = m->PlayMusic(kTheme, true);  // still loading
  EXPECT_EQ(m->PlayMusic(kClick, false), music);    // at once
  EXPECT_NE(ClipName(music).find("click"), std::string::npos);
  // The request asked for caching, so the theme's entry in clipCache is the sign that the late
  // clip has arrived. The extra frame after it gives a wrong start the chance to show.
  ASSERT_TRUE(StepUntil([&] { return m->clipCache.count(kTheme) == 1; }));
  world_.Step(kDt);
  EXPECT_NE(ClipName(music).find("click"), std::string::npos);  // the later request won
  EXPECT_TRUE(music->audioSource()->isPlaying());

  m->StopMusic();
  // The clip must really load again, or PlayMusic would start it at once and StopMusic would no
  // longer come before its arrival. Emptying clipCache also lets the wait below see the new
  // arrival instead of the old entry.
  m->ClearCache();
  bundles_->ClearAssetsCache();
  bundles_->TryUnloadAssetBundle("music.assetbundle");
  m->PlayMusic(kTheme, true);
  m->StopMusic();  // before the clip has arrived
  ASSERT_TRUE(StepUntil([&] { return m->clipCache.count(kTheme) == 1; }));
  world_.Step(kDt);
  EXPECT_FALSE(music->audioSource()->isPlaying());
}

TEST_F(AudioManagerTest, CacheOnRequestAndCachedClipsPlayWithoutTheBundleManager) {
  PreloadSounds();
  AudioManager* m = AudioManager::Instance();
  m->Play2DSound(kClick, false, false, nullptr);
  // The second argument decides whether the clip is remembered; without it the cache stays empty
  // even though the sound played.
  EXPECT_TRUE(m->clipCache.empty());
  m->Play2DSound(kClick, true, false, nullptr);
  ASSERT_EQ(m->clipCache.count(kClick), 1u);
  // Keeps hold of the clip to show below that the very same object is played.
  Ref<engine::AudioClip> cached = m->clipCache.at(kClick);
  ASSERT_TRUE(cached);

  // The bundle manager forgets every path: the cached clip still plays.
  bundles_->assetsPathMapping = std::make_shared<AssetsPathMapping>();
  // Passing false here still uses the cached clip: the flag governs storing, not looking up.
  AudioEffect* p = m->Play2DSound(kClick, false, false, nullptr);
  EXPECT_TRUE(p->audioSource()->isPlaying());
  EXPECT_EQ(p->audioSource()->clip(), cached);
  EXPECT_FALSE(log_.Contains("no audio clip"));

  m->ClearCache();
  EXPECT_TRUE(m->clipCache.empty());
  // With the cache gone the request must go back to the bundle manager, whose mapping is now
  // empty, so the same path finds no clip.
  AudioEffect* q = m->Play2DSound(kClick, true, false, nullptr);
  EXPECT_FALSE(q->audioSource()->isPlaying());
  EXPECT_TRUE(log_.Contains("AudioManager: no audio clip at Sound/click.wav"));
}

TEST_F(AudioManagerTest, MissingOrNonAudioPathsPlayNothingAndFinishInTheNextFrame) {
  PreloadSounds();
  AudioManager* m = AudioManager::Instance();
  AudioEffect* missing = m->Play2DSound(kMissing, true, false, [&] { calls_.push_back("missing"); });
  AudioEffect* text = m->Play2DSound(kNotes, true, false, [&] { calls_.push_back("text"); });
  EXPECT_FALSE(missing->isLoading());
  EXPECT_FALSE(missing->audioSource()->isPlaying());
  EXPECT_FALSE(text->audioSource()->clip());
  EXPECT_TRUE(log_.Contains("AudioManager: no audio clip at Sound/none.wav"));
  // The text asset is remembered as no clip; the unknown path not at all.
  ASSERT_EQ(m->clipCache.count(kNotes), 1u);
  // The entry exists but holds an empty reference, so a lookup must tell "known to have no clip"
  // from "not asked yet". Using count alone would take the two for the same.
  EXPECT_FALSE(m->clipCache.at(kNotes));
  EXPECT_EQ(m->clipCache.count(kMissing), 0u);
  EXPECT_TRUE(calls_.empty());
  world_.Step(kDt);
  // Both finish in the same frame, and their handlers run in the order the players were created.
  EXPECT_EQ(calls_, (std::vector<std::string>{"missing", "text"}));
  world_.StepFrames(3, kDt);
  EXPECT_EQ(calls_.size(), 2u);
  // A missing clip is logged below error level.
  EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(AudioManagerTest, MusicPauseContinueAndStop) {
  PreloadSounds();
  AudioManager* m = AudioManager::Instance();
  // The false is the cache flag, not a loop flag; the music player loops regardless.
  AudioSource* s = m->PlayMusic(kClick, false)->audioSource();
  world_.StepFrames(20, kDt);  // loops
  EXPECT_TRUE(s->isPlaying());
  // 20 frames over a 16-frame loop leave 4, and 4/64 = 0.0625 s.
  EXPECT_FLOAT_EQ(s->time(), 0.0625f);
  m->PauseMusic();
  world_.StepFrames(5, kDt);
  EXPECT_FALSE(s->isPlaying());
  m->ContinueMusic();
  EXPECT_TRUE(s->isPlaying());
  // Neither the paused frames nor resuming moved the position.
  EXPECT_FLOAT_EQ(s->time(), 0.0625f);
  m->StopMusic();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(m->musicPlayer()->IsPlayFinish());
}

TEST_F(AudioManagerTest, DisposeRemovesEveryPlayerAndTheCache) {
  PreloadSounds();
  AudioManager* m = AudioManager::Instance();
  // References to the two objects, held to watch them go: each tests false once its object has
  // been destroyed.
  Ref<GameObject> musicObject(m->PlayMusic(kClick, true)->gameObject());
  Ref<GameObject> soundObject(m->Play2DSound(kClick, false, false, [&] { calls_.push_back("sound"); })->gameObject());
  m->Dispose();
  EXPECT_TRUE(m->clipCache.empty());
  EXPECT_TRUE(m->soundPlayers().empty());
  // The lists and the music pointer are cleared within Dispose itself, while the objects go with
  // the next frame.
  EXPECT_EQ(m->musicPlayer(), nullptr);
  world_.Step(kDt);
  EXPECT_FALSE(musicObject);
  EXPECT_FALSE(soundObject);
  // Being disposed isn't finishing, so the sound's handler is dropped without a call.
  EXPECT_TRUE(calls_.empty());
  // Music operations do nothing now; sounds get a new player.
  m->PauseMusic();
  m->StopMusic();
  m->ContinueMusic();
  // The music player isn't made again after Dispose, so callers must expect null here. Sound
  // players are made on demand and keep working.
  EXPECT_EQ(m->PlayMusic(kClick, false), nullptr);
  AudioEffect* fresh = m->Play2DSound(kClick, false, false, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->audioSource()->isPlaying());
}

TEST_F(AudioManagerTest, ScriptsUseTheManagerByItsNames) {
  PreloadSounds();
  LuaEnv env;
  // The script leaves its results in globals, which the C++ side reads afterwards. The Lua
  // function it passes becomes the sound's finish handler.
  LuaCallResult r = env.DoString(
      "local m = AudioManager.Instance\n"
      "m:SetSoundVolumn(0.5)\n"
      "volume = m:GetSoundVolume()\n"
      "player = m:Play3DSound('Sound/click.wav', true, false, true, engine.Vector3(1, 2, 3),\n"
      "                       function() done = true end)\n"
      "m:PlayMusic('Sound/click.wav', true)\n"
      "m:SetMusicVolume(0.25)\n"
      "music = m:GetRealMusicVolume()\n",
      "@audio.lua");
  ASSERT_TRUE(r.ok) << r.error.Text();
  EXPECT_DOUBLE_EQ(env.GetGlobal("volume").AsNumber(), 0.5);
  EXPECT_DOUBLE_EQ(env.GetGlobal("music").AsNumber(), 0.25);
  // The global is nil until the handler has run, so this shows that a finish on the C++ side
  // reaches Lua.
  ASSERT_TRUE(StepUntil([&] { return !env.GetGlobal("done").IsNil(); }, 100));
  // A second chunk uses the player kept in a global, so the script's handle must stay valid
  // between calls and after the sound has ended.
  r = env.DoString("return player:IsPlayFinish(), player.audioSource.spatialBlend", "@audio.lua");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_TRUE(r.values[0].AsBool());
  EXPECT_DOUBLE_EQ(r.values[1].AsNumber(), 1.0);
}

}  // namespace
