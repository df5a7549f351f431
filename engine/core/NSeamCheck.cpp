/*
 * Turns a list of reported slots and a list of excuses into fault lines and counts them.
 * NSeamReport only stores what it is given; the comparing is done afresh in EmptySlots and
 * StaleExcuses, so slots and excuses may be added in either order, but before Enforce reads them.
 * Enforce writes the empty slots first, then the stale excuses.
 */
#include "engine/core/NSeamCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/NLogger.h"

namespace {

// Compares the characters, not the pointers: equal literals from different source files may have
// different addresses.
bool SameName(const char* table, const char* slot, const char* otherTable, const char* otherSlot) {
  return std::strcmp(table, otherTable) == 0 && std::strcmp(slot, otherSlot) == 0;
}

std::string Qualified(const char* table, const char* slot) { return std::string(table) + "::" + slot; }

// One fault line to the log and to standard error; with stop, the process
// ends here. _Exit skips the exit handlers: the engine's singletons are
// half-started and the leak checker would bury the line under its report.
void WriteFault(const std::string& line, bool stop) {
  NLog("%s", line.c_str());
  std::fprintf(stderr, "%s\n", line.c_str());
  if (!stop) return;
  // _Exit need not flush stdio buffers, so output still held there could be lost without these two
  // calls.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(NSeamCheck::kExitStatus);
}

}  // namespace

void NSeamReport::Add(const char* table, const char* slot, bool filled) {
  slots.push_back({table, slot, filled});
}

void NSeamReport::Excuse(const char* table, const char* slot) { excuses.push_back({table, slot}); }

bool NSeamReport::Excused(const Slot& slot) const {
  for (const Name& excuse : excuses)
    if (SameName(slot.table, slot.slot, excuse.table, excuse.slot)) return true;
  return false;
}

std::vector<std::string> NSeamReport::EmptySlots() const {
  std::vector<std::string> empty;
  for (const Slot& slot : slots)
    if (!slot.filled && !Excused(slot)) empty.push_back(Qualified(slot.table, slot.slot));
  return empty;
}

// An excuse for a filled slot is not stale, since Reported ignores filled: only a name that was
// not added counts.
std::vector<std::string> NSeamReport::StaleExcuses() const {
  std::vector<std::string> stale;
  for (const Name& excuse : excuses)
    if (!Reported(excuse.table, excuse.slot)) stale.push_back(Qualified(excuse.table, excuse.slot));
  return stale;
}

bool NSeamReport::Reported(const char* table, const char* slot) const {
  for (const Slot& reported : slots)
    if (SameName(reported.table, reported.slot, table, slot)) return true;
  return false;
}

int NSeamCheck::Enforce(const NSeamReport& report, bool stop) {
  int faults = 0;
  for (const std::string& name : report.EmptySlots()) {
    WriteFault("Seam check: empty slot " + name, stop);
    ++faults;
  }
  for (const std::string& name : report.StaleExcuses()) {
    WriteFault("Seam check: excused slot " + name + " is not reported", stop);
    ++faults;
  }
  return faults;
}
