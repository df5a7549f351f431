// Sprite animation: frames by weight, reading sequences from definitions,
// the events of frames and cycles, playing and stopping by priority,
// motion-driven and jump sequences, the matrices a sprite draws with, and
// saving.
#include "engine/present2d/NAnimComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/entity/NSerialResource.h"
#include "tests/engine/present2d/AnimTestSupport.h"
#include "tests/support/MessageBoxSink.h"

namespace {

using anim_test::AnimTest;
using anim_test::Event;
using anim_test::FakeBody;
using anim_test::Frame;
using anim_test::Node;
using anim_test::Sequence;
using anim_test::Spatial;
using anim_test::kSheetHeight;
using anim_test::kSheetWidth;
using entity_test::KeyList;
using present_test::H;

// A point (x, y, 0, 1) through a matrix of the row-vector convention.
NVec2 Apply(const NMat4& m, float x, float y) {
  return NVec2(x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]);
}

// A sequence made by hand, with frames of the given weights.
struct HandSequence {
  explicit HandSequence(std::initializer_list<float> weights, float duration, bool loop) : seq(nullptr) {
    for (float w : weights) {
      NAnimFrame* frame = new NAnimFrame;
      frame->DurWeight = w;
      seq.frames.push(frame);
      seq.totalWeight += w;
    }
    seq.Duration = duration;
    seq.Loop = loop;
  }
  NAnimSequence seq;
};

NDefFileNode TwoFrames(const char* name, KeyList keys = {}) {
  return Sequence(name, keys, {Frame(0, 0), Frame(16, 0)});
}

// The text the recording logic saw since the last call, and forget it.
std::vector<std::string> Take(entity_test::RecordingLogic& logic) {
  std::vector<std::string> calls = logic.calls;
  logic.calls.clear();
  return calls;
}

}  // namespace

