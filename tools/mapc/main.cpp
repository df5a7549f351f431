#include "tools/mapc/MapCompiler.h"

int main(int argc, char** argv) { return mapc::Run(argc, argv); }
