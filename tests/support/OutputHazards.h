#pragma once
// What can stand in a writer's or a reader's way, made for tests: a fifo, a
// device node, another user's rights, a file-size limit; and the temporary
// files a writer may have left behind.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NOutputFile.h"

namespace trov_test {

bool MakeFifo(const std::string& path);
// A character device like /dev/null at path; false without the right to
// make one (only root has it), so the caller can skip that case.
bool MakeNullDevice(const std::string& path);
bool IsCharDevice(const std::string& path);
bool IsFifo(const std::string& path);
bool IsLink(const std::string& path);

// Runs body in a forked child (which dies with the test) after prepare, and
// gives its exit status; -1
// when it did not exit by itself. A child that blocks is stopped by an
// alarm after a minute (kept across exec), so a writer that would hang on
// a fifo fails its test instead of holding the suite.
int RunInChild(const std::function<void()>& prepare, const std::function<int()>& body);
// The same for a body that says what went wrong: its text ("" when all was
// well), or why it gave none ("hung: stopped by the alarm", "died of signal
// N").
std::string ReportFromChild(const std::function<std::string()>& body);

// A folder under parent (made passable for others) owned by the user
// "nobody", for a child that drops to that user.
std::string FolderOfNobody(const std::string& parent, const std::string& name);
// In a child: become "nobody" when running as root (tests here run as root;
// a plain user stays who it is). Exits the child with 126 when it cannot.
void BecomeNobody();
// The same, working in folder first: names relative to it then reach what
// lies under it whatever the folders above it allow (TMPDIR may be private).
void BecomeNobodyIn(const std::string& folder);
// Gives path to "nobody" (when running as root).
void GiveToNobody(const std::string& path);
// Where a writer dropped to "nobody" may not replace a file, and the reason
// it must give: a read-only file in a folder of nobody's, and a writable
// file in a folder of root's (passable, not writable). The folders are made
// under parent, which the writer works in (BecomeNobodyIn): `name` is the
// folder's name there, as the writer names it and the reason shows it. The
// file, given to nobody with `mode`, is the caller's.
struct PlaceNobodyMayNotReplace {
  std::string folder;
  std::string name;
  unsigned mode;
  std::string reason;
};
std::vector<PlaceNobodyMayNotReplace> PlacesNobodyMayNotReplace(const std::string& parent);
// In a child: writes past `bytes` fail with EFBIG instead of raising SIGXFSZ.
void LimitFileSize(unsigned long bytes);
// In a child: every hard link asked for (link, linkat) fails with `error`,
// as EPERM on a file system that has none (vfat, exfat). False where this
// cannot be arranged, so the caller can skip.
bool RefuseHardLinks(int error);

// In a child: every file asked for without a name (O_TMPFILE) is refused
// with EOPNOTSUPP, as on a file system that keeps none (vfat, most network
// file systems). False where this cannot be arranged, so the caller can skip.
bool RefuseUnnamedFiles();

// In a child: every writer made from here without a hook of its own raises
// signal as it reaches step (for SafeWriteStep_Write, as it writes byte
// `byte`), as if the signal came from outside at that very moment; for a
// tool run whole, whose writers a test cannot reach.
void RaiseAtWriteStep(int signal, ESafeWriteStep step, size_t byte = 3);

// In a child: a mount namespace of its own, so that nothing mounted or
// unmounted after reaches the machine's. False where the machine allows none.
bool EnterOwnMounts();

// A socket bound at path, as a program listening there would leave it; -1
// when none can be made.
int BindSocketAt(const std::string& path);

// In a child: a /dev of its own (a private mount namespace with a tmpfs on
// /dev) holding the links every system has, /dev/stdin, /dev/stdout,
// /dev/stderr and /dev/fd, and a null device where one can be made; a
// writer that wrongly replaced one cannot reach the machine's. False, with
// nothing changed, where the machine allows no such namespace.
bool EnterOwnDev();

// In a child: folder (which must exist) becomes an empty read-only file
// system in a private mount namespace. False where the machine allows none.
bool MountReadOnly(const std::string& folder);

// Checks that save (one of the program's own writers) writes only a plain
// file at path: for each of a fifo a reader holds open and never reads, a
// fifo without a reader, a link to /dev/null and a socket made there in
// turn, save is called in a child (an alarm stops one that waits) and must
// fail at once with the line "<what> <path>: refused (it is <kind>, not a
// plain file)" logged, nothing reaching the reader, and the thing left as it
// was. What went wrong, case by case; "" when all was well.
std::string SaveLeavesWhatIsNoPlainFile(const std::string& path, const char* what,
                                        const std::function<bool(const std::string& path)>& save);

// The ways one file in folder can be named as two outputs of one run, for
// a tool's refusal of them: spelt two ways, through a link to the folder
// ("Here"), through a link to the file, and by a second (hard) name of it;
// with the file standing there first, or not yet. file, link and hard are
// names in folder; the link is made by the constructor.
class OneFileNamedTwice {
 public:
  OneFileNamedTwice(const std::string& folder, const std::string& file, const std::string& link,
                    const std::string& hard);
  struct Case {
    const char* what;
    std::string first, second;  // the two outputs, in the tool's order
    bool standing;              // the file stands there, with hard a second name of it
  };
  const std::vector<Case>& Cases() const { return cases_; }
  // Before a case: the file and its second name hold previous when the case
  // has it standing, else neither is there. False when that cannot be made.
  bool SetUp(const Case& c, const std::string& previous) const;

  std::string file, link, hard;  // the paths

 private:
  std::vector<Case> cases_;
};

// The ways a standard stream fails a tool or a script: full, closed, open
// only for reading, its reader gone. For each, what is said when standard
// output is written by itself (a result, "-" as an output, a usage asked
// for) and when it is named (/dev/stdout).
struct StreamFailure {
  const char* what;
  std::function<void(int stream)> prepare;  // in a child: the stream made to fail so
  const char* itself;                       // the reason for the stream written by itself
  const char* named;                        // the reason for it named
};
const std::vector<StreamFailure>& StreamFailures();

// The ways a shell leaves standard error holding a file: appending (2>>),
// at its start (2>), open to read and write (2<>), and appending through a
// second hard name of the file or a link to it. The first is the plain way,
// the one a run that writes is tried in alone.
struct HeldStandardError {
  const char* what;
  bool hard, link;  // opened through a second hard name or a link
  int mode;         // open(2) flags
  bool Plain() const;
};
const std::vector<HeldStandardError>& HeldStandardErrors();

struct ToolRun;
// A program run with the words, streams called in its process to make a
// standard stream fail.
using StreamRun = std::function<ToolRun(const std::vector<std::string>& words, const std::function<void()>& streams)>;
// For each way standard output fails: help asked for is said as the tools
// say it ("<tool>: cannot write the usage to standard output: <reason>"),
// with status 1 and no death by a signal; for each way standard error fails,
// a refused word still ends with the usage error's status, 2. The same
// statuses where standard error is the failing standard output itself
// (2>&1).
void ExpectUsageSaidWhereStandardStreamsFail(const std::string& tool, const StreamRun& run);
// For each way standard output fails: the program at path (the game's or
// the engine's base program), run headless with a per-user folder of its own
// for a few frames, is never ended by a signal and exits 0, its log's echo
// stopped and said once on standard error with the reason.
void ExpectProgramGoesOnWhereStandardOutputFails(const std::string& program);

// Every name in folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);
// The names in folder shaped as a replacing write's temporary files.
std::vector<std::string> WriteLeftovers(const std::string& folder);

}  // namespace trov_test
