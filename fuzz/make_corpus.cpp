// Writes the seed corpus of every fuzz target: valid files made by the
// engine's own writers (named "valid-…", which the replay test expects the
// readers to accept) and a few hand-made edge cases.
//
//   fuzz_make_corpus <corpus folder>

#include <sys/stat.h>

#include <cstdio>

#include "fuzz/CorpusWriter.h"

using namespace corpus;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_corpus <corpus folder>\n");
    return 2;
  }
  gRoot = argv[1];
  ::mkdir(gRoot.c_str(), 0777);
  Packs();
  Definitions();
  Texts();
  Images();
  PNGs();
  Meshes();
  Saves();
  SlotSummaries();
  Waves();
  PlayStrings();
  DamageRules();
  DialogMarkup();
  Tunes();
  Recordings();
  Maps();
  SideFiles();
  CampaignMaps();
  MapSources();
  TuneSources();
  SoundSources();
  FontSources();
  MeshSources();
  CookSources();
  ControlBindings();
  return gOk ? 0 : 1;
}
