#pragma once
// The start-up chain's part of the game: the notice splash and the intro as
// the game's splash and pre-title subroutine, and the intro's card entity
// class. Filled at the game's start-up, emptied again by Withdraw.

namespace StartupSequences {
void Register();
void Withdraw();
}  // namespace StartupSequences
