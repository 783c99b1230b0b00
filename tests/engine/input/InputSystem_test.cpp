/*
 * Feeds hand-made SDL events to a world's input and checks what comes out after a frame: pointer
 * callbacks and clicks on scene objects, the polled Input state, and the application hooks. Events
 * wait in a queue until Step or Run, so each test feeds first, steps, then looks. Pointer events
 * pass from the camera's raycaster to box colliders, whose handlers append to one shared list,
 * which makes the order across objects checkable. Time steps are given explicitly where the
 * smoothed axis is measured.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PhysicsRaycaster.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

// Writes what reaches its object, prefixed with the object's name.
class PointerLog : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  // Not owned: it points at the fixture's list and has to be set before the first pointer event,
  // as Add uses it unchecked.
  std::vector<std::string>* lines = nullptr;
  std::vector<Vector2> dragPositions;
  void OnPointerDown(PointerEventData&) override { Add("down"); }
  void OnPointerUp(PointerEventData&) override { Add("up"); }
  void OnPointerEnter(PointerEventData&) override { Add("enter"); }
  void OnPointerExit(PointerEventData&) override { Add("exit"); }
  void OnBeginDrag(PointerEventData&) override { Add("begin-drag"); }
  void OnDrag(PointerEventData& d) override {
    Add("drag");
    // Kept by value for each drag call, so the path can be checked after the pointer has moved on.
    dragPositions.push_back(d.position);
  }
  void OnEndDrag(PointerEventData&) override { Add("end-drag"); }

 private:
  void Add(const char* what) { lines->push_back(gameObject()->name() + ":" + what); }
};

// Records the application hooks.
class AppHooks : public Behaviour {
 public:
  std::vector<std::string> calls;
  void OnApplicationFocus(bool f) override { calls.push_back(f ? "focus" : "blur"); }
  void OnApplicationPause(bool p) override { calls.push_back(p ? "pause" : "resume"); }
  void OnApplicationQuit() override { calls.push_back("quit"); }
};

// The device id in which defaults to 0 for a real mouse; passing SDL_TOUCH_MOUSEID makes the event
// look like one SDL derived from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event Window(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

// SDL gives finger positions as fractions of the window, so (0.5, 0.5) is pixel (640, 360) on a
// 1280 x 720 screen.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// A 1280 x 720 screen seen by an orthographic camera 10 units tall (72 pixels
// a unit) from z = -10; two buttons overlap at the centre: "Front" (2 x 2,
// nearer the camera) over "Back" (4 x 4), and a "Handle" to drag off to the left.
class InputSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    Ref<GameObject> cam = GameObject::Create("Camera");
    cam->transform()->set_position(Vector3(0, 0, -10));
    cam->AddComponent<Camera>()->set_orthographic(true);
    cam->AddComponent<PhysicsRaycaster>();
    back = NewTarget("Back", Vector3(0, 0, 0), 4);
    front = NewTarget("Front", Vector3(0, 0, -1), 2);
    handle = NewTarget("Handle", Vector3(-6, 0, 0), 2);
  }

  // The box is size wide and high but 1 deep. Front therefore spans z -1.5 to -0.5 and Back -0.5
  // to 0.5, so a ray from the camera at z = -10 meets Front first wherever both lie under the
  // pointer.
  PointerLog* NewTarget(const char* name, Vector3 at, float size) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(at);
    go->AddComponent<BoxCollider>()->set_size(Vector3(size, size, 1));
    auto* log = go->AddComponent<PointerLog>();
    log->lines = &lines;
    // The handle gets no Button, so a drag on it can be shown to leave clicks empty.
    if (std::string(name) != "Handle") {
      Button* b = go->AddComponent<Button>();
      // The lambda keeps the bare pointer, so name must outlive the button; the callers pass
      // string literals.
      b->onClick().AddListener([this, name] { clicks.push_back(name); });
    }
    return log;
  }

  void Feed(const SDL_Event& e) { world.input().Feed(e); }

  World world;
  tolva::test::LogCapture log;
  PointerLog* back = nullptr;
  PointerLog* front = nullptr;
  PointerLog* handle = nullptr;
  std::vector<std::string> lines;
  std::vector<std::string> clicks;
};

TEST_F(InputSystemTest, PressAndReleaseGoToTheTopmostOfTwoOverlappingButtonsAtTheNextFrame) {
  Feed(MouseMotion(640, 360));
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360));
  EXPECT_TRUE(lines.empty());  // queued until the frame's input step
  world.Step();
  EXPECT_EQ(lines, (std::vector<std::string>{"Front:enter", "Front:down"}));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  Feed(MouseButton(SDL_MOUSEBUTTONUP, 640, 360));
  world.Step();
  EXPECT_EQ(lines, (std::vector<std::string>{"Front:enter", "Front:down", "Front:up"}));
  EXPECT_EQ(clicks, std::vector<std::string>{"Front"});
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));

  // 1.5 units right of the centre only the back button is under the pointer.
  lines.clear();
  // At 72 pixels a unit, Front reaches 72 pixels from the centre and Back 144, so 108 lies on Back
  // alone. Move, press and release are all fed before one Step, which must still deliver them in
  // order.
  Feed(MouseMotion(640 + 108, 360));
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 748, 360));
  Feed(MouseButton(SDL_MOUSEBUTTONUP, 748, 360));
  world.Step();
  EXPECT_EQ(lines, (std::vector<std::string>{"Front:exit", "Back:enter", "Back:down", "Back:up"}));
  EXPECT_EQ(clicks, (std::vector<std::string>{"Front", "Back"}));

  // A release over another object is no click.
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 748, 360));
  Feed(MouseMotion(640, 360));
  Feed(MouseButton(SDL_MOUSEBUTTONUP, 640, 360));
  world.Step();
  EXPECT_EQ(clicks, (std::vector<std::string>{"Front", "Back"}));
}

TEST_F(InputSystemTest, ADragFollowsThePointerInScreenPointsWithYUp) {
  const int x = 640 - 6 * 72;  // the handle's centre
  Feed(MouseMotion(x, 360));
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, x, 360));
  world.Step();
  for (int i = 1; i <= 3; ++i) {
    // One move per frame, so each gives its own drag call; the first also brings begin-drag ahead
    // of it.
    Feed(MouseMotion(x + 10 * i, 360 + 10 * i));  // right and down the window
    world.Step();
  }
  Feed(MouseButton(SDL_MOUSEBUTTONUP, x + 30, 390));
  world.Step();
  // The release reaches the handle as up before end-drag.
  EXPECT_EQ(lines, (std::vector<std::string>{"Handle:enter", "Handle:down", "Handle:begin-drag", "Handle:drag",
                                             "Handle:drag", "Handle:drag", "Handle:up", "Handle:end-drag"}));
  // Window y 360 is screen y 359 on a 720 pixel screen; down the window is down the screen.
  ASSERT_EQ(handle->dragPositions.size(), 3u);
  // The first move ends at window y 370, and 720 - 1 - 370 = 349; the third ends at 390, which
  // gives 329.
  EXPECT_EQ(handle->dragPositions[0], Vector2(static_cast<float>(x + 10), 349));
  EXPECT_EQ(handle->dragPositions[2], Vector2(static_cast<float>(x + 30), 329));
  EXPECT_EQ(Input::mousePosition(), Vector3(static_cast<float>(x + 30), 329, 0));
  EXPECT_EQ(InputSystem::WindowToScreen(10, 0, 720), Vector2(10, 719));
  EXPECT_TRUE(clicks.empty());
}

TEST_F(InputSystemTest, TouchesArePointersAndTheMouseSdlMakesOfThemIsNotASecondOne) {
  Feed(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
  // SDL can report a touch a second time as mouse events marked SDL_TOUCH_MOUSEID. Both are fed
  // here; counted as another pointer, the copy would add a second enter and down to the lines.
  Feed(MouseMotion(640, 360, SDL_TOUCH_MOUSEID));
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  world.Step();
  EXPECT_EQ(lines, (std::vector<std::string>{"Front:enter", "Front:down"}));
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(world.input().GetMouseButton(0), true);  // the mouse state still follows
  // The touch is found under pointer id 0 although SDL's finger id is 77.
  ASSERT_NE(EventSystem::current()->GetPointerData(0), nullptr);
  Feed(Finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
  Feed(MouseButton(SDL_MOUSEBUTTONUP, 640, 360, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  world.Step();
  EXPECT_EQ(clicks, std::vector<std::string>{"Front"});
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputSystemTest, KeysHeldOverFramesTheAxisAndTheJumpButton) {
  Feed(Key(SDL_KEYDOWN, SDLK_RIGHT));
  Feed(Key(SDL_KEYDOWN, SDLK_SPACE));
  world.Step(0.1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::RightArrow));
  EXPECT_TRUE(Input::GetKey(KeyCode::RightArrow));
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  EXPECT_TRUE(Input::GetButton("Jump"));
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  // The smoothed axis moves by 3 a second: 0.1 s gives 0.3 and a second step 0.6. Three more steps
  // would reach 1.5, but the value is held at 1.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-6);
  EXPECT_TRUE(Input::anyKeyDown());

  Feed(Key(SDL_KEYDOWN, SDLK_SPACE, true));  // a repeat is no new press
  world.Step(0.1);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::RightArrow));
  EXPECT_TRUE(Input::GetKey(KeyCode::RightArrow));
  EXPECT_FALSE(Input::GetButtonDown("Jump"));
  EXPECT_TRUE(Input::GetButton("Jump"));
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.6f, 1e-6);
  world.StepFrames(3, 0.1);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1);

  // A held, the opposite side: raw 0; the smoothed value heads back down.
  Feed(Key(SDL_KEYDOWN, SDLK_a));
  Feed(Key(SDL_KEYUP, SDLK_SPACE));
  world.Step(0.1);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);
  // With both directions held the target is 0, so one step takes 0.3 off the full 1.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7f, 1e-6);
  EXPECT_TRUE(Input::GetButtonUp("Jump"));
  EXPECT_FALSE(Input::GetButton("Jump"));
  // Right let go: -1 at once raw, and the smoothed value snaps to 0 before heading down.
  Feed(Key(SDL_KEYUP, SDLK_RIGHT));
  world.Step(0.1);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1);
  // Without the snap to 0 the value would only have come down from 0.7 to 0.4; starting from 0,
  // one step gives -0.3.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-6);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::RightArrow));
  world.Step(0.1);
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::RightArrow));
  EXPECT_TRUE(Input::GetKey(KeyCode::A));

  // A press and release within one frame: down and up in it, not held.
  Feed(Key(SDL_KEYDOWN, SDLK_SPACE));
  Feed(Key(SDL_KEYUP, SDLK_SPACE));
  world.Step();
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  EXPECT_TRUE(Input::GetButtonUp("Jump"));
  EXPECT_FALSE(Input::GetButton("Jump"));

  EXPECT_TRUE(log.Errors().empty());
  EXPECT_FLOAT_EQ(Input::GetAxis("Sideways"), 0);
  EXPECT_FALSE(Input::GetButton("Sideways"));
  EXPECT_FALSE(Input::GetButton("Fly"));
  EXPECT_FALSE(Input::GetButton("Fly"));
  // Five lines of queries and misses come down to three errors: Sideways is reported once as an
  // axis and once as a button, while the second query for Fly adds nothing. An unknown name reads
  // as 0 or false.
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Input axis Sideways is not set up",
                                                    "Input button Sideways is not set up",
                                                    "Input button Fly is not set up"}));
}

TEST_F(InputSystemTest, FocusMinimiseAndCloseBecomeTheApplicationsEvents) {
  auto* hooks = GameObject::Create("hooks")->AddComponent<AppHooks>();
  // D is pressed and never released by an event, so that losing focus is what has to let it go.
  Feed(Key(SDL_KEYDOWN, SDLK_d));
  world.Step();
  Feed(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  // The repeated focus loss, and the hidden event after the minimise, change no state, so four
  // events give just two hook calls.
  Feed(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  Feed(Window(SDL_WINDOWEVENT_MINIMIZED));
  Feed(Window(SDL_WINDOWEVENT_HIDDEN));
  world.Step();
  EXPECT_EQ(hooks->calls, (std::vector<std::string>{"blur", "pause"}));
  // A key let go while the window had no focus is not left held.
  EXPECT_FALSE(Input::GetKey(KeyCode::D));
  // The forced release shows up as an ordinary key-up in that frame, so code waiting for one is
  // not left hanging.
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::D));
  EXPECT_TRUE(world.input().paused());
  Feed(Window(SDL_WINDOWEVENT_RESTORED));
  Feed(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  world.Step();
  EXPECT_EQ(hooks->calls, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  EXPECT_FALSE(Application::quitRequested());

  Feed(Window(SDL_WINDOWEVENT_CLOSE));
  // Closing the window ends the run through the quit hook, with exit code 0.
  EXPECT_TRUE(world.Run(5));
  EXPECT_EQ(hooks->calls.back(), "quit");
  EXPECT_EQ(Application::exitCode(), 0);
}

TEST(InputSystemQuit, TheQuitEventEndsTheRunLikeApplicationQuit) {
  World world;
  SDL_Event e{};
  e.type = SDL_QUIT;
  world.input().Feed(e);
  // Feeding alone requests nothing; the flag is set once Run has taken the event from the queue.
  EXPECT_FALSE(Application::quitRequested());
  EXPECT_TRUE(world.Run(5));
  EXPECT_TRUE(Application::quitRequested());
}

}  // namespace
}  // namespace engine
