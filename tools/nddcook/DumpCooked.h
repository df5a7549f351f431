#pragma once
// A cooked definition written back as XML text.

namespace nddcook {

// nddcook dump: the file at `in` as XML, into `out` or, when null, onto
// standard output; the exit status.
int Dump(const char* in, const char* out);

}  // namespace nddcook
