#pragma once
// RenderSystem: the drawing of one world. It owns the world's render device
// and draws the frame in step 8 (see Behaviour.h): the screen is cleared to
// black, every enabled camera draws by depth (lowest first) into its target
// (the screen or a render texture), then the screen overlay pass draws, and
// the frame is presented after the end-of-frame waits.
//
// A camera pass draws the renderers on the camera's culling-mask layers
// (sprite and mesh renderers), the meshes queued with Graphics::DrawMesh for
// this frame, and whatever the registered submitters add. The overlay pass
// draws in screen pixels: what the submitters add with no camera (UI
// canvases over the screen, the toolkit, debug text) and the batches queued
// with DrawOverlay (the immediate-mode GUI).
//
// A world draws nothing until it has a device: UseHeadless or UseWindow
// (the host), or the first use that needs one (Camera.Render, ReadPixels),
// which makes a headless device of the screen's size. The headless screen
// follows Screen's size; a window's size is written to Screen.
//
// One per world (RenderSystem::Of), destroyed with it; main thread only.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Quaternion.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderBatch.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderPass.h"

namespace engine {

class World;
class Renderer;
class RenderSystem;

// What the frame needs of a camera (Camera implements it).
class RenderView {
 public:
  // Cameras draw from the lowest depth up.
  virtual float renderDepth() const = 0;
  virtual bool renderEnabled() const = 0;
  // Draws the view into its target; returns the draw calls made.
  virtual int RenderInto(RenderSystem& system) = 0;

 protected:
  ~RenderView() = default;
};

class RenderSystem {
 public:
  using Submitter = std::function<void(RenderPass&)>;

  // The render system of `world` (the current one when null); null without a world.
  static RenderSystem* Of(World* world = nullptr);

  // Draws into a headless screen of `width` x `height` pixels (and sets
  // Screen to that size). False, with one error line, if SDL refuses.
  bool UseHeadless(int width, int height);
  // Opens a window; if none can be opened, logs one line and draws headless
  // at that size instead. False only if neither works.
  bool UseWindow(int width, int height, const std::string& title, bool vsync = true);
  // The device, made headless at the screen's size if there is none yet;
  // null (one error line) if that fails.
  RenderDevice* EnsureDevice();
  RenderDevice* device() const { return device_.get(); }

  // The frame: RenderFrame draws every camera and the overlay; Present
  // shows it. The world's step 8 runs both once a device exists.
  void RenderFrame();
  void Present();
  // Hands SDL's queued events to the world's input (Present does it every
  // frame); returns how many there were.
  int PumpEvents();
  // Draw calls of the last RenderFrame (cameras and overlay).
  int lastFrameDrawCalls() const { return lastFrameDrawCalls_; }

  // Submitters add to every pass: once per camera pass (pass.camera() set)
  // and once in the overlay pass (pass.camera() null). Returns an id for
  // RemoveSubmitter; the owner removes it before it goes away.
  int AddSubmitter(Submitter submitter);
  void RemoveSubmitter(int id);
  void RunSubmitters(RenderPass& pass);

  // Queues a batch for this frame's overlay pass (Pixels space: screen
  // pixels from the bottom-left corner), drawn over every camera.
  void DrawOverlay(RenderBatch batch);
  // Draws a Pixels batch onto the screen at once, outside the frame (tools,
  // tests); the next frame's clear removes it.
  void DrawNow(const RenderBatch& batch);

  // A mesh drawn for this frame only, by the cameras that see `layer`.
  struct MeshDraw {
    Ref<Mesh> mesh;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    Ref<Material> material;
    int layer;
  };
  void QueueMesh(MeshDraw draw) { meshDraws_.push_back(std::move(draw)); }
  const std::vector<MeshDraw>& queuedMeshes() const { return meshDraws_; }

  // The screen as a new texture (bottom row first); empty if nothing can be read.
  Ref<Texture2D> CaptureScreen();

  // Used by cameras and renderers.
  void AddView(RenderView* view);
  void RemoveView(RenderView* view);
  void AddRenderer(Renderer* renderer);
  void RemoveRenderer(Renderer* renderer);
  const std::vector<Renderer*>& renderers() const { return renderers_; }
  // A pass object to reuse (one per nesting level, so a camera rendered
  // from inside a submitter doesn't clobber the outer pass).
  RenderPass& AcquirePass();
  void ReleasePass();

 private:
  void Bind(World* world);
  void Install(std::unique_ptr<RenderDevice> device);
  void SyncScreen();

  World* world_ = nullptr;
  std::unique_ptr<RenderDevice> device_;
  std::vector<RenderView*> views_;
  std::vector<Renderer*> renderers_;
  std::unordered_map<const Renderer*, size_t> rendererSlots_;
  struct SubmitterEntry {
    int id;
    Submitter fn;
  };
  std::vector<SubmitterEntry> submitters_;
  int nextSubmitterId_ = 1;
  std::vector<RenderBatch> overlay_;
  std::vector<MeshDraw> meshDraws_;
  std::vector<std::unique_ptr<RenderPass>> passes_;
  size_t passDepth_ = 0;
  int lastFrameDrawCalls_ = 0;
};

}  // namespace engine
