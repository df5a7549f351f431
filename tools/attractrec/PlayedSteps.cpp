/*
 * Judges the check play by comparing two step counts: an empty result lets the caller write the
 * loop, any other text is reported as its failure.
 */
#include "tools/attractrec/PlayedSteps.h"

namespace attractrec {

std::string PlayedStepsFault(int played, int recorded) {
  const std::string of = std::to_string(recorded) + " recorded steps";
  // Tested first: a negative count is also below recorded and would be printed as a number of
  // steps.
  if (played < 0)
    return "the demo ended before its recording ran out, with none of the " + of + " counted as played";
  if (played < recorded)
    return "the demo plays " + std::to_string(played) + " of the " + of +
           ": it ends early, where the player died or touched a deadly surface";
  if (played > recorded)
    return "the demo plays " + std::to_string(played) + " steps, more than the " + of +
           ": it is not the recording this run made";
  return "";
}

}  // namespace attractrec