TEST(AnimSequence, FrameIndexFollowsTheWeightsOfTheFrames) {
  struct Case {
    const char* what;
    std::initializer_list<float> weights;
    float duration;
    bool loop;
    float position;
    int expected;
  };
  const float kFar = 1e30f;
  const Case kCases[] = {
      // Weights 1, 1, 2 over one second: frames end at 0.25, 0.5 and 1.
      {"start", {1, 1, 2}, 1, false, 0.0f, 0},
      {"end of the first frame is still the first", {1, 1, 2}, 1, false, 0.25f, 0},
      {"just past it", {1, 1, 2}, 1, false, 0.2501f, 1},
      {"end of the second", {1, 1, 2}, 1, false, 0.5f, 1},
      {"into the heavy frame", {1, 1, 2}, 1, false, 0.51f, 2},
      {"end of the cycle", {1, 1, 2}, 1, false, 1.0f, 2},
      {"past the cycle holds the last", {1, 1, 2}, 1, false, 1.5f, 2},
      {"past the cycle of a loop is the first", {1, 1, 2}, 1, true, 1.5f, 0},
      {"before the start shows the first", {1, 1, 2}, 1, false, -0.5f, 0},
      {"a loop wraps back from before the start", {1, 1, 2}, 1, true, -0.1f, 2},
      {"by whole cycles", {1, 1, 2}, 1, true, -2.8f, 0},
      {"far before the start, at once", {1, 1, 2}, 1, true, -kFar, 0},
      // A cycle of no length never divides: frame 0 at the start, after it
      // the first of a loop and the last otherwise.
      {"no duration, at the start", {1, 1, 2}, 0, false, 0.0f, 0},
      {"no duration, looping", {1, 1, 2}, 0, true, 0.5f, 0},
      {"no duration, once", {1, 1, 2}, 0, false, 0.5f, 2},
      {"no duration, before the start", {1, 1, 2}, 0, true, -1.0f, 0},
      {"no frames", {}, 1, true, 0.5f, -1},
      {"no weight", {0, 0}, 1, true, 0.5f, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    HandSequence hand(c.weights, c.duration, c.loop);
    hand.seq.Position = c.position;
    EXPECT_EQ(hand.seq.GetCurrFrameNum(false), c.expected);
    EXPECT_EQ(hand.seq.GetCurrFrameNum(true), c.expected);
  }
}

TEST(AnimSequence, DrawingUnderFixedStepsStandsBetweenTheLastTwoSteps) {
  present_test::ScopedGame<> scoped;
  HandSequence hand({1, 1, 2}, 1, false);
  hand.seq.Position = 0.6f;
  hand.seq.LastStep = 0.5f;
  scoped.game.interpolationFraction = 0.5f;

  // Variable steps: drawing shows the game's frame.
  EXPECT_EQ(hand.seq.GetCurrFrameNum(true), 2);
  // Fixed steps: drawing is half a step behind, at 0.35.
  scoped.game.fixedGameDelta = 1.0f / 60.0f;
  EXPECT_EQ(hand.seq.GetCurrFrameNum(true), 1);
  EXPECT_EQ(hand.seq.GetCurrFrameNum(false), 2);
}

TEST(AnimSequence, EndOfCycleWrapsInOneStepAndALoopEndsEveryCycle) {
  HandSequence hand({1, 1}, 1e-3f, true);
  hand.seq.bPlaying = true;
  // Subtracting the cycle over and over would never get below it.
  hand.seq.Position = 1e30f;
  NAnimComponent anim;
  hand.seq.owner = &anim;
  hand.seq.Advance(0.0f, true, false);
  EXPECT_GE(hand.seq.Position, 0.0f);
  EXPECT_LT(hand.seq.Position, 1e-3f);
  EXPECT_TRUE(hand.seq.bPlaying);

  // Not a number any more: starts again.
  hand.seq.Position = std::numeric_limits<float>::infinity();
  hand.seq.Advance(0.0f, true, false);
  EXPECT_EQ(hand.seq.Position, 0.0f);
  hand.seq.owner = nullptr;
}

class AnimComponentTest : public AnimTest {};

TEST_F(AnimComponentTest, LoopAndStartPlayingAreTrueOnlyForTheWordTrue) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case kCases[] = {{"True", true}, {"true", true}, {"TRUE", true}, {"yes", false},
                         {"1", false},   {"on", false},  {"", false},     {"True ", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    NEntity* e = BuildAnimated(Node("Anim", {}, {TwoFrames("Walk", {{"Loop", c.text}, {"StartPlaying", c.text}})}));
    NAnimSequence* seq = Anim(e)->GetSeqByName(H("Walk"));
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->Loop, c.expected);
    EXPECT_EQ(seq->StartPlaying, c.expected);
  }
}

TEST_F(AnimComponentTest, FramesTurnSheetPixelsIntoSharesAndCentreOddQuads) {
  struct Case {
    const char* sclX;
    const char* offX;
    float quadOffsetX;
  };
  // An odd positive width is offset by half a unit; even and negative ones
  // are not.
  const Case kCases[] = {{"15", "0", 0.5f}, {"16", "0", 0.0f}, {"15", "3", 3.5f}, {"-15", "0", 0.0f}, {"1", "-2", -1.5f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.sclX) + " " + c.offX);
    NEntity* e = BuildAnimated(Node(
        "Anim", {},
        {Sequence("Walk", {}, {Frame(16, 4, {{"W", "8"}, {"H", "12"}, {"SpSclX", c.sclX}, {"SpOffX", c.offX}})})}));
    NAnimSequence* seq = Anim(e)->GetSeqByName(H("Walk"));
    ASSERT_EQ(seq->frames.count, 1u);
    const NAnimFrame* f = seq->frames[0];
    EXPECT_FLOAT_EQ(f->uOffset, 16 / kSheetWidth);
    EXPECT_FLOAT_EQ(f->vOffset, 4 / kSheetHeight);
    EXPECT_FLOAT_EQ(f->uScale, 8 / kSheetWidth);
    EXPECT_FLOAT_EQ(f->vScale, 12 / kSheetHeight);
    EXPECT_FLOAT_EQ(f->quadOffsetX, c.quadOffsetX);
    EXPECT_FLOAT_EQ(f->quadHeight, 16.0f);
    EXPECT_FLOAT_EQ(f->DurWeight, 1.0f);
  }
}

