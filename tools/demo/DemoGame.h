#pragma once
// The base program's game, for tests and benchmarks that run its frames: its
// source builds once as the program and once, without main, as a library.

class NBaseGame;

// Fills the folders' service seams, as the program does before it runs.
void InstallDemoServices();
// The program's game object; the caller owns it.
NBaseGame* NewDemoGame();
