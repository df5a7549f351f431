#pragma once
// The program entry and the game's build tag.

class Vorlik_Info {
 public:
  static const char* GetConfigString();
};

// The whole program: obtains the game object, runs its life cycle with an
// empty command line and destroys it. The process arguments are not read.
// 0 after a normal run, non-zero when start-up failed.
int VorlikMain(int argc, char** argv);
