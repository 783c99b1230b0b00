/*
 * Runs a world's drawing: it owns the device, hands the world its frame and present callbacks, and
 * keeps the screen state in step with the device's size. A frame draws the enabled views by depth,
 * then one overlay pass on top from the submitters and queued batches. Passes come from a stack,
 * so a draw can start while another pass is being filled. Of binds the service to its world, which
 * must happen before the other calls that use the world.
 */
#include "engine/render/RenderSystem.h"

#include <SDL.h>

#include <algorithm>

#include "engine/app/Screen.h"
#include "engine/core/Format.h"
#include "engine/input/InputSystem.h"
#include "engine/log/Debug.h"
#include "engine/render/RenderTexture.h"
#include "engine/world/World.h"

namespace engine {

RenderSystem* RenderSystem::Of(World* world) {
  if (!world) world = World::Current();
  if (!world) return nullptr;
  RenderSystem& rs = world->Service<RenderSystem>();
  // The service is bound on its first request; later calls find world_ set and skip this.
  if (!rs.world_) rs.Bind(world);
  return &rs;
}

void RenderSystem::Bind(World* world) {
  world_ = world;
  // Texture2D.ReadPixels reads the active render texture, or the screen.
  PixelReadback& readback = world->Service<PixelReadback>();
  // Both callbacks look up device_ when called, so they follow a device installed or replaced
  // later.
  readback.targetSize = [this](int& width, int& height) {
    if (!device_ || !device_->ok()) return false;
    RenderTexture* active = RenderTexture::active();
    width = active ? active->width() : device_->width();
    height = active ? active->height() : device_->height();
    return true;
  };
  readback.read = [this](int x, int y, int width, int height, std::vector<uint8_t>& out) {
    return device_ && device_->ok() && device_->ReadPixels(RenderTexture::active(), {x, y, width, height}, out);
  };
}

void RenderSystem::Install(std::unique_ptr<RenderDevice> device) {
  // This destroys any earlier device. The screen then takes the new device's size, which may
  // differ from the one asked for.
  device_ = std::move(device);
  ScreenState& screen = Screen::StateOf(world_);
  screen.width = device_->width();
  screen.height = device_->height();
  world_->SetPresentation([this] { RenderFrame(); }, [this] { Present(); });
}

bool RenderSystem::UseHeadless(int width, int height) {
  std::string error;
  auto device = RenderDevice::CreateHeadless(width, height, error);
  // On failure the device already installed, if any, stays in place.
  if (!device) {
    Debug::LogError(Format("Render: no headless screen: {0}", error));
    return false;
  }
  Install(std::move(device));
  return true;
}

bool RenderSystem::UseWindow(int width, int height, const std::string& title, bool vsync) {
  std::string error;
  auto device = RenderDevice::CreateWindowed(width, height, title, vsync, error);
  if (!device) {
    Debug::LogWarning(Format("Render: no window ({0}); drawing headless", error));
    // Falling back still counts as success, so false means that neither kind of device could be
    // made.
    return UseHeadless(width, height);
  }
  Install(std::move(device));
  return true;
}

// Also replaces a device that has lost its renderer, using the size last held in the screen state.
RenderDevice* RenderSystem::EnsureDevice() {
  if (device_ && device_->ok()) return device_.get();
  const ScreenState& screen = Screen::StateOf(world_);
  return UseHeadless(screen.width, screen.height) ? device_.get() : nullptr;
}

void RenderSystem::SyncScreen() {
  ScreenState& screen = Screen::StateOf(world_);
  int w = screen.width, h = screen.height;
  // The size goes both ways: a headless device takes the requested one, while a window overwrites
  // it with its own. Needs a device.
  device_->SyncSize(w, h);
  screen.width = w;
  screen.height = h;
}

RenderPass& RenderSystem::AcquirePass() {
  // passDepth_ counts the passes in use, so a nested caller gets a different one. The unique_ptr
  // keeps earlier references valid when the vector grows. Release in reverse order of acquiring.
  if (passDepth_ == passes_.size()) passes_.push_back(std::make_unique<RenderPass>());
  return *passes_[passDepth_++];
}

void RenderSystem::ReleasePass() {
  if (passDepth_ > 0) --passDepth_;
}

void RenderSystem::RenderFrame() {
  if (!device_ || !device_->ok()) return;
  SyncScreen();
  // Resizing can lose the renderer, so it is checked again.
  if (!device_->ok()) return;
  device_->SetTarget(nullptr);
  // A clip left over from earlier drawing would limit the fill; an empty rectangle removes it.
  device_->SetClip({});
  device_->Fill({0, 0, device_->width(), device_->height()}, Color::black());

  int calls = 0;
  // Lowest depth first; equal depths in the order the cameras were enabled.
  std::vector<RenderView*> views = views_;
  std::stable_sort(views.begin(), views.end(),
                   [](RenderView* a, RenderView* b) { return a->renderDepth() < b->renderDepth(); });
  for (RenderView* view : views) {
    // Membership is tested first, so a view removed during this loop is never dereferenced.
    if (std::find(views_.begin(), views_.end(), view) == views_.end() || !view->renderEnabled()) continue;
    InvokeGuarded("Camera rendering", nullptr, [&] { calls += view->RenderInto(*this); });
  }

  // Views may have left their own target or clip set.
  device_->SetTarget(nullptr);
  device_->SetClip({});
  RenderPass& pass = AcquirePass();
  // With no camera in the view, World batches and meshes are ignored in this pass.
  PassView screen;
  screen.viewport = {0, 0, device_->width(), device_->height()};
  screen.targetWidth = device_->width();
  screen.targetHeight = device_->height();
  pass.Begin(screen, device_->errorTexture());
  RunSubmitters(pass);
  // Queued batches come after the submitters', so at equal sorting and depth they end up on top.
  // Submit has copied their vertices, so the queue can be emptied before Draw.
  for (const RenderBatch& batch : overlay_) pass.Submit(batch);
  overlay_.clear();
  calls += pass.Draw(*device_);
  ReleasePass();

  // Emptied only after every view has had its turn.
  meshDraws_.clear();
  lastFrameDrawCalls_ = calls;
}

void RenderSystem::Present() {
  if (device_ && device_->ok()) device_->Present();
  // Events are pumped even without a working device.
  PumpEvents();
}

int RenderSystem::PumpEvents() {
  if (!world_ || SDL_WasInit(SDL_INIT_EVENTS) == 0) return 0;
  int count = 0;
  bool resized = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    ++count;
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                          event.window.event == SDL_WINDOWEVENT_RESIZED))
      resized = true;
    world_->input().Feed(event);
  }
  if (resized && device_ && device_->ok() && !device_->headless()) SyncScreen();
  return count;
}

