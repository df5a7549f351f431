#include "tools/sfxgen/SfxGen.h"

#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  return sfxgen::Run(argc, argv);
}
