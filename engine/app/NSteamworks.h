/*
 * Gives the game a storefront interface whose inline methods ignore their arguments, so callers
 * can use it without asking whether a storefront is connected. Setters report false, meaning
 * nothing was recorded.
 */
#pragma once
// The storefront's achievements and statistics. No storefront is connected:
// every operation does nothing and every question gets the neutral answer.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"

enum NSteamStatisticType { SteamStat_Int = 0, SteamStat_Float = 1 };

class NSteamworks {
 public:
  static NSteamworks* Instance;
  // Not null; the pointer holds until DestroyInstance, and a call after that makes a new object.
  static NSteamworks* GetInstance();
  static void DestroyInstance();

  void Init() {}
  void Tick() {}
  void AddAchievement(const NHashedString&) {}
  bool SetAchievement(const NHashedString&) { return false; }
  void ResetAchievements() {}
  void AddStatistic(const NHashedString&, NSteamStatisticType) {}
  bool SetStatistic(const NHashedString&, int) { return false; }
  bool SetStatistic(const NHashedString&, float) { return false; }
  bool IncrementStatistic(const NHashedString&, int) { return false; }
  bool IncrementStatistic(const NHashedString&, float) { return false; }
  bool StoreStats() { return false; }
  // Empties the caller's list, so lines from an earlier use do not remain.
  void GetDebugDisplayLines(NUtilVector<NString>& lines) { lines.clear(); }

  bool IsRunning() const { return false; }
  unsigned int GetAppID() const { return 0; }
  bool IsOverlayShowing() const { return false; }
};
