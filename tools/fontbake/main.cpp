#include "tools/fontbake/FontBake.h"

int main(int argc, char** argv) { return fontbake::Run(argc, argv); }
