#include "tools/mapc/MapCompiler.h"

#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  return mapc::Run(argc, argv);
}
