// The game's console commands, its command-line switch "QuickStart" and the
// order in which a room's debug start points are tried.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/app/NConfigFile.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NBase32.h"
#include "engine/core/NBitPacker.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NText.h"
#include "engine/core/math/NMathFtns.h"
#include "engine/core/math/NMersenne.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NEntityFactory.h"
#include "engine/entity/NSerialResource.h"
#include "engine/gameplay/NGodModeComponent.h"
#include "engine/input/NInputRecorder.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/present2d/NCamera.h"
#include "game/frame/VorlikGame.h"
#include "game/player/Player.h"
#include "game/player/PlayerBase.h"
#include "game/world/VorlikRoomSize.h"
#include "game/world/WorldComponent.h"
#include "game/world/WorldEntity.h"
#include "game/world/WorldSmallComponents.h"

namespace {

// Seconds of the calendar clock, the starting value of PackClock. Pack seeds its generator with
// it, so packing one value twice within the same second prints the same code.
int64_t CalendarSeconds() { return int64_t(std::time(nullptr)); }

// 64 bits at five bits per character.
constexpr size_t kPackCodeLength = 13;

// Swaps the caller's bits in place, so they are no longer in word order when this returns.
// DecodeBits makes the same swap after decoding, which keeps the two inverse. A null text from the
// encoder becomes an empty string.
NString EncodeBits(NPackedBits& bits) {
  bits.EndianSwapBits();
  unsigned char* text = nullptr;
  int textLength = 0;
  Base32Encode(reinterpret_cast<unsigned char*>(bits.GetBits()), bits.GetCapacity(), text, textLength);
  NString out(text ? reinterpret_cast<const char*>(text) : "");
  delete[] text;
  return out;
}

// Decodes characters of a code text into packed bits in word order.
NPackedBits DecodeBits(const char* text, size_t characters) {
  unsigned char* bytes = nullptr;
  int bitLength = 0;
  // The input length is given in bits of text, eight per character: the 13 characters of a code
  // pass as 104, though they carry 65 bits of data.
  Base32Decode(reinterpret_cast<unsigned char*>(const_cast<char*>(text)), int(characters * 8), bytes, bitLength);
  NPackedBits bits(bytes, bitLength);
  delete[] bytes;
  bits.EndianSwapBits();
  return bits;
}

void ConsolePrint(const char* line) { NBaseGame::ConsoleLog(line); }

// Hands the lines to the running game in list order. With no game nothing happens; with no config
// the lines still run, but without the callbacks being held back.
void RunLines(std::initializer_list<const char*> lines) {
  VorlikGame* game = VorlikGame::Running();
  if (!game) return;
  // Held back so the callbacks run once, on the whole set of values.
  NConfigFile* config = NConfigFile::GetInstance();
  if (config) config->ToggleSuppressCallbacks(true);
  for (const char* line : lines) game->consoleCommand(line);
  if (config) config->ToggleSuppressCallbacks(false);
}

// The built-in names' handlers, shaped like the registered ones: args[0] is
// the name, the context is null.

void GifMode(NUtilVector<char*>&, void*) {
  RunLines({"resetall crt", "set crt sim 0", "set crt pixelaspectratio 1", "set crt pixelsharpness 1",
            "setres 512x480", "set video vsync 1", "set showfps 0"});
}

void UngifMode(NUtilVector<char*>&, void*) {
  // Sets fixed values and does not restore what was in force before gifmode: a game at 800x600
  // goes to 512x480, then to 1600x1000.
  RunLines({"resetall crt", "setres 1600x1000", "set video vsync 0", "set showfps 1"});
}

// The mask is drawn from a generator seeded by PackClock. Unpack needs no seed, because the mask
// travels inside the code. With no value after the name, nothing is printed.
void Pack(NUtilVector<char*>& args, void*) {
  if (args.size() < 2) return;
  NMersenne generator(static_cast<unsigned int>(VorlikGame::PackClock()));
  const NString code = VorlikGame::PackCode(uint32_t(atox(args[1])), generator.Extract());
  ConsolePrint(Text("Base 32 string: %s", code.text));
}

void Unpack(NUtilVector<char*>& args, void*) {
  if (args.size() < 2) return;
  uint32_t value = 0;
  if (VorlikGame::UnpackCode(args[1], value)) ConsolePrint(Text("Recovered value: 0x%08x", value));
}

// Sends one unmasked 32-bit field through EncodeBits and DecodeBits; if the two agree, the last
// line printed ends in 0xdeadbeef.
void TestPack(NUtilVector<char*>&, void*) {
  NBitPackerSignature signature;
  signature.Data.push(NBitPackerDatum{0xDEADBEEFu, 32});
  NPackedBits bits;
  NBitPacker().PackBits(bits, signature);
  const NString code = EncodeBits(bits);
  ConsolePrint(Text("Base 32 string: %s", code.text));
  NPackedBits back = DecodeBits(code.text, size_t(code.length));
  NBitPackerSignature read;
  read.Data.push(NBitPackerDatum{0, 32});
  NBitPacker().UnpackBits(back, read);
  ConsolePrint(Text("Recovered value: 0x%08x", read.Data[0].Value));
}

void PrintCurrentRoom(NUtilVector<char*>&, void*) {
  VorlikGame* game = VorlikGame::Running();
  if (WorldComponent* location = game ? game->GetWorldComponent() : nullptr)
    ConsolePrint(Text("The active room is located at ( %d, %d ).", location->CurrentLoc.Room.x,
                      location->CurrentLoc.Room.y));
}

// Prints the position before moving, so the old figures can be typed back in. "glitch 5" sets y to
// 5 alone, "glitch 5 3" also sets x to 3. Text that is not a number counts as 0.
void Glitch(NUtilVector<char*>& args, void*) {
  VorlikGame* game = VorlikGame::Running();
  NCamera* camera = game ? game->GetDefaultCameraForComponents() : nullptr;
  if (!camera) return;
  ConsolePrint(
      Text("Camera position is: %f %f %f", camera->position.x, camera->position.y, camera->position.z));
  // The first argument is the vertical coordinate, the second the horizontal.
  if (args.size() >= 2) {
    NVec3 position = camera->position;
    position.y = float(std::strtod(args[1], nullptr));
    camera->setPos(position);
  }
  if (args.size() >= 3) {
    NVec3 position = camera->position;
    position.x = float(std::strtod(args[2], nullptr));
    camera->setPos(position);
  }
}

// Tested in this order, any case, before the registry; kept out of the
// registry, so autocompletion never offers them.
struct BuiltInCommand {
  const char* name;
  ConsoleCommandHandler handler;
};
// runConsoleCommand returns after the first match, so an entry here hides a registered command of
// the same name.
const BuiltInCommand kBuiltInCommands[] = {
    {"crtref", &VorlikGame::CC_CRTRef},
    {"gifmode", &GifMode},
    {"ungifmode", &UngifMode},
    {"pack", &Pack},
    {"unpack", &Unpack},
    {"testpack", &TestPack},
    {"currentroom", &PrintCurrentRoom},
    {"room", &PrintCurrentRoom},
    {"which", &PrintCurrentRoom},
    {"glitch", &Glitch},
};

// Counts rooms sideways plus rooms up or down from room (0, 0). Floor, unlike a plain cast, puts
// positions just below zero in room -1: 2.5 room widths across and -0.5 room heights gives rooms 2
// and -1, so a distance of 3.
int RoomDistance(NVec3 const& position) {
  const int x = int(std::floor(position.x / kRoomWidth));
  const int y = int(std::floor(position.y / kRoomHeight));
  return std::abs(x) + std::abs(y);
}

}  // namespace