TEST_F(AnimComponentTest, DefinitionSortsByPriorityAndPlaysTheDefault) {
  NEntity* e = BuildAnimated(Node(
      "Anim", {},
      {Sequence("High", {{"Priority", "5"}}, {Frame(0, 0, {{"DurWeight", "2"}}), Frame(16, 0, {{"DurWeight", "0.5"}})}),
       TwoFrames("Low", {{"Priority", "-1"}}), TwoFrames("Mid", {{"Priority", "2"}}),
       Sequence("", {{"Duration", "3"}, {"Priority", "9"}, {"Primitive", "Crouch"}}, {})}));
  NAnimComponent* anim = Anim(e);
  ASSERT_EQ(anim->sequences.count, 4u);
  EXPECT_EQ(anim->sequences[0]->Name, H("Low"));
  EXPECT_EQ(anim->sequences[1]->Name, H("Mid"));
  EXPECT_EQ(anim->sequences[2]->Name, H("High"));
  // A missing or empty name is the null name; frames' weights add up.
  EXPECT_EQ(anim->sequences[3]->Name, gNullStr);
  EXPECT_EQ(anim->sequences[3]->Primitive, H("Crouch"));
  EXPECT_FLOAT_EQ(anim->sequences[2]->totalWeight, 2.5f);
  EXPECT_EQ(anim->sequences[3]->totalWeight, 0.0f);
  EXPECT_EQ(anim->sequences[0]->Primitive, gEmptyStr);
  // Nothing starts by itself, so the first sequence plays.
  EXPECT_EQ(anim->GetPlayingSequence(), H("Low"));
  EXPECT_EQ(anim->GetPriority(), -100);

  // One that starts by itself is the default.
  NEntity* g = BuildAnimated(Node("Anim", {}, {TwoFrames("Low"), TwoFrames("Own", {{"StartPlaying", "True"}, {"Priority", "1"}})}));
  EXPECT_EQ(Anim(g)->GetDefaultSeq()->Name, H("Own"));
  EXPECT_TRUE(Anim(g)->IsPlayingSequence(H("Own"), true));
  EXPECT_FALSE(Anim(g)->IsPlayingSequence(H("Low"), false));
}

TEST_F(AnimComponentTest, WithoutASpriteSequencesHaveNoFrames) {
  NEntity* e = Build({Node("Anim", {}, {TwoFrames("Walk", {{"Duration", "1"}})})});
  NAnimComponent* anim = Anim(e);
  ASSERT_NE(anim->GetSeqByName(H("Walk")), nullptr);
  EXPECT_EQ(anim->GetSeqByName(H("Walk"))->frames.count, 0u);
  anim->DoAnimUpdate(0.5f);
  EXPECT_EQ(anim->GetCurrSeqFrameNum(), -1);
  EXPECT_EQ(anim->GetCurrFrame(), nullptr);
  // Nothing to draw: the texture as it is, the quad collapsed.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(anim->GetTextureMatrix().m[i], NMat4().m[i]);
  const NVec2 corner = Apply(anim->GetWorldMatrix(), 0.5f, 0.5f);
  EXPECT_EQ(corner.x, 0.0f);
  EXPECT_EQ(corner.y, 0.0f);
}