int RenderSystem::AddSubmitter(Submitter submitter) {
  // Ids only count up, so removing an old id can't hit a newer submitter.
  const int id = nextSubmitterId_++;
  submitters_.push_back({id, std::move(submitter)});
  return id;
}

void RenderSystem::RemoveSubmitter(int id) {
  std::erase_if(submitters_, [id](const SubmitterEntry& e) { return e.id == id; });
}

void RenderSystem::RunSubmitters(RenderPass& pass) {
  // A submitter may add or remove submitters; run the ones present now.
  std::vector<int> ids;
  ids.reserve(submitters_.size());
  for (const auto& e : submitters_) ids.push_back(e.id);
  for (int id : ids) {
    // Looked up again by id because an earlier submitter may have removed this one or made the
    // vector reallocate.
    auto it = std::find_if(submitters_.begin(), submitters_.end(), [id](const SubmitterEntry& e) { return e.id == id; });
    if (it == submitters_.end()) continue;
    // Runs a copy, so a submitter that removes itself doesn't destroy the function being executed.
    Submitter fn = it->fn;
    InvokeGuarded("Render submitter", nullptr, [&] { fn(pass); });
  }
}

void RenderSystem::DrawOverlay(RenderBatch batch) {
  // The batch waits for the next RenderFrame, and its coordinates are read as screen pixels
  // whatever space it came with.
  batch.space = RenderSpace::Pixels;
  overlay_.push_back(std::move(batch));
}

void RenderSystem::DrawNow(const RenderBatch& batch) {
  RenderDevice* device = EnsureDevice();
  if (!device) return;
  RenderTexture* previous = device->target();
  // The device drops its own reference when the target changes, so this one keeps the previous
  // target alive until it is restored.
  Ref<RenderTexture> keep(previous);
  device->SetTarget(nullptr);
  device->SetClip({});
  RenderPass& pass = AcquirePass();
  PassView screen;
  screen.viewport = {0, 0, device->width(), device->height()};
  screen.targetWidth = device->width();
  screen.targetHeight = device->height();
  pass.Begin(screen, device->errorTexture());
  // Copied so the space can be changed without touching the caller's batch.
  RenderBatch pixels = batch;
  pixels.space = RenderSpace::Pixels;
  pass.Submit(pixels);
  pass.Draw(*device);
  ReleasePass();
  device->SetTarget(previous);
}

Ref<Texture2D> RenderSystem::CaptureScreen() {
  if (!device_ || !device_->ok()) return {};
  std::vector<uint8_t> pixels;
  if (!device_->ReadPixels(nullptr, {0, 0, device_->width(), device_->height()}, pixels)) return {};
  Ref<Texture2D> texture = MakeRef<Texture2D>(device_->width(), device_->height(), "Screenshot");
  // ReadPixels returns rows from the bottom up, the order Texture2D uses, so they move in without
  // a flip.
  texture->pixels() = std::move(pixels);
  return texture;
}

void RenderSystem::AddView(RenderView* view) {
  // Adding a view twice has no effect; list order decides between views of equal depth.
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void RenderSystem::RemoveView(RenderView* view) { std::erase(views_, view); }

void RenderSystem::AddRenderer(Renderer* renderer) {
  if (rendererSlots_.count(renderer)) return;
  // The map holds each renderer's index in renderers_, so removal needs no search.
  rendererSlots_[renderer] = renderers_.size();
  renderers_.push_back(renderer);
}

void RenderSystem::RemoveRenderer(Renderer* renderer) {
  auto it = rendererSlots_.find(renderer);
  if (it == rendererSlots_.end()) return;
  const size_t slot = it->second;
  rendererSlots_.erase(it);
  // The last renderer fills the gap: removing A from [A, B, C] leaves [C, B], so order isn't kept.
  // When the removed one is itself last this is skipped, or it would put the erased map entry
  // back.
  if (slot != renderers_.size() - 1) {
    renderers_[slot] = renderers_.back();
    rendererSlots_[renderers_[slot]] = slot;
  }
  renderers_.pop_back();
}

}  // namespace engine
