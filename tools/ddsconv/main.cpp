#include "tools/ddsconv/DDSConv.h"

#include "engine/core/NStandardDescriptors.h"

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  return ddsconv::Run(argc, argv);
}
