#pragma once
// Modal message boxes for problems the user must see. On a desktop this is
// SDL's simple message box; in tests and headless runs a box would block for
// ever, so it is recorded by a sink and logged instead.

#include <cstdint>

enum NMessageBoxStyle {
  MBStyle_Plain = 0,
  MBStyle_Error = 1,
  MBStyle_Warning = 2,
  MBStyle_Information = 3,
};

// Receives the boxes instead of the screen while installed.
class NMessageBoxSink {
 public:
  virtual ~NMessageBoxSink() = default;
  // The result is what Show returns.
  virtual int OnMessageBox(const char* message, const char* title, NMessageBoxStyle style) = 0;
};

class NMessageBox {
 public:
  // Blocks until the user closes the box (unless recorded). Nothing is shown
  // when either text is null; the result is then -1.
  static int Show(const char* message, const char* title, NMessageBoxStyle style);

  // SDL's flags for a style: the error, warning or information icon, 0 for any other value.
  static uint32_t GetFlags(NMessageBoxStyle style);

  // Installs a sink (null removes it) and returns the one it replaces.
  static NMessageBoxSink* SetSink(NMessageBoxSink* sink);
  static NMessageBoxSink* GetSink();

  // True when no one could answer a modal box: TROV_HEADLESS set (not "0"),
  // SDL's video driver "dummy" or "offscreen", or no display at all.
  static bool IsHeadless();
};
