// The developer keys that record and play back input in the running base
// program. While the recorder records or plays back, the game runs in the
// recorder's fixed steps; the test creature, which the program places in the
// middle of the screen's lower half in every step, must still be drawn there
// in every frame, and game time, which its colours follow, must pass as fast
// as the frames' own time, not faster.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/entity/NEntity.h"
#include "engine/input/NInputRecorder.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NSpriteComponent.h"
#include "tests/tools/demo/DemoMenuFixture.h"

namespace {

using demo_test::Frame;
using demo_test::H;
using demo_test::ReadFrame;
using demo_test::SaveScreenshot;

// The fixture's fixed engine step: every frame is this much engine time.
constexpr float kFrameSeconds = 1.0f / 60;

// The creature's sub-palettes are strong colours; the backdrop, the overlays
// and the shadows are greys.
bool Coloured(const uint8_t* p) {
  const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
  return hi - lo > 60;
}

// The first row, from the top, with a coloured pixel in the screen's middle
// columns, above the HUD lines at the foot (they start below 0.7 of the
// height): the creature's top. -1 when none.
int CreatureTop(const Frame& f) {
  const int bottom = int(float(f.height) * 0.7f);
  for (int y = 0; y < bottom; ++y)
    for (int x = f.width / 2 - 8; x < f.width / 2 + 8; ++x)
      if (Coloured(f.At(x, y))) return y;
  return -1;
}

// What the frames of one stretch showed.
struct Watched {
  int framesOffPlace = 0;
  NVec3 firstOffPlace;
  // The creature's top in the sampled pictures.
  std::vector<int> tops;
  // Frames in which game time passed between two changes of the
  // creature's sub-palette.
  std::vector<int> colourRuns;
  float gameTime = 0;
};

class DemoPlayback : public demo_test::DemoMenus {
 protected:
  std::string ExtraConfig() override { return "DevMode: true\r\n"; }

  // Ctrl + the key, held for a few frames as a hand would.
  void CtrlPress(KeySym key) {
    keyboard->Send(XK_Control_L, true);
    keyboard->Send(key, true);
    Frames(3);
    keyboard->Send(key, false);
    keyboard->Send(XK_Control_L, false);
    Frames(1);
  }

  Watched Watch(int frames) {
    Watched seen;
    NEntity* creature = game->GetPersistentEntity(H("Creature"));
    NSpatialComponent* spatial = creature ? creature->GetComponent<NSpatialComponent>() : nullptr;
    NSpriteComponent* sprite = creature ? creature->GetComponent<NSpriteComponent>() : nullptr;
    if (!spatial || !sprite) {
      ADD_FAILURE() << "the program made no creature";
      return seen;
    }
    const float start = game->gameTime;
    float last = start;
    NHashedString colour = sprite->subpaletteName;
    int run = -1;  // the stretch's first run is partial
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      // Where drawing put it this frame, against where the step placed it.
      const NVec3 drawn = spatial->Render_Curr.Position;
      if (drawn.x != float(game->screenWidth) / 2 || drawn.y != float(game->screenHeight) * 0.75f) {
        if (seen.framesOffPlace++ == 0) seen.firstOffPlace = drawn;
      }
      if (i % 10 == 0) seen.tops.push_back(CreatureTop(ReadFrame(game)));
      // Frames of the playback's lead-in hold game time still.
      const bool timePassed = game->gameTime != last;
      last = game->gameTime;
      if (run >= 0 && timePassed) ++run;
      if (sprite->subpaletteName != colour) {
        if (run >= 0) seen.colourRuns.push_back(run);
        colour = sprite->subpaletteName;
        run = 0;
      }
    }
    seen.gameTime = game->gameTime - start;
    return seen;
  }

  void ExpectInPlace(const Watched& seen, int referenceTop) {
    EXPECT_EQ(seen.framesOffPlace, 0) << "first drawn at (" << seen.firstOffPlace.x << ", "
                                      << seen.firstOffPlace.y << ")";
    // The hop's frames squash the creature by 16 pixels at this size; drawn
    // where it was built (160, 120), it would stand 60 pixels higher.
    for (int top : seen.tops) EXPECT_NEAR(top, referenceTop, 20);
    // A new colour every second of game time, that is every 60 frames; the
    // float sum of the steps may round a second a frame short or long.
    for (int run : seen.colourRuns) EXPECT_NEAR(run, 60, 1);
  }
};

}  // namespace

TEST_F(DemoPlayback, TheCreatureStaysInPlaceAndInTimeWhileRecordingAndPlayingBack) {
  InItsOwnProcess([&] {
    NInputRecorder* recorder = NInputRecorder::GetInstance();
    // Variable steps, before any recording: the reference picture.
    const Watched before = Watch(30);
    ASSERT_FALSE(before.tops.empty());
    const int top = before.tops.back();
    ASSERT_GT(top, 0) << "no creature in the picture";
    EXPECT_EQ(before.framesOffPlace, 0);

    struct Phase {
      const char* name;
      KeySym key;  // pressed with Ctrl to begin it
      int32_t state;
      int frames;
    };
    const Phase kPhases[] = {
        {"recording", XK_r, RecorderState_Recording, 150},
        // From a recording the playback starts at once.
        {"playback of the recording", XK_p, RecorderState_Playing, 150},
        {"idle again", XK_p, RecorderState_Idle, 30},
        // From idle it holds the game still for its lead-in, one step of no
        // length a frame, then goes on at the recorder's step.
        {"playback from idle", XK_p, RecorderState_Playing, 250},
    };
    for (const Phase& phase : kPhases) {
      SCOPED_TRACE(phase.name);
      CtrlPress(phase.key);
      ASSERT_EQ(recorder->state, phase.state);
      // What is left of the lead-in after the key's own frames.
      const int still = recorder->leadIn;
      const Watched seen = Watch(phase.frames);
      SaveScreenshot(ReadFrame(game), (std::string("demo-") + phase.name).c_str());
      ExpectInPlace(seen, top);
      EXPECT_NEAR(seen.gameTime, float(phase.frames - still) * kFrameSeconds, kFrameSeconds / 2);
    }
    CtrlPress(XK_p);
    EXPECT_EQ(recorder->state, RecorderState_Idle);
  });
}
