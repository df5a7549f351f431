#include "tests/support/OutputHazards.h"

#include <dirent.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"

namespace trov_test {

namespace {

bool ModeIs(const std::string& path, mode_t type) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

const passwd* Nobody() { return ::getpwnam("nobody"); }

}  // namespace

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

bool MakeNullDevice(const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

bool IsCharDevice(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool IsFifo(const std::string& path) { return ModeIs(path, S_IFIFO); }

bool IsLink(const std::string& path) { return ModeIs(path, S_IFLNK); }

int RunInChild(const std::function<void()>& prepare, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::alarm(60);
    if (prepare) prepare();
    ::_exit(body ? body() : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReportFromChild(const std::function<std::string()>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe to the child";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return "no child";
  }
  if (child == 0) {
    ::close(ends[0]);
    ::alarm(60);
    const std::string report = body ? body() : std::string();
    for (size_t done = 0; done < report.size();) {
      const ssize_t n = ::write(ends[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string report;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.append(chunk, size_t(n));
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    return report + (WTERMSIG(status) == SIGALRM ? "hung: stopped by the alarm"
                                                  : "died of signal " + std::to_string(WTERMSIG(status)));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return report + "exited with " + std::to_string(status);
  return report;
}

std::string FolderOfNobody(const std::string& parent, const std::string& name) {
  ::chmod(parent.c_str(), 0711);
  const std::string folder = parent + "/" + name;
  ::mkdir(folder.c_str(), 0755);
  GiveToNobody(folder);
  return folder;
}

void GiveToNobody(const std::string& path) {
  const passwd* nobody = Nobody();
  if (::geteuid() == 0 && nobody) (void)::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid);
}

std::vector<PlaceNobodyMayNotReplace> PlacesNobodyMayNotReplace(const std::string& parent) {
  const std::string own = FolderOfNobody(parent, "own");
  const std::string roots = parent + "/roots";
  ::mkdir(roots.c_str(), 0755);
  return {{own, 0444, "Permission denied"},
          {roots, 0644, "the folder \"" + roots + "/\" is not writable: Permission denied"}};
}

void BecomeNobody() {
  if (::geteuid() != 0) return;
  const passwd* nobody = Nobody();
  if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
    ::_exit(126);
}

void LimitFileSize(unsigned long bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool RefuseHardLinks(int error) {
#if defined(__x86_64__)
  // A filter on the system calls themselves: the writer meets the refusal
  // exactly as the file system would give it.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)),
  };
  sock_fprog filter = {static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
  (void)error;
  return false;
#endif
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> WriteLeftovers(const std::string& folder) {
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing))
    if (IsReplacingWriteTemporary(entry->d_name)) names.push_back(entry->d_name);
  ::closedir(listing);
  return names;
}

}  // namespace trov_test
