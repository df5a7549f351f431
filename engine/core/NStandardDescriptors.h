#pragma once
// Descriptors 0 to 2 as every program starts with them.

// Opens each of standard input, output and error that is closed on /dev/null
// (else on the root folder, a descriptor nothing can be written into), so
// that no file the program opens later takes their numbers and is taken for
// them: /dev/stdout must never name the program's own folder or output.
// Called first in every main.
void OpenStandardDescriptors();
