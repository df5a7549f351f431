#include "tools/nddcook/nddcook.h"

int main(int argc, char** argv) { return nddcook::Run(argc, argv); }
