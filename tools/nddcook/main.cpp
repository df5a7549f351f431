#include "tools/nddcook/nddcook.h"

#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  return nddcook::Run(argc, argv);
}