// Pack calls through this pointer without testing it, so it must not be null. Pointing it at a
// fixed clock makes the mask, and so the code, repeatable.
int64_t (*VorlikGame::PackClock)() = &CalendarSeconds;

void VorlikGame::RegisterConsoleCommands() {
  NBaseGame::RegisterConsoleCommands();
  static const ConsoleCommandRow kRows[] = {
      {"nukesave", &CC_NukeSave, "", false},
      {"forcesave", &CC_ForceSave, "", false},
      {"forceload", &CC_ForceLoad, "", false},
      {"forcerebuild", &CC_ForceRebuild, "", false},
      {"multisynth", &CC_MultiSynthDebug, "", false},
      {"stuck", &CC_Respawn, "", false},
      {"unstuck", &CC_Respawn, "", false},
      {"spawn", &CC_Respawn, "", false},
      {"respawn", &CC_Respawn, "", false},
      {"die", &CC_Respawn, "", false},
      {"kill", &CC_Respawn, "", false},
      {"daily", &CC_VorDailies, "check|claim", true},
      {"god", &CC_GodMode, "", true},
      {"godmode", &CC_GodMode, "", true},
      {"attract", &CC_Attract, "record|play|stop name", true},
  };
  RegisterConsoleCommandTable(kRows);
}

void VorlikGame::runConsoleCommand(NUtilVector<char*>& args) {
  if (args.empty() || !args[0]) return;
  for (const BuiltInCommand& command : kBuiltInCommands) {
    if (strcasecmp(args[0], command.name) != 0) continue;
    command.handler(args, nullptr);
    return;
  }
  NBaseGame::runConsoleCommand(args);
}

