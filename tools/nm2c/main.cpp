#include "tools/nm2c/Nm2c.h"

#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  return nm2c::Run(argc, argv);
}
