// One frame with the debug console open, holding its full list of 201
// messages (a tenth of them errors, which also stand in the red list), against
// the same frame with the console closed (debug mode off: the messages are
// still captured, nothing is drawn).
//
//   BM_FrameConsoleClosed / BM_FrameConsoleOpen   a 450 x 800 headless screen
//                         (software renderer) with a camera and a toolkit
//                         backdrop: the GUI pass and its drawing
//   BM_PassConsoleClosed / BM_PassConsoleOpen     the same world without a
//                         screen: the GUI pass alone (layout, input, draw lists)
//
// The summary prints what the open console adds per frame in milliseconds
// (goal: under 0.5 ms); the software renderer's filling of the window's
// pixels is in the first figure, a GPU does that part for free.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/SummaryReporter.h"
#include "engine/app/Screen.h"
#include "engine/imgui/GUIState.h"
#include "engine/log/Debug.h"
#include "engine/log/LogHub.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/toolkit/GGraph.h"
#include "engine/toolkit/GRoot.h"
#include "engine/toolkit/GTextField.h"
#include "engine/world/World.h"
#include "src/console/fpsPrint.h"

namespace {

struct ConsoleScene {
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
  fpsPrint* console = nullptr;

  ConsoleScene(bool screen, bool open) {
    engine::Screen::SetResolution(450, 800);
    if (screen) {
      engine::RenderSystem::Of(world.get())->UseHeadless(450, 800);
      engine::Camera* camera = engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
      camera->set_orthographic(true);
      auto back = engine::MakeRef<engine::GGraph>();
      back->color = {0.1f, 0.3f, 0.25f, 1};
      back->SetSize(450, 800);
      engine::GRoot::inst()->AddChild(back.raw());
      auto text = engine::MakeRef<engine::GTextField>();
      text->SetXY(16, 312);
      text->SetSize(418, 60);
      text->set_text("This is the game as it came with the app.");
      engine::GRoot::inst()->AddChild(text.raw());
    }
    console = engine::GameObject::Create("fpsPrint")->AddComponent<fpsPrint>();
    world->Step();
    console->_updateInterval = 1e9f;
    if (open) fpsPrint::setOpenError();
    else fpsPrint::setCloseError();
    console->_display = open;
    console->_messageList.clear();
    for (int i = 0; i < 201; ++i) {
      const std::string text = "AssetBundleManager: loaded bundle ui/panel_" + std::to_string(i) +
                               ".assetbundle with 12 assets in 3 ms, 2 dependencies resident";
      if (i % 10 == 3) engine::Debug::LogException(text, "stack traceback:\n\tGameMain.lua:42: in function 'Start'");
      else if (i % 10 == 7) engine::Debug::LogWarning(text);
      else engine::Debug::Log(text);
    }
    world->StepFrames(3);  // the layout settles, the text is cached
  }
};

void RunConsoleFrames(benchmark::State& state, bool screen, bool open) {
  ConsoleScene scene(screen, open);
  engine::GUIState& gui = engine::GUIState::Current();
  const uint64_t layouts = gui.textLayouts();
  engine::RenderDevice* device = engine::RenderSystem::Of(scene.world.get())->device();
  const uint64_t uploads = device ? device->uploads() : 0;
  for (auto _ : state) scene.world->Step();
  state.counters["messages"] = static_cast<double>(scene.console->_messageList.size());
  // Both stay 0 on a steady screen: nothing is laid out or uploaded again.
  const double frames = static_cast<double>(state.iterations());
  state.counters["layouts/frame"] = static_cast<double>(gui.textLayouts() - layouts) / frames;
  state.counters["uploads/frame"] = device ? static_cast<double>(device->uploads() - uploads) / frames : 0;
}

void BM_FrameConsoleClosed(benchmark::State& state) { RunConsoleFrames(state, true, false); }
void BM_FrameConsoleOpen(benchmark::State& state) { RunConsoleFrames(state, true, true); }
void BM_PassConsoleClosed(benchmark::State& state) { RunConsoleFrames(state, false, false); }
void BM_PassConsoleOpen(benchmark::State& state) { RunConsoleFrames(state, false, true); }

BENCHMARK(BM_FrameConsoleClosed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameConsoleOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassConsoleClosed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassConsoleOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  engine::LogHub::Get().SetConsoleEnabled(false);
  engine::PlayerPrefs::Open("");
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& s = reporter.seconds;
  if (s.count("BM_FrameConsoleClosed") && s.count("BM_FrameConsoleOpen"))
    std::printf("open console adds per frame, with the software renderer: %.3f ms (goal < 0.5 ms)\n",
                (s["BM_FrameConsoleOpen"] - s["BM_FrameConsoleClosed"]) * 1e3);
  if (s.count("BM_PassConsoleClosed") && s.count("BM_PassConsoleOpen"))
    std::printf("open console adds per frame, GUI pass alone: %.3f ms (goal < 0.5 ms)\n",
                (s["BM_PassConsoleOpen"] - s["BM_PassConsoleClosed"]) * 1e3);
  return 0;
}