TEST_F(AnimComponentTest, FramesAndCyclesFireTheirEventsAsTheyArePassed) {
  // Weights 1, 1, 2 over one second: frame ends at 0.25, 0.5 and 1.
  NDefFileNode walk = Sequence("Walk", {{"Duration", "1"}, {"Loop", "True"}, {"StartPlaying", "True"}},
                               {Frame(0, 0, {}, {Event("OnBegin", "b0"), Event("OnEnd", "e0")}),
                                Frame(16, 0, {}, {Event("OnBegin", "b1"), Event("OnEnd", "e1")}),
                                Frame(32, 0, {{"DurWeight", "2"}}, {Event("OnBegin", "b2"), Event("OnEnd", "e2")}),
                                Event("OnEnd", "cycle")});
  NEntity* e = BuildAnimated(Node("Anim", {}, {walk}));
  NAnimComponent* anim = Anim(e);
  struct Step {
    float dt;
    std::vector<std::string> calls;
  };
  const Step kSteps[] = {
      // An update by nothing enters nothing; the first step enters frame 0.
      {0.0f, {}},
      {0.1f, {"action:b0"}},
      {0.1f, {}},
      {0.1f, {"action:e0", "action:b1"}},
      {0.5f, {"action:e1", "action:b2"}},
      // Past the end: the last frame ends, the first begins, the cycle ends.
      {0.3f, {"action:e2", "action:b0", "action:cycle"}},
      // A frame stepped over ends and begins between the two.
      {0.55f, {"action:e0", "action:e1", "action:b1", "action:b2"}},
      // A step past the end lands on the first frame, wherever the rest of
      // the step would carry it.
      {1.0f, {"action:e2", "action:b0", "action:cycle"}},
  };
  Take(logic);
  int i = 0;
  for (const Step& s : kSteps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    anim->DoAnimUpdate(s.dt);
    EXPECT_EQ(Take(logic), s.calls);
  }
  // The events run with the component itself as self and no other.
  anim->DoAnimUpdate(0.5f);
  ASSERT_FALSE(logic.handles.empty());
  EXPECT_EQ(logic.handles.back().first, anim->GetHandle());
  EXPECT_TRUE(logic.handles.back().second.IsNull());
}

TEST_F(AnimComponentTest, OnlyTheCurrentSequenceFiresAndAnOverrunSequenceEndsWhenCurrentAgain) {
  NEntity* e = BuildAnimated(Node(
      "Anim", {},
      {Sequence("Mid", {{"Duration", "0.5"}, {"Priority", "5"}},
                {Frame(0, 0, {}, {Event("OnBegin", "mid frame")}), Event("OnBegin", "mid begin"),
                 Event("OnEnd", "mid end")}),
       Sequence("Top", {{"Duration", "1"}, {"Loop", "True"}, {"Priority", "9"}}, {Frame(16, 0), Event("OnBegin", "top begin")}),
       TwoFrames("Idle", {{"StartPlaying", "True"}})}));
  NAnimComponent* anim = Anim(e);
  Take(logic);
  anim->Play(H("Mid"));
  EXPECT_EQ(Take(logic), std::vector<std::string>{"action:mid begin"});
  // Begin events fire on Play whether or not the sequence becomes current.
  anim->Play(H("Top"));
  EXPECT_EQ(Take(logic), std::vector<std::string>{"action:top begin"});
  EXPECT_EQ(anim->GetPlayingSequence(), H("Top"));
  EXPECT_TRUE(anim->IsPlayingSequence(H("Mid"), false));
  EXPECT_FALSE(anim->IsPlayingSequence(H("Mid"), true));

  // Under Top, Mid keeps time past its end without a word.
  anim->DoAnimUpdate(0.8f);
  EXPECT_EQ(Take(logic), std::vector<std::string>{});
  EXPECT_FLOAT_EQ(anim->GetSeqByName(H("Mid"))->Position, 0.8f);
  EXPECT_TRUE(anim->IsPlayingSequence(H("Mid"), false));

  // Current again, it ends at once and says so once.
  anim->Stop(H("Top"), true);
  EXPECT_EQ(Take(logic), std::vector<std::string>{"action:mid end"});
  EXPECT_FALSE(anim->IsPlayingSequence(H("Mid"), false));
  EXPECT_EQ(anim->GetPlayingSequence(), H("Idle"));
}

