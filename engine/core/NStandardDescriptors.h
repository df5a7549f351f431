#pragma once
// Descriptors 0 to 2 as every program starts with them.

// Opens each of standard input, output and error that is closed on
// /dev/null for reading only (else on the root folder, a descriptor nothing
// can be written into), so that no file the program opens later takes their
// numbers and is taken for them, and so that what is written into a closed
// standard output or error fails instead of vanishing: /dev/stdout then
// names a stream open only for reading, never the program's own folder or
// output. Called first in every main.
void OpenStandardDescriptors();
