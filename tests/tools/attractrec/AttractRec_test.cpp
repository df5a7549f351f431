// Runs the built attract-loop recorder on scripts it must refuse: each is
// refused before the game starts, saying where and why.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempUserFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

namespace {

TEST(AttractRec, RefusesWhatItCannotRecordSayingWhy) {
  trov_test::TempUserFolder folder;
  const std::string at = folder.root() + "/";
  const auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(at + name, std::ios::binary) << text;
  };
  put("Empty.txt", "# only a comment\n\n   \n");
  put("Word.txt", "1.5 Jump\nsoon\x1b[2J Left\n");
  put("Zero.txt", "# first\n0 Jump\n");
  put("Long.txt", "601 -\n");
  put("Fine.txt", "1 Right\n");
  put("Esc\x1b.txt", "");
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::string out = at + "out";
  const Case kCases[] = {
      {{at + "Empty.txt", out}, "attractrec: the script \"" + at + "Empty.txt\" holds no stretch"},
      {{at + "Word.txt", out},
       "attractrec: " + at + "Word.txt:2: a stretch starts with its seconds, not \"soon\\x1B[2J\""},
      {{at + "Zero.txt", out},
       "attractrec: " + at + "Zero.txt:2: a stretch lasts more than 0 and at most 600 seconds"},
      {{at + "Long.txt", out}, "attractrec: " + at + "Long.txt:1: a stretch lasts more than 0"},
      {{at + "Missing.txt", out},
       "attractrec: cannot read \"" + at + "Missing.txt\": No such file or directory"},
      {{folder.root(), out}, "attractrec: cannot read \"" + folder.root() + "\": Is a directory"},
      {{at + "Esc\x1b.txt", out}, "the script \"" + at + "Esc\\x1B.txt\" holds no stretch"},
      {{at + "Fine.txt", out, "../up"}, "attractrec: the name \"../up\" is not letters, digits"},
      {{at + "Fine.txt", out, "a b\x1b"}, "attractrec: the name \"a b\\x1B\" is not letters, digits"},
      {{at + "Fine.txt"}, "usage: attractrec"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.said);
    const trov_test::ToolRun run = trov_test::RunTool(trov_test::BuildPath(ATTRACTREC_TOOL), c.args);
    trov_test::ExpectRefusal(run, 2, {c.said});
  }
}

}  // namespace
