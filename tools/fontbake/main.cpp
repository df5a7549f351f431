#include "tools/fontbake/FontBake.h"

#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  return fontbake::Run(argc, argv);
}
