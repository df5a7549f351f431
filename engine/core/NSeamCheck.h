#pragma once
// The seams through which a folder reaches one built after it (the
// N*Services tables of function slots, the *Interface registrations, the
// hook tables) are filled when the later folder starts. An empty slot does
// nothing, silently, so a folder that never filled its slot goes unnoticed;
// this check makes it loud.
//
// Every slot table names its slots once, in the list that also defines them
// (TROV_SEAM_SLOT_DEFINE below): a slot declared in the table and left out of
// the list has no definition, and nothing that uses it links. The table's
// ListSlots adds the same names to a report. After start-up a program
// gathers into one report every slot it relies on, excuses the few it leaves
// empty on purpose, and enforces it:
//
// - Each empty slot not excused is a fault, written as
//   "Seam check: empty slot <table>::<slot>".
// - An excuse that names no reported slot is a fault too, written as
//   "Seam check: excused slot <table>::<slot> is not reported", so an excuse
//   cannot outlive its slot or hide a misspelt one.
// - Every fault goes to the log and to standard error. With stopping on
//   (kStopOnFault: every build without NDEBUG, which is the dev build) the
//   first fault ends the process at once with status kExitStatus, before
//   anything else runs; otherwise (the release build) every fault is written
//   and the program goes on.

#include <string>
#include <vector>

class NSeamReport {
 public:
  // Records one slot; table and slot are literals that outlive the report.
  void Add(const char* table, const char* slot, bool filled);
  // Marks the slot as left empty on purpose.
  void Excuse(const char* table, const char* slot);

  // "<table>::<slot>" of every empty slot not excused, in the order added.
  std::vector<std::string> EmptySlots() const;
  // "<table>::<slot>" of every excuse no reported slot matches.
  std::vector<std::string> StaleExcuses() const;
  // Whether a slot of that name was reported (filled or not).
  bool Reported(const char* table, const char* slot) const;
  size_t Size() const { return slots.size(); }

 private:
  struct Slot {
    const char* table;
    const char* slot;
    bool filled;
  };
  struct Name {
    const char* table;
    const char* slot;
  };
  std::vector<Slot> slots;
  std::vector<Name> excuses;

  bool Excused(const Slot& slot) const;
};

class NSeamCheck {
 public:
#ifdef NDEBUG
  static constexpr bool kStopOnFault = false;
#else
  static constexpr bool kStopOnFault = true;
#endif
  // An internal software error (sysexits' EX_SOFTWARE).
  static constexpr int kExitStatus = 70;

  // Writes the report's faults and, with stop, ends the process at the
  // first. The number of faults (only ever 0 when stop is on and it returns).
  static int Enforce(const NSeamReport& report, bool stop = kStopOnFault);
};

// The three uses of a table's slot list. The list is a macro LIST(X) that
// names every static slot of the table as X(Table, Slot), each slot once:
//   LIST(TROV_SEAM_SLOT_DEFINE)               at namespace scope defines them null;
//   LIST(TROV_SEAM_SLOT_RESET)                in a function empties them;
//   LIST(TROV_SEAM_SLOT_REPORT)               in a function with an NSeamReport&
//                                             named report adds them to it.
#define TROV_SEAM_SLOT_DEFINE(Table, Slot) decltype(Table::Slot) Table::Slot = nullptr;
#define TROV_SEAM_SLOT_RESET(Table, Slot) Table::Slot = nullptr;
#define TROV_SEAM_SLOT_REPORT(Table, Slot) report.Add(#Table, #Slot, Table::Slot != nullptr);
