#pragma once
// What a benchmark's child run wrote to its report pipe: read to the end,
// then the child is awaited and its scratch folder removed.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace bench_support {

inline std::string CollectChildReport(int readEnd, pid_t child, const char* folder, int& status) {
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(readEnd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(readEnd);
  status = 0;
  waitpid(child, &status, 0);
  std::filesystem::remove_all(folder);
  return text;
}

}  // namespace bench_support
