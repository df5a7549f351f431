#include "tools/nm2c/Nm2c.h"

int main(int argc, char** argv) { return nm2c::Run(argc, argv); }