TEST_F(AnimComponentTest, PlayStopAndStopAllFollowPriorities) {
  NEntity* e = BuildAnimated(Node(
      "Anim", {},
      {TwoFrames("Base", {{"Priority", "0"}}), TwoFrames("Aura", {{"Priority", "1"}, {"StartPlaying", "True"}}),
       Sequence("Run", {{"Priority", "5"}, {"Duration", "1"}}, {Frame(0, 0), Event("OnBegin", "run begin")}),
       TwoFrames("Flinch", {{"Priority", "-1"}, {"TrumpStop", "True"}, {"Duration", "1"}})}));
  NAnimComponent* anim = Anim(e);
  NAnimSequence* run = anim->GetSeqByName(H("Run"));
  EXPECT_EQ(anim->GetPlayingSequence(), H("Aura"));
  Take(logic);

  anim->Play(H("Run"), false, 2.0f);
  anim->Play(H("Run"), false, -1.0f);
  anim->Play(H("Run"), false, 0.0f);
  EXPECT_EQ(Take(logic), std::vector<std::string>{"action:run begin"});
  EXPECT_EQ(run->Rate, 2.0f);
  EXPECT_EQ(anim->GetPlayingSequence(), H("Run"));

  anim->Tick_CalcUpdate(0.25f, 4);
  EXPECT_EQ(run->Position, 0.0f);
  anim->Tick_CalcUpdate(0.25f, 2);
  EXPECT_FLOAT_EQ(run->Position, 0.5f);
  EXPECT_FLOAT_EQ(run->LastStep, 0.5f);
  anim->Play(H("Run"), true);
  EXPECT_EQ(run->Position, 0.0f);
  EXPECT_EQ(run->LastStep, 0.0f);

  // A stop-when-trumped sequence that is not current is stopped and rewound.
  NAnimSequence* flinch = anim->GetSeqByName(H("Flinch"));
  flinch->bPlaying = true;
  flinch->Position = 0.3f;
  flinch->LastStep = 0.1f;
  anim->SetRate(H("Flinch"), -3.0f);
  EXPECT_EQ(flinch->Rate, -3.0f);
  anim->DoAnimUpdate(0.0f);
  EXPECT_FALSE(flinch->bPlaying);
  EXPECT_EQ(flinch->Position, 0.0f);
  EXPECT_EQ(flinch->LastStep, 0.0f);

  // Unknown names change nothing.
  anim->Play(H("Nobody"));
  anim->Stop(H("Nobody"), true);
  anim->SetRate(H("Nobody"), 9.0f);
  EXPECT_EQ(anim->GetPlayingSequence(), H("Run"));
  EXPECT_FALSE(anim->HasSequence(H("Nobody")));

  // StopAll keeps what starts by itself.
  anim->Play(H("Base"));
  anim->StopAll(true);
  EXPECT_TRUE(anim->IsPlayingSequence(H("Aura"), true));
  EXPECT_FALSE(anim->IsPlayingSequence(H("Run"), false));
  EXPECT_FALSE(anim->IsPlayingSequence(H("Base"), false));

  // With nothing left the default plays again, without its begin events.
  anim->Stop(H("Aura"), false);
  EXPECT_EQ(anim->GetPlayingSequence(), H("Aura"));
  Take(logic);
  anim->StopAllAndPlay(H("Run"), false);
  EXPECT_EQ(anim->GetPlayingSequence(), H("Run"));
  EXPECT_EQ(Take(logic), std::vector<std::string>{"action:run begin"});
}

