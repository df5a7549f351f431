#pragma once
// Descriptors 0 to 2 as every program starts with them.

// Opens each of standard input, output and error that is closed on
// /dev/null as a bare handle (O_PATH; else on the root folder), which
// nothing can be read from or written into, so that no file the program
// opens later takes their numbers and is taken for them, and so that what
// is written into a closed standard output or error fails instead of
// vanishing: /dev/stdout then names a stream that is closed, never the
// program's own folder or output. Called first in every main.
void OpenStandardDescriptors();

// Whether standard descriptor fd is closed, or holds the bare handle
// OpenStandardDescriptors put in a closed one's place (no shell opens one).
bool StandardDescriptorClosed(int fd);
