#include "tools/sfxgen/SfxGen.h"

int main(int argc, char** argv) { return sfxgen::Run(argc, argv); }
