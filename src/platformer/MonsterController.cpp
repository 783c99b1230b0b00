/*
 * Runs a small state machine that picks a wandering monster's velocity, then moves it with the
 * shared ray-cast steps. Update only adds up the time in the current state; FixedUpdate advances
 * the state, checks walls and ground, and moves. The two halves meet in velocity_ and landState:
 * the states set the velocity, and the landing rules report back whether the monster stands or
 * falls.
 */
#include "src/platformer/MonsterController.h"

#include <random>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/world/World.h"

namespace {

// One source per world, so a fresh world (a test, a replayed run) repeats.
struct MonsterRandomSource {
  std::mt19937 engine{1};
};

// Without a current world a static generator serves instead; it lives as long as the process and
// continues its sequence until reseeded.
std::mt19937& MonsterRandom() {
  static std::mt19937 detached{1};
  engine::World* w = engine::World::Current();
  return w ? w->Service<MonsterRandomSource>().engine : detached;
}

}  // namespace

void MonsterController::SetRandomSeed(uint32_t seed) { MonsterRandom().seed(seed); }

int MonsterController::RandomRange(int lo, int hi) {
  // Plain modulo instead of a distribution object: the same numbers on every standard library.
  const auto span = static_cast<uint32_t>(hi - lo + 1);
  // For 20 to 79 the span is 60, so a draw of 125 gives 20 + 5 = 25. hi must not be below lo: hi =
  // lo - 1 would make the span 0 and the modulo undefined.
  return lo + static_cast<int>(MonsterRandom()() % span);
}

// Each call draws anew, even when the answer is false, so the number of checks affects later
// draws. The division is in whole numbers: r = 47 asks for more than 4 s.
bool MonsterController::LastedLongEnough() const {
  const int r = RandomRange(20, 79);
  return stateTime_ > static_cast<float>(r / 10);
}

void MonsterController::EnterIdle() {
  velocity_ = {};
  if (animator_) animator_->SetFloat("velocityX", 0);
}

void MonsterController::EnterRun() {
  const int r = RandomRange(0, 99);
  // Draws 0 to 50 go left, 51 of the 100 outcomes. Only x is set, so vy carries over, whereas
  // EnterIdle clears both.
  velocity_.x = r <= 50 ? -horiSpeed : horiSpeed;
  if (animator_) animator_->SetFloat("velocityX", 1);
}

void MonsterController::ChangeState(States state) {
  // Asking for the current state again does nothing, so it neither restarts the timer nor draws a
  // new direction.
  if (state == fsmState) return;
  stateTime_ = 0;
  fsmState = state;
  if (state == States::Idle) EnterIdle();
  if (state == States::Run) EnterRun();
}

void MonsterController::UpdateState() {
  switch (fsmState) {
    case States::Idle:
      if (landState == LandState::FALLING) {
        fsmState = States::Falling;
        stateTime_ = 0;
      } else if (LastedLongEnough()) {
        stateTime_ = 0;
        fsmState = States::Run;
        EnterRun();
      }
      return;
    case States::Run:
      // Falling is tested before the time, so no random number is drawn on that step. The state is
      // set without an entry action, so the monster keeps its velocity until landing leads to
      // Idle, which clears it.
      if (landState == LandState::FALLING) {
        fsmState = States::Falling;
        stateTime_ = 0;
      } else if (LastedLongEnough()) {
        ChangeState(States::Idle);
      }
      return;
    case States::Arising:
      if (landState == LandState::FALLING) {
        fsmState = States::Falling;
        stateTime_ = 0;
      } else if (landState == LandState::GROUNDED) {
        ChangeState(States::Idle);
      }
      return;
    case States::Falling:
      if (landState == LandState::GROUNDED) ChangeState(States::Idle);
      return;
    // A state without a case here lasts until ChangeState is called.
    default: return;
  }
}

void MonsterController::Awake() {
  velocity_ = {};
  animator_ = engine::Ref<engine::Animator>(GetComponentInChildren<engine::Animator>(true));
}

// Calls EnterIdle directly because fsmState starts as Idle, and ChangeState would return early
// without setting the animator.
void MonsterController::Start() { EnterIdle(); }

void MonsterController::Update() { stateTime_ += engine::Time::deltaTime(); }

void MonsterController::FixedUpdate() {
  const float dt = engine::Time::deltaTime();
  // Runs first, so it sees the landState left by the previous step, and a velocity it sets already
  // counts in this step's wall check and move.
  UpdateState();
  engine::Transform* t = transform();
  engine::Vector3 p = t->position();
  // Once a wall has zeroed vx, nothing sets it again until the next EnterRun, so the monster
  // stands there for the rest of its Run time.
  RaycastMover::WallCheck(p, w / 2, wallMask_.Get(), 0, true, velocity_, leftHit_, rightHit_);
  float highest = 0;
  const bool hit = RaycastMover::GroundCheck(p, heroGroundOffsetH, groundCheckDown, groundMask_.Get(), groundHits_,
                                             highest);
  RaycastMover::ApplyLandingRules(landState, velocity_.y, hit, false);
  // `highest` is used only after a hit; without one it is no ground height.
  if (hit && landState == LandState::GROUNDED) p.y = highest - kSnapDepth;
  RaycastMover::ApplyGravity(velocity_.y, gravity, dt, fallingSpeedLimit);
  RaycastMover::Move(p, velocity_, landState, dt);
  t->set_position(p);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<MonsterController>("", "MonsterController")
      .Base<Behaviour>()
      .Field("w", &MonsterController::w)
      .Field("h", &MonsterController::h)
      .Field("fallingSpeedLimit", &MonsterController::fallingSpeedLimit)
      .Field("groundCheckDown", &MonsterController::groundCheckDown)
      .Field("heroGroundOffsetH", &MonsterController::heroGroundOffsetH)
      .Field("landState", &MonsterController::landState)
      .Field("fsmState", &MonsterController::fsmState)
      .Field("gravity", &MonsterController::gravity)
      .Field("jumpHeight", &MonsterController::jumpHeight)
      .Field("horiSpeed", &MonsterController::horiSpeed)
      .Field("allowJump", &MonsterController::allowJump)
      .Field("speed", &MonsterController::speed)
      .Field("edgeCheckHeightOffset01", &MonsterController::edgeCheckHeightOffset01)
      .Property("velocity", &MonsterController::velocity)
      .Property("stateTime", &MonsterController::stateTime, &MonsterController::set_stateTime)
      .Method("ChangeState", &MonsterController::ChangeState, {"state"})
      .Method("SetRandomSeed", &MonsterController::SetRandomSeed, {"seed"});
}
