// Entry point of the save-slot summary: the save file of a slot is read
// without loading it, its player's and world's values become the slot's
// summary and the summary is drawn on a font that only records. Whatever
// the bytes, the summary's numbers stay in the ranges the drawing relies on,
// the string file it names is one the game lists, and drawing it queues a
// bounded number of strings.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/NStreamMgr.h"
#include "engine/entity/NSerialResource.h"
#include "engine/present2d/NFont.h"
#include "engine/renderer/NRenderer.h"
#include "engine/ui/NLocMgr.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzFiles.h"
#include "game/frame/VorlikGame.h"
#include "game/menus/ThreeSlot.h"
#include "tests/support/GLRecorder.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz slot_summary: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

#define SLOT_CHECK(condition)             \
  do {                                    \
    if (!(condition)) Broken(#condition); \
  } while (0)

// The scratch folder on the memory file system, with a slash.
const std::string& SaveFolder() {
  static const std::string folder = FuzzScratchFolder() + "/";
  return folder;
}

// Every slot's saved game is the one file of the scratch folder.
class ScratchSaves : public NSerialResource {
 public:
  NString GetPathForSave(const NPlayerProfile&, const NSavedGame&, bool backup) override {
    return backup ? NString() : NString(SaveFolder().c_str());
  }
  NString GetPathForProfile(const NPlayerProfile&) override { return NString(SaveFolder().c_str()); }
};

// A game object in the core slot whose in-game font records what it is
// asked to draw; the renderer under it draws nothing. Made once.
struct Scene {
  Scene() {
    gl.keepCalls = false;
    NRenderer* renderer = NRenderer::GetInstance();
    NGLApi* previousGL = renderer->GetGLApi();
    renderer->SetGLApi(&gl);
    game = new VorlikGame;
    game->GameFontObject = std::make_unique<NFont>();
    renderer->SetGLApi(previousGL);
    NFont& font = *game->GameFontObject;
    const int32_t lineHeight = 8;
    std::memcpy(font.metrics, &lineHeight, 4);
    for (int c = 32; c < 127; ++c) font.glyphMap.insert(NFontMapping{0, 0, 0.1f, 0.1f, 6, 0, 2}, uint16_t(c));
    // The string files a saved campaign may name.
    for (const char* file : {"VorlikGame.txt", "General.txt", "VS_Strings.txt", "ZT_Strings.txt"})
      NLocMgr::GetInstance()->AddStringFile(file);
  }

  trov_test::GLRecorder gl;
  VorlikGame* game = nullptr;
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

bool IsListed(NHashedString file) {
  for (const NLocMgr::TOCEntry& entry : NLocMgr::GetInstance()->TableOfContents)
    if (entry.base == file) return true;
  return false;
}

void CheckSlot(const SnoopedData& slot) {
  SLOT_CHECK(slot.Health >= 0 && slot.Health <= ThreeSlot::kMaxHealthPoints);
  SLOT_CHECK(slot.MaxHealth >= 0 && slot.MaxHealth <= ThreeSlot::kMaxHealthPoints);
  SLOT_CHECK(std::isfinite(slot.PlayTime) && slot.PlayTime >= 0.0f && slot.PlayTime <= 1.0e9f);
  SLOT_CHECK(slot.StringsFile == NHashedString() || IsListed(slot.StringsFile));
}

}  // namespace

int FuzzSlotSummary(const uint8_t* data, size_t size, int variant) {
  Scene& scene = TheScene();
  const std::string path = SaveFolder() + "packages.nsd";
  if (!FuzzWriteFile(path, data, size)) return 0;

  // Only for this run: the other targets see the process as they left it.
  ScratchSaves saves;
  NSerialResource* previous = NSerialResource::Instance;
  NSerialResource::Instance = &saves;
  NCore* previousCore = NCore::Instance;
  NCore::Instance = scene.game;
  NFont& font = *scene.game->GameFontObject;
  ThreeSlot screen;
  const NPlayerProfile profile = ThreeSlot::SlotProfile(0);
  // Each summary reads and parses the whole save twice (player and world), so
  // one call fills one slot: the variant picks the set, and with it whether
  // the slot shows a game that ended.
  const char* sets[] = {"checkpoint_death", "checkpoint_gameover"};
  const int filled = variant == 1 ? 1 : 0;
  ThreeSlot::FillOutSlotFromSave(screen.Slots[filled], profile, NHashedString(sets[filled]), filled == 1);
  screen.Slots[filled].GameOver = filled == 1;
  CheckSlot(screen.Slots[filled]);
  // Drawn as the screen draws it, the second slot flashing for deletion.
  screen.HeartFull = NString::ResolveMarkup(NString("<img>hud:heart_full<img>"));
  screen.HeartHalf = NString::ResolveMarkup(NString("<img>hud:heart_half<img>"));
  screen.HeartEmpty = NString::ResolveMarkup(NString("<img>hud:heart_empty<img>"));
  screen.Selection = 1;
  screen.Confirming = true;
  font.queue.clear();
  font.charactersUsed = 0;
  for (int i = 0; i < ThreeSlot::kSlots; ++i) screen.DrawHUDAt(i, NVec2(56.0f, 32.0f + 56.0f * float(i)));
  // At most 32 hearts and six lines a slot.
  SLOT_CHECK(font.queue.size() <= ThreeSlot::kSlots * (ThreeSlot::kMaxHealthPoints / 2 + 6));
  for (const NFont::QueuedString& q : font.queue) SLOT_CHECK(q.length > 0 && q.length < NFont::kBufferSize);
  font.queue.clear();
  font.charactersUsed = 0;

  NSerialResource::Instance = previous;
  NCore::Instance = previousCore;
  ::unlink(path.c_str());
  // Accepted when the player's package was read.
  return screen.Slots[filled].HasData ? 1 : 0;
}
