#pragma once
// The check play of a recorded attract loop, judged: a loop is good only
// when its demo plays the very steps its recording holds, no fewer (the
// player died, or touched a deadly surface, and the demo ended there) and no
// more (the demo played some other recording).

#include <string>

namespace attractrec {

// Empty when played equals recorded; otherwise the reason, naming both
// numbers. played < 0: the demo ended before its recording ran out.
std::string PlayedStepsFault(int played, int recorded);

}  // namespace attractrec