// Stores the mask, then the value XORed with it, so UnpackCode gets the value back by XORing the
// two fields. Value 0x12345678 with mask 0xFFFFFFFF is stored as 0xFFFFFFFF and 0xEDCBA987. The
// two field widths must match those in UnpackCode.
NString VorlikGame::PackCode(uint32_t value, uint32_t mask) {
  NBitPackerSignature signature;
  signature.Data.push(NBitPackerDatum{mask, 32});
  signature.Data.push(NBitPackerDatum{value ^ mask, 32});
  NPackedBits bits;
  NBitPacker().PackBits(bits, signature);
  return EncodeBits(bits);
}

// True means that the text was long enough, not that PackCode made it: there is no checksum, so a
// mistyped code can give a different number. On false, value is left as it was.
bool VorlikGame::UnpackCode(const char* text, uint32_t& value) {
  // Characters past the thirteenth carry no bits of the two fields.
  if (!text || std::strlen(text) < kPackCodeLength) return false;
  NPackedBits bits = DecodeBits(text, kPackCodeLength);
  NBitPackerSignature signature;
  signature.Data.push(NBitPackerDatum{0, 32});
  signature.Data.push(NBitPackerDatum{0, 32});
  NBitPacker().UnpackBits(bits, signature);
  value = signature.Data[0].Value ^ signature.Data[1].Value;
  return true;
}

void VorlikGame::CC_MultiSynthDebug(NUtilVector<char*>&, void*) {
  VorlikGame* game = Running();
  NAudioInterface* sound = game ? game->SynthSound : nullptr;
  auto* synth = sound ? dynamic_cast<NStreamingAudio_NMS*>(sound->GetStreamingSound()) : nullptr;
  if (!synth) return;
  NUtilVector<NM2Tune_Playing> playing;
  synth->GetTunesPlaying(playing);
  ConsolePrint(Text("The multisynth is playing %d tunes:", int(playing.size())));
}

// Respawns by way of a death: the world entity is named as killer, or an empty handle when there
// is none. The IsA test must stay ahead of the static_cast, which checks nothing itself.
void VorlikGame::CC_Respawn(NUtilVector<char*>&, void*) {
  VorlikGame* game = Running();
  NEntity* entity = game ? game->PlayerEntity : nullptr;
  // The overworld's map player has no death.
  if (!entity || !entity->IsA(Player::StaticGetClassName())) return;
  const NHandle killer = game->StaticWorldEntity ? game->StaticWorldEntity->GetHandle() : NHandle();
  static_cast<Player*>(entity)->Die(killer, NHashedString("Respawn"));
}

void VorlikGame::CC_GodMode(NUtilVector<char*>&, void*) {
  VorlikGame* game = Running();
  if (!game) return;
  const NHandle player = game->GetPlayerHandle();
  NGodModeComponent* god = Resolve<NGodModeComponent>(static_cast<NRTTIBase*>(player));
  // Said either way: the switch has no other sign until something would hurt.
  if (!god) {
    ConsolePrint("God mode: there is no side-view hero here to switch it for.");
    return;
  }
  god->bGodMode = !god->bGodMode;
  ConsolePrint(god->bGodMode ? "God mode is on." : "God mode is off.");
}

// Needs a mode and a name, for "stop" too. The name alone ties the saved start, written by
// "record", to the input file, written by "stop", so both must be given the same one: "loop1" uses
// the save "ATTR_loop1".
void VorlikGame::CC_Attract(NUtilVector<char*>& args, void*) {
  if (args.size() < 3 || !args[1] || !args[2]) return;
  VorlikGame* game = Running();
  if (!game) return;
  const char* mode = args[1];
  if (strcasecmp(mode, "record") != 0 && strcasecmp(mode, "play") != 0 && strcasecmp(mode, "stop") != 0) return;
  // The name becomes a file name: only a plain one is accepted.
  const NString path = NInputRecorder::AttractRecordingPath(args[2]);
  if (path.length == 0) {
    ConsolePrint("attract: a loop name may hold only letters, digits, '_' and '-'");
    return;
  }
  NSerialResource* saves = NSerialResource::GetInstance();
  NUtilVector<NPlayerProfile> profiles;
  saves->GetProfiles(profiles);
  if (profiles.empty()) {
    ConsolePrint("attract: there is no save profile to keep the loop's start in");
    return;
  }
  // The last profile listed serves both recording and playing, so "play" looks for the start where
  // "record" put it as long as the list is unchanged.
  const NPlayerProfile profile = profiles[profiles.size() - 1];
  const NHashedString saveName((NString("ATTR_") + args[2]).text);
  NInputRecorder* recorder = NInputRecorder::GetInstance();

  if (strcasecmp(mode, "record") == 0) {
    // Comes before Save, so that the start written out includes what the entities hold now.
    NEntityFactory::ForceSaveAllEntities();
    if (!saves->Save(profile, saves->GetSavedGame(profile, saveName)))
      NLog("VorlikGame: the attract start \"ATTR_%s\" could not be written", PrintablePath(args[2]).c_str());
    // A loop is what was played from its start alone: events the recorder
    // still holds, such as the title's last attract loop, would play first.
    recorder->Clear();
    recorder->fixedStep = game->recordingDelta;
    recorder->ToggleRecording();
  } else if (strcasecmp(mode, "play") == 0) {
    // Read first: a missing or damaged recording leaves the running game alone.
    if (!recorder->LoadFromDisk(path.text)) {
      ConsolePrint(Text("attract: no recording named \"%s\"", args[2]));
      return;
    }
    // The recorded input was played from the saved start, so that state has to be back before
    // playback begins: reset, load, post-build the world entity, then toggle.
    game->ResetWorld();
    saves->Load(profile, saves->GetSavedGame(profile, saveName));
    if (game->StaticWorldEntity) NEntityFactory::PostBuildEntity(game->StaticWorldEntity, NHashedString(), NHandle());
    recorder->TogglePlayback();
  } else if (recorder->state == RecorderState_Recording) {
    // Recording is ended before the file is written. A "stop" while neither recording nor playing
    // falls through and does nothing.
    recorder->ToggleRecording();
    recorder->SaveToDisk(path.text);
  } else if (recorder->state == RecorderState_Playing) {
    recorder->TogglePlayback();
  }
}

