#include "tools/ddsconv/DDSConv.h"

int main(int argc, char** argv) { return ddsconv::Run(argc, argv); }