TEST_F(AnimComponentTest, ScrubSequencesAdvanceByTheDistanceTravelled) {
  struct Case {
    const char* what;
    KeyList keys;
    NVec2 velocity;
    bool facingLeft;
    float position;
  };
  // Half a second at Scrub 10: the position moves by 0.05 per unit of motion.
  const Case kCases[] = {
      {"x velocity", {{"Scrub", "10"}, {"ScrubX", "1"}}, {4, 0}, false, 0.2f},
      {"facing against the art turns x", {{"Scrub", "10"}, {"ScrubX", "1"}}, {-4, 0}, true, 0.2f},
      {"backwards", {{"Scrub", "-10"}, {"ScrubX", "1"}}, {4, 0}, false, -0.2f},
      {"weighted y", {{"Scrub", "10"}, {"ScrubY", "0.5"}}, {0, 6}, false, 0.15f},
      {"speed", {{"Scrub", "10"}, {"ScrubOmni", "true"}}, {3, -4}, false, 0.25f},
      {"speed falling", {{"Scrub", "10"}, {"ScrubOmni", "true"}}, {3, 4}, false, -0.07f},
      {"standing still", {{"Scrub", "10"}, {"ScrubOmni", "true"}}, {0, 0}, false, 0.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NDefFileNode seq = TwoFrames("Walk", c.keys);
    seq.SetKeyValue(H("Duration"), "100");
    seq.SetKeyValue(H("StartPlaying"), "True");
    NEntity* e = BuildAnimated(Node("Anim", {}, {seq}),
                               {Spatial(0, 0), Node("Facing", {{"Facing", c.facingLeft ? "left" : "right"}})});
    e->GetComponent<NSpatialComponent>()->Game_Curr.Velocity = NVec3(c.velocity.x, c.velocity.y, 0);
    Anim(e)->DoAnimUpdate(0.5f);
    EXPECT_NEAR(Anim(e)->GetSeqByName(H("Walk"))->Position, c.position, 1e-6f);
  }

  // Without a spatial component there is no motion to follow.
  NEntity* still = BuildAnimated(Node("Anim", {}, {TwoFrames("Walk", {{"Scrub", "10"}, {"ScrubX", "1"}})}));
  Anim(still)->DoAnimUpdate(0.5f);
  EXPECT_EQ(Anim(still)->GetSeqByName(H("Walk"))->Position, 0.0f);
}

TEST_F(AnimComponentTest, JumpSequencesShowTheFrameOfTheVerticalSpeed) {
  FakeBody body;
  NPhysicsGlobals::WorldUp = NVec3(0, -1, 0);
  NEntity* e = BuildAnimated(Node("Anim", {}, {Sequence("Air", {{"Jump", "true"}, {"Duration", "5"}},
                                                          {Frame(0, 0), Frame(16, 0), Frame(32, 0)})}),
                             {Spatial(0, 0)});
  NAnimComponent* anim = Anim(e);
  NSpatialComponent* spatial = e->GetComponent<NSpatialComponent>();
  // Without a body the position decides, and it never moves.
  anim->DoAnimUpdate(3.0f);
  EXPECT_EQ(anim->GetSeqByName(H("Air"))->Position, 0.0f);
  EXPECT_EQ(anim->GetCurrSeqFrameNum(), 0);

  body.bodies[e].takeOff = 100;
  struct Case {
    float vy;
    int frame;
  };
  // Up is -y: rising at take-off speed is the first frame, the apex the
  // middle one, falling at take-off speed or faster the last.
  const Case kCases[] = {{-100, 0}, {-300, 0}, {-40, 0}, {-20, 1}, {0, 1}, {30, 1}, {60, 2}, {100, 2}, {300, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.vy);
    spatial->Game_Curr.Velocity = NVec3(25, c.vy, 0);
    spatial->Render_Curr.Velocity = NVec3(0, -c.vy, 0);
    EXPECT_EQ(anim->GetSeqByName(H("Air"))->GetCurrFrameNum(false), c.frame);
  }
  // Drawing reads the drawn velocity.
  spatial->Render_Curr.Velocity = NVec3(0, -100, 0);
  EXPECT_EQ(anim->GetCurrSeqFrameNum(), 0);
}

TEST_F(AnimComponentTest, MatricesPlaceTheFramesQuadAndWindow) {
  NEntity* e = BuildAnimated(
      Node("Anim", {}, {Sequence("Walk", {{"Duration", "1"}, {"StartPlaying", "True"}},
                                 {Frame(16, 0, {{"SpSclX", "15"}, {"SpOffX", "2"}, {"SpOffY", "-8"}}), Frame(48, 0)})}),
      {Spatial(10, 20), Node("Facing", {{"Facing", "right"}}), Node("Camera")});
  NAnimComponent* anim = Anim(e);

  // The quad's corners on the sheet: 16..32 across, the whole height.
  const NMat4 uv = anim->GetTextureMatrix();
  EXPECT_FLOAT_EQ(Apply(uv, 0, 0).x, 0.25f);
  EXPECT_FLOAT_EQ(Apply(uv, 0, 0).y, 0.0f);
  EXPECT_FLOAT_EQ(Apply(uv, 1, 1).x, 0.5f);
  EXPECT_FLOAT_EQ(Apply(uv, 1, 1).y, 1.0f);

  // The unit quad scaled to 15 x 16 and moved by (2.5, -8).
  NVec2 corner = Apply(anim->GetWorldMatrix(), 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(corner.x, 7.5f + 2.5f);
  EXPECT_FLOAT_EQ(corner.y, 8.0f - 8.0f);
  // Facing against the art mirrors the offset.
  e->GetComponent<NFacingComponent>()->Facing = EFacing_Left;
  corner = Apply(anim->GetWorldMatrix(), 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(corner.x, 7.5f - 2.5f);

  // The sprite draws with the frame's quad at the entity's place (the
  // camera of the test has no camera, so no view), and the frame's window.
  NSpriteComponent* sprite = e->GetComponent<NSpriteComponent>();
  present_test::RecordingMapping wvp("wvpMat"), window("uvMat");
  ASSERT_TRUE(sprite->SetParam(&wvp, gEmptyStr, sprite));
  ASSERT_TRUE(sprite->SetParam(&window, gEmptyStr, sprite));
  corner = Apply(wvp.matrixValue, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(corner.x, 10.0f + 7.5f - 2.5f);
  EXPECT_FLOAT_EQ(corner.y, 20.0f + 8.0f - 8.0f);
  EXPECT_FLOAT_EQ(Apply(window.matrixValue, 1, 1).x, 0.5f);

  // The second frame, half a second on.
  anim->DoAnimUpdate(0.75f);
  EXPECT_FLOAT_EQ(Apply(anim->GetTextureMatrix(), 0, 0).x, 0.75f);
}

TEST_F(AnimComponentTest, SavedStateComesBackBySortedIndex) {
  // Three of equal priority: a second sort would shuffle them away from the
  // indices they were saved under.
  const NDefFileNode def = Node("Anim", {}, {TwoFrames("A", {{"Duration", "4"}}), TwoFrames("B", {{"Duration", "4"}}),
                                             TwoFrames("C", {{"Duration", "4"}, {"Priority", "-1"}}),
                                             TwoFrames("D", {{"Duration", "4"}})});
  NAnimComponent* first = Anim(BuildAnimated(def));
  const char* names[4] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    NAnimSequence* seq = first->GetSeqByName(H(names[i]));
    seq->bPlaying = i % 2 == 1;
    seq->Rate = 1.5f + float(i);
    seq->Position = 0.25f * float(i + 1);
    seq->LastStep = 0.125f * float(i + 1);
    seq->CachedFrameNum = i;
  }
  NDefFileNode section;
  NUtilVector<NString> strings;
  first->CollateSerialData(section, strings);
  const NDefFileNode& ez = section.GetChildByName(H("EZNode"));
  ASSERT_FALSE(ez.Null);
  EXPECT_EQ(ez.Keys.size(), 20u);
  // C sorts first.
  EXPECT_STREQ(ez.GetKeyValue(H("Sequences[0].Rate")).text, "3.5");
  EXPECT_STREQ(ez.GetKeyValue(H("Sequences[0].bPlaying")).text, "false");
  EXPECT_STREQ(ez.GetKeyValue(H("Sequences[0].CachedFrameNum")).text, "2");

  NAnimComponent* second = Anim(BuildAnimated(def));
  NSerialDataPackage package;
  NDefFileNode tagged = section;
  tagged.Name = H("Anim");
  package.node.AddChild(tagged);
  second->LoadFromSerialData(package);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    NAnimSequence* seq = second->GetSeqByName(H(names[i]));
    EXPECT_EQ(seq->bPlaying, i % 2 == 1);
    EXPECT_EQ(seq->Rate, 1.5f + float(i));
    EXPECT_EQ(seq->Position, 0.25f * float(i + 1));
    EXPECT_EQ(seq->LastStep, 0.125f * float(i + 1));
    EXPECT_EQ(seq->CachedFrameNum, i);
  }

  // Values that are no numbers leave the fields playable.
  NDefFileNode damaged;
  NDefFileNode& values = damaged.GetChildForOutput(H("EZNode"));
  values.SetKeyValue(H("Sequences[0].Position"), "nan");
  values.SetKeyValue(H("Sequences[0].Rate"), "inf");
  values.SetKeyValue(H("Sequences[0].LastStep"), "-inf");
  second->ApplyDefinitionData(damaged, strings, true);
  NAnimSequence* c = second->sequences[0];
  EXPECT_EQ(c->Position, 0.0f);
  EXPECT_EQ(c->Rate, 1.0f);
  EXPECT_EQ(c->LastStep, 0.0f);
  EXPECT_EQ(second->sequences.count, 4u);
}

TEST_F(AnimComponentTest, TheShippedCreatureBlinksAndHops) {
  NEntity* creature = NEntityFactory::BuildEntity(H("Entities/Creature.ndd"), H("NEntity"));
  ASSERT_NE(creature, nullptr);
  NAnimComponent* anim = Anim(creature);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetPlayingSequence(), H("Idle"));
  int animated = 0;
  for (NAnimSequence* seq : anim->sequences) {
    SCOPED_TRACE(seq->Name.getString());
    EXPECT_GT(seq->Duration, 0.0f);
    if (seq->frames.count >= 2) ++animated;
    for (const NAnimFrame* f : seq->frames) {
      EXPECT_GE(f->uOffset, 0.0f);
      EXPECT_LE(f->uOffset + f->uScale, 1.0f);
      EXPECT_GE(f->vOffset, 0.0f);
      EXPECT_LE(f->vOffset + f->vScale, 1.0f);
      EXPECT_GT(f->uScale, 0.0f);
    }
  }
  EXPECT_GE(animated, 2);
  anim->Play(H("Hop"));
  EXPECT_EQ(anim->GetPlayingSequence(), H("Hop"));
}

TEST_F(AnimComponentTest, NothingOfNoSizeIsDividedBy) {
  // A sheet that did not load has no size: its frames show no window of it
  // rather than infinities.
  trov_test::RecordingMessageBoxSink boxes;
  NEntity* e = Build({Node("Renderable"), Node("Sprite", {{"Name", "absent sheet"}, {"Sheet", "no such sheet.bmp"}}),
                      Node("Anim", {}, {Sequence("Still", {{"StartPlaying", "True"}}, {Frame(16, 0), Frame(32, 0)})})});
  NAnimComponent* anim = Anim(e);
  NAnimSequence* still = anim->GetSeqByName(H("Still"));
  ASSERT_EQ(still->frames.count, 2u);
  for (const NAnimFrame* f : still->frames) {
    EXPECT_EQ(f->uOffset, 0.0f);
    EXPECT_EQ(f->uScale, 0.0f);
    EXPECT_EQ(f->vScale, 0.0f);
    EXPECT_EQ(f->quadWidth, 16.0f);
  }
  // A cycle of no length never wraps nor ends: past its start it shows the
  // last frame and plays on.
  for (int i = 0; i < 3; ++i) anim->DoAnimUpdate(0.5f);
  EXPECT_TRUE(still->bPlaying);
  EXPECT_EQ(still->Position, 1.5f);
  EXPECT_EQ(anim->GetCurrSeqFrameNum(), 1);
}