// A negative result puts a first. The higher Priority wins: 5 against 2 gives 2 - 5 = -3. On a tie
// the start nearer room (0, 0) wins: rooms (1, 2) and (0, 1) give 3 - 1 = 2, so b goes first.
// Handles that lack a needed component compare as equal.
int VorlikGame::SortDebugStartHandles(NHandle const* a, NHandle const* b, void*) {
  if (!a || !b || *a == NHandle() || *b == NHandle()) return 0;
  DebugStartComponent* startA = Resolve<DebugStartComponent>(static_cast<NRTTIBase*>(*a));
  DebugStartComponent* startB = Resolve<DebugStartComponent>(static_cast<NRTTIBase*>(*b));
  if (!startA || !startB) return 0;
  if (startA->Priority != startB->Priority) return startB->Priority - startA->Priority;
  NSpatialComponent* spatialA = Resolve<NSpatialComponent>(static_cast<NRTTIBase*>(*a));
  NSpatialComponent* spatialB = Resolve<NSpatialComponent>(static_cast<NRTTIBase*>(*b));
  if (!spatialA || !spatialB) return 0;
  return RoomDistance(spatialA->Game_Curr.Position) - RoomDistance(spatialB->Game_Curr.Position);
}

// Called twice. The first pass merely notes that QuickStart is present, without checking its
// values; the second checks them, picks the character and moves to the room. The engine handles
// the arguments first in both passes.
void VorlikGame::runCommandLine(NUtilVector<char*>& args, bool secondPass) {
  NBaseGame::runCommandLine(args, secondPass);
  if (!secondPass) {
    for (char* arg : args) {
      if (arg && strcasecmp(arg, "QuickStart") == 0) {
        quickStart = true;
        screenFade = 1.0f;
      }
    }
    return;
  }
  for (unsigned i = 0; i < args.size(); ++i) {
    if (!args[i] || strcasecmp(args[i], "QuickStart") != 0) continue;
    // The last value sits four places after the switch, and that index must exist: with QuickStart
    // at index 1 the room's y is at 5, so at least six arguments are needed.
    if (i + 4 >= args.size()) {
      NLog("VorlikGame: \"QuickStart\" needs a campaign, a map and a room x and y");
      continue;
    }
    NString definition, overworld;
    if (!VorlikGameFactories::FirstPlayableCharacter ||
        !VorlikGameFactories::FirstPlayableCharacter(definition, overworld)) {
      ConsolePrint("QuickStart is not available: no playable character is listed");
      continue;
    }
    PostIntro();
    quickStart = true;
    screenFade = 1.0f;
    CharacterFile = definition;
    OverworldCharacterFile = overworld;
    WorldComponent* location = GetWorldComponent();
    if (!location) continue;
    location->NextLoc.Campaign = NHashedString(args[i + 1]);
    location->NextLoc.Map = NHashedString(args[i + 2]);
    location->NextLoc.Room = POINT(NString(args[i + 3]).GetInt(), NString(args[i + 4]).GetInt());
    location->CommitPending(NString("QuickStart"), LoadFlags(0));
    // Looked at after CommitPending, so that a player put in place by the move is the one sent to
    // a start point.
    if (PlayerEntity && PlayerEntity->IsA(PlayerBase::StaticGetClassName())) {
      PlayerBase* player = static_cast<PlayerBase*>(PlayerEntity);
      player->OnRoomLoad(DebugStartHandles, NHashedString());
      player->OnInitialLevelLoad(true, -1.0f);
    }
  }
}
