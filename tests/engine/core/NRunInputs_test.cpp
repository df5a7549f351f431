#include "engine/core/NRunInputs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/support/PackImage.h"
#include "tests/support/TempUserFolder.h"

namespace run_inputs_test {

// A file made in the temporary folder and held open for reading, as a tool
// holds what it reads.
struct ReadFile {
  explicit ReadFile(const std::string& path) : path(path) {
    EXPECT_TRUE(trov_test::WriteFileText(path, "read"));
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat object {};
    EXPECT_EQ(::fstat(fd, &object), 0);
    device = uint64_t(object.st_dev);
    inode = uint64_t(object.st_ino);
  }
  ~ReadFile() { ::close(fd); }
  std::string Refusal(bool throughStream = false) const {
    return NRunInputs::Refusal(device, inode, throughStream);
  }

  std::string path;
  int fd = -1;
  uint64_t device = 0, inode = 0;
};

// Scopes may end in any order: the inputs of those alive are judged, those
// of one that ended are not, and notes go to the newest alive. Under ASan a
// scope that left a pointer to itself behind fails here.
TEST(NRunInputs, ScopesEndInAnyOrder) {
  trov_test::TempUserFolder temp;
  const ReadFile first(temp.root() + "/first"), second(temp.root() + "/second"),
      third(temp.root() + "/third");
  struct Case {
    const char* what;
    bool outerEndsFirst;
  };
  const Case kCases[] = {{"the outer ends first", true}, {"the inner ends first", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto outer = std::make_unique<NRunInputs>();
    NRunInputs::Note(first.fd, first.path.c_str());
    auto inner = std::make_unique<NRunInputs>();
    NRunInputs::Note(second.fd, second.path.c_str());
    EXPECT_EQ(first.Refusal(), "it is the input \"" + first.path + "\"");
    EXPECT_EQ(second.Refusal(), "it is the input \"" + second.path + "\"");

    std::unique_ptr<NRunInputs>& ending = c.outerEndsFirst ? outer : inner;
    std::unique_ptr<NRunInputs>& staying = c.outerEndsFirst ? inner : outer;
    const ReadFile& kept = c.outerEndsFirst ? second : first;
    const ReadFile& gone = c.outerEndsFirst ? first : second;
    ending.reset();
    EXPECT_EQ(gone.Refusal(), "");
    EXPECT_EQ(kept.Refusal(), "it is the input \"" + kept.path + "\"");
    // Noted in the scope still alive, and judged there.
    NRunInputs::Note(third.fd, third.path.c_str());
    EXPECT_EQ(third.Refusal(), "it is the input \"" + third.path + "\"");
    EXPECT_EQ(NRunInputs::RefusalAt(third.path.c_str()), "it is the input \"" + third.path + "\"");

    staying.reset();
    for (const ReadFile* file : {&first, &second, &third}) EXPECT_EQ(file->Refusal(), "") << file->path;
    // With none alive nothing is noted.
    NRunInputs::Note(first.fd, first.path.c_str());
    const NRunInputs later;
    EXPECT_EQ(first.Refusal(), "");
  }
}

// A file read to be replaced by name (a pack being edited) is refused only
// where the output would be written through a standard stream holding it; a
// file also read as a source is refused either way, named as the source.
TEST(NRunInputs, AFileReadToBeReplacedIsRefusedOnlyThroughAStream) {
  trov_test::TempUserFolder temp;
  const ReadFile pack(temp.root() + "/pack");
  struct Case {
    const char* what;
    bool replaced, source;
    bool refusedByName;
  };
  const Case kCases[] = {
      {"replaced", true, false, false},
      {"a source", false, true, true},
      {"replaced, then read as a source", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const NRunInputs inputs;
    if (c.replaced) NRunInputs::NoteReplaced(pack.fd, "as replaced");
    if (c.source) NRunInputs::Note(pack.fd, "as a source");
    const std::string named = c.source ? "as a source" : "as replaced";
    EXPECT_EQ(pack.Refusal(), c.refusedByName ? "it is the input \"" + named + "\"" : "");
    EXPECT_EQ(pack.Refusal(true), "it is the input \"" + named + "\"");
  }
}

}  // namespace run_inputs_test
