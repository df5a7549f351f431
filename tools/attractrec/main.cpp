// Records an attract-mode loop the way a developer would, but from a script
// so it can be made again whenever the campaign changes: the game starts a
// new game as the first playable character at the default campaign's entry
// room, the console command "attract record <name>" keeps the start, the
// script's inputs are written into the game's controls one fixed step at a
// time while the recorder takes them down, and "attract stop <name>" saves
// the recording. Both saves land in the per-user folder (the work folder);
// a loop is made only of what this run saved there: a start or recording
// already standing at those names is refused, not taken, and each saved
// file must hold the bytes this run recorded. The loop is then played once
// through the attract mode itself, and only when the demo plays exactly the
// steps the recording holds (from its first step to its last change of a
// control) are its two files written as "<name>.nsd" and "<name>.nir":
// fewer means the player died or touched a deadly surface, more that the
// demo played some other recording. The work files this run saved are
// removed again at the end.
//
//   attractrec <script> <output folder> [name]
//
// Script: one line per stretch, "<seconds> <control> ..." with the controls
// of the "Gameplay" group (the side-view player) or the "Overworld" group
// (the avatar) held for that long ("-" for none); '#' starts a comment. The program runs in the data folder
// beside it, needs a display (Xvfb will do) and a fresh per-user folder is best, so no old profile or setting
// changes the run. Exit status 0 when both files were written, are this run's recording and its demo played
// every recorded step; a script it cannot take exits with 2, a run that writes no good loop with 1 (the
// output folder keeps what it held, and goes again where this run made it), each saying why on standard
// error. What the loop's writing would refuse (an output folder that is no folder or lies under a file, a
// start and recording that are one file, an output that is the script itself by any name) is refused with 1
// before the game starts; so is, with nothing said, a run whose standard error holds an output, the
// script or any file of the game's data folder or per-user folder.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/app/NConfigFile.h"
#include "engine/app/NStartup.h"
#include "engine/app/NWindowFactory.h"
#include "engine/core/NFileIO.h"
#include "engine/core/NLogger.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NRunInputs.h"
#include "engine/core/NStandardDescriptors.h"
#include "engine/core/NStreamMgr.h"
#include "engine/entity/NEntity.h"
#include "engine/entity/NSaveFile.h"
#include "engine/entity/NSerialResource.h"
#include "engine/entity/NSubroutineMgr.h"
#include "engine/entity/NTickable.h"
#include "engine/gameplay/NEngineServices.h"
#include "engine/input/NControlConfig.h"
#include "engine/input/NInputRecorder.h"
#include "engine/physics/NSpatialComponent.h"
#include "engine/ui/NMenuMgr.h"
#include "game/frame/VorlikGame.h"
#include "game/frame/VorlikMain.h"
#include "game/menus/CharSelMenu.h"
#include "game/sequences/AttractMode.h"
#include "tools/attractrec/PlayedSteps.h"
#include "tools/common/ReadSource.h"
#include "tools/common/StandardStreams.h"
#include "tools/common/Usage.h"
#include "tools/common/WriteOutput.h"

namespace {

struct Stretch {
  int steps = 0;
  std::vector<std::string> controls;
};

std::vector<Stretch> gScript;
std::string gName = "SHIP_attr_vs1";
std::string gOutput;
bool gWritten = false;
// Set once a failure was reported, so the exit adds no second reason.
bool gSaidWhy = false;
// The signal (SIGINT, SIGTERM or SIGHUP) that asked the run to stop while
// the game runs, or 0. The game then closes as from its window, clearing the
// work files, and the program ends by that signal; a second one ends it at
// once. Before the game and after it, with nothing of its own to close, the
// program ends at once as every tool does, wherever it waits.
volatile sig_atomic_t gStopSignal = 0;

// The check play's folder in the temporary folder, made by MakeOwnFolder:
// it goes however the run ends but by SIGKILL, a second signal among them.
std::string gCheckFolder;

void RemoveCheckFolder() {
  if (gCheckFolder.empty()) return;
  RemoveOwnFolder(gCheckFolder);
  gCheckFolder.clear();
}

void OnStopSignal(int signal) {
  if (gStopSignal != 0) {
    // Ended at once, the check's folder removed with whatever it holds, as
    // any name the writer has given and not yet made an output.
    EndOutputsAtOnce(signal);
    return;
  }
  gStopSignal = signal;
}

// One line on standard error: the failure and why.
void Fail(const std::string& why) {
  std::fprintf(stderr, "attractrec: %s\n", why.c_str());
  gSaidWhy = true;
}

std::string Shown(const std::string& text) { return PrintableText(text, kPrintableWholeText); }

// The loop's two files in the output folder.
struct LoopPaths {
  std::string state = (std::filesystem::path(gOutput) / (gName + ".nsd")).string();
  std::string recording = (std::filesystem::path(gOutput) / (gName + ".nir")).string();
};

// The folders on the way to the output folder that this run made, in the
// order made: removed again, deepest first, when no loop is written, so
// that such a run leaves the place as it found it.
std::vector<std::string> gMadeFolders;

// Made a step at a time, so that only a folder this run's own mkdir made is
// ever noted (never one that stood, whatever ".." or a link spells it).
// What cannot be made is said by the outputs' judgement, with its reason.
void MakeOutputFolder() {
  std::filesystem::path at;
  for (const std::filesystem::path& step : std::filesystem::path(gOutput)) {
    at /= step;
    if (step.empty() || step == at.root_path()) continue;
    if (::mkdir(at.c_str(), 0777) == 0) gMadeFolders.push_back(at.string());
  }
}

void RemoveMadeFolders() {
  for (auto folder = gMadeFolders.rbegin(); folder != gMadeFolders.rend(); ++folder) ::rmdir(folder->c_str());
  gMadeFolders.clear();
}

// A file this run saved in the work folder, and the bytes it saved there.
struct WorkFile {
  std::string path;
  std::string bytes;
};
std::vector<WorkFile> gWorkFiles;

// The whole plain file at path; false when none stands there or it cannot
// be read whole (a fifo is never waited on).
bool ReadWork(const std::string& path, std::string& bytes) {
  std::vector<uint8_t> data;
  if (!NSaveFile::ReadWholeFile(path.c_str(), data, "attractrec")) return false;
  bytes.assign(data.begin(), data.end());
  return true;
}

// The work files go once the game is closed, so the next run finds none of
// this run's; each only while it is still the plain file holding what this
// run saved, since anything else standing there was not made here.
void ClearWorkFiles() {
  for (const WorkFile& file : gWorkFiles) {
    struct stat info;
    std::string bytes;
    if (::lstat(file.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ReadWork(file.path, bytes) &&
        bytes == file.bytes)
      ::unlink(file.path.c_str());
  }
  gWorkFiles.clear();
}

// Reads the script; the stretches are turned into steps once the step is known.
bool ReadScript(const char* path, std::vector<std::pair<float, std::vector<std::string>>>& out) {
  std::string text;
  if (!tools::ReadSource("attractrec", path, text)) return false;
  const std::string shown = PrintablePath(path);
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    char* end = nullptr;
    const float seconds = std::strtof(first.c_str(), &end);
    if (*end != '\0') {
      Fail(shown + ":" + std::to_string(number) + ": a stretch starts with its seconds, not \"" +
           PrintableText(first) + "\"");
      return false;
    }
    if (!(seconds > 0) || seconds > 600) {
      Fail(shown + ":" + std::to_string(number) + ": a stretch lasts more than 0 and at most 600 seconds");
      return false;
    }
    std::vector<std::string> controls;
    for (std::string control; words >> control;)
      if (control != "-") controls.push_back(control);
    out.emplace_back(seconds, controls);
  }
  if (out.empty()) Fail("the script \"" + shown + "\" holds no stretch");
  return !out.empty();
}

// Runs first in every game step, after the controls took the devices' state
// and before the recorder and the player read them: the script's controls
// of this step are held, every other one reads what the devices gave (none
// are pressed in a run nobody touches).
class ScriptedControls : public NTickableGameFixed {
 public:
  ScriptedControls() { Priority = -20000; }

  void Tick_CalcUpdate(float, unsigned char mask) override {
    if (!(mask & kTickMaskGame) || done) return;
    const NInputRecorder* recorder = NInputRecorder::Instance;
    if (!recorder || recorder->state != RecorderState_Recording) return;
    NBaseGame* game = NBaseGame::GetInstance();
    if (game && game->GamePaused()) return;
    while (stretch < gScript.size() && step >= gScript[stretch].steps) {
      step = 0;
      ++stretch;
    }
    if (stretch >= gScript.size()) {
      done = true;
      return;
    }
    NControlConfig* controls = NControlConfig::GetInstance();
    for (const std::string& name : gScript[stretch].controls) {
      for (const char* group : {"Gameplay", "Overworld"}) {
        if (NNamedControl* control =
                controls->GetNamedControl(NHashedString(group), NHashedString(name.c_str()))) {
          control->value = 1.0f;
          break;
        }
      }
    }
    ++step;
    ++steps;
  }
  void Tick_CommitUpdate(float, unsigned char) override {}

  size_t stretch = 0;
  int step = 0;
  int steps = 0;
  bool done = false;
};

bool IsScriptControl(const std::string& name) {
  NControlConfig* controls = NControlConfig::GetInstance();
  for (const char* group : {"Gameplay", "Overworld"})
    if (controls->GetNamedControl(NHashedString(group), NHashedString(name.c_str()))) return true;
  return false;
}

NVec3 PlayerPosition(VorlikGame& game) {
  NSpatialComponent* spatial =
      game.PlayerEntity ? game.PlayerEntity->GetComponent<NSpatialComponent>() : nullptr;
  return spatial ? spatial->Game_Curr.Position : NVec3();
}

class RecorderGame : public VorlikGame {
 public:
  explicit RecorderGame(std::vector<std::pair<float, std::vector<std::string>>> script)
      : seconds(std::move(script)) {}

  bool DoLogging() override { return false; }
  // Nothing is looked at: a small flat picture and three recorded steps a
  // frame keep the run short. The steps themselves are the recording's.
  void preinit() override {
    VorlikGame::preinit();
    NConfigFile* config = NConfigFile::GetInstance();
    config->Access(gNullStr, NHashedString("FixedEngineFPS")) = 20.0f;
    config->Access(NHashedString("CRT"), NHashedString("Sim")) = false;
    config->Access(NHashedString("Video"), NHashedString("Fullscreen")) = false;
    config->Access(NHashedString("Video"), NHashedString("VSync")) = false;
    config->Access(NHashedString("Video"), NHashedString("WidthWindowed")) = int32_t(320);
    config->Access(NHashedString("Video"), NHashedString("HeightWindowed")) = int32_t(240);
  }
  // Installed before SDL starts, which then leaves the signals to us.
  bool isRunning() override {
    if (gStopSignal != 0) {
      gSaidWhy = true;  // ended as asked: nothing to explain
      return false;
    }
    return VorlikGame::isRunning();
  }
  // Straight into play: no splash, no intro, no title.
  NSubroutine* GetSplashCinematic() override { return nullptr; }

  void update_engine() override {
    VorlikGame::update_engine();
    ++frame;
    switch (stage) {
      case 0:
        if (frame >= 2) StartPlay();
        break;
      case 1:
        // The frame has settled and the room has run a while.
        if (throttlingReleased && NMenuMgr::GetInstance()->Empty() && PlayerEntity && ++settled > 60)
          StartRecording();
        break;
      case 2:
        if (script && script->done) StopRecording();
        break;
      case 3:
        // The check's demo has ended and opened the title again.
        if (checkStarted &&
            !NSubroutineMgr::GetInstance()->IsSubroutineRunning(NHashedString("The Attract Mode")))
          ReportCheck();
        break;
      default:
        break;
    }
    if (stage != 4 && frame > 200000) {
      static const char* const kStages[] = {"starting play", "waiting for the room to settle", "recording",
                                            "playing the loop back"};
      Fail(std::string("the game ran 200000 frames without finishing; it was still ") + kStages[stage]);
      Finish();
    }
    if (stage == 4) Quit();
  }

  // Counts the check's played steps until the recording runs out (or the
  // player code ends it: a death or a deadly surface).
  void update_game() override {
    VorlikGame::update_game();
    const NInputRecorder* recorder = NInputRecorder::Instance;
    if (!checkStarted || checkSteps >= 0 || !recorder || recorder->state != RecorderState_Playing) return;
    if (recorder->leadIn > 0) return;
    if (!recorder->playing) {
      checkSteps = recorder->frame;
      checkEnd = PlayerPosition(*this);
    }
  }

 private:
  void StartPlay() {
    stage = 1;
    PostIntro();
    PreSelectZeroContent();
    NUtilVector<CharacterInfo> characters;
    CharSelMenu::EnumerateCharacters(characters);
    if (characters.size() == 0) {
      Fail("no playable character is listed");
      Finish();
      return;
    }
    CharSelMenu::StartPlay(characters[0]);
  }

  void StartRecording() {
    stage = 2;
    // The script in whole steps of the recording's fixed step.
    const float step = recordingDelta > 0 ? recordingDelta : 1.0f / 60;
    gScript.clear();
    for (const auto& [length, controls] : seconds)
      gScript.push_back({int(std::lround(length / step)), controls});
    for (const Stretch& stretch : gScript) {
      for (const std::string& name : stretch.controls) {
        if (!IsScriptControl(name)) {
          Fail("the script holds \"" + PrintableText(name) + "\", which is no control of the players");
          Finish();
          return;
        }
      }
    }
    if (!FindWorkFiles()) {
      Finish();
      return;
    }
    script = std::make_unique<ScriptedControls>();
    const NVec3 at = PlayerPosition(*this);
    consoleCommand(("attract record " + gName).c_str());
    // The command says nothing of its save: what stands there now is it.
    if (!ReadWork(statePath, stateBytes)) {
      Fail("the loop's start could not be saved to \"" + PrintablePath(statePath) + "\"");
      Finish();
      return;
    }
    gWorkFiles.push_back({statePath, stateBytes});
    std::fprintf(stderr, "attractrec: recording \"%s\" from (%.2f, %.2f) at %.5f s a step\n",
                 Shown(gName).c_str(), double(at.x), double(at.y), double(step));
  }

  // Where the console command saves the loop's start and its recording. A
  // file already there was not saved by this run: it is refused, never
  // taken for this run's and never removed.
  bool FindWorkFiles() {
    NSerialResource* saves = NSerialResource::GetInstance();
    NUtilVector<NPlayerProfile> profiles;
    saves->GetProfiles(profiles);
    if (profiles.empty()) {
      Fail("there is no save profile to keep the loop's start in");
      return false;
    }
    const NPlayerProfile profile = profiles[profiles.size() - 1];
    const NString state = saves->GetNSDFilename(
        profile, saves->GetSavedGame(profile, NHashedString(("ATTR_" + gName).c_str())), false);
    const NString recording = NInputRecorder::AttractRecordingPath(gName.c_str());
    if (state.length == 0 || recording.length == 0) {
      Fail("the per-user folder has no place for the loop's " +
           std::string(state.length == 0 ? "start" : "recording") + " \"" + Shown(gName) + "\"");
      return false;
    }
    statePath = state.text;
    recordingPath = recording.text;
    for (const std::string& path : {statePath, recordingPath}) {
      struct stat info;
      if (::lstat(path.c_str(), &info) == 0) {
        Fail("\"" + PrintablePath(path) +
             "\" is left from an earlier run, and a loop is made only of what this run saves: remove it, or "
             "record with a fresh per-user folder");
        return false;
      }
    }
    return true;
  }

  void StopRecording() {
    stage = 3;
    consoleCommand(("attract stop " + gName).c_str());
    const NInputRecorder* recorder = NInputRecorder::GetInstance();
    const NUtilVector<RecEvent>& events = recorder->events;
    // A recording keeps changes only: it ends at its last change of a control.
    recordedSteps = events.size() > 0 ? events[events.size() - 1].frame + 1 : 0;
    const NVec3 at = PlayerPosition(*this);
    std::fprintf(stderr, "attractrec: %d steps, %u events up to step %d, ended at (%.2f, %.2f)\n",
                 script->steps, unsigned(events.size()), recordedSteps, double(at.x), double(at.y));
    script.reset();
    std::vector<uint8_t> made;
    recorder->WriteRecording(made);
    recordingBytes.assign(made.begin(), made.end());
    std::string saved;
    if (!ReadWork(recordingPath, saved)) {
      Fail("the recording could not be saved to \"" + PrintablePath(recordingPath) + "\"");
      Finish();
      return;
    }
    if (saved != recordingBytes) {
      Fail("\"" + PrintablePath(recordingPath) + "\" does not hold the recording this run made");
      Finish();
      return;
    }
    gWorkFiles.push_back({recordingPath, saved});
    if (recordedSteps == 0) {
      Fail("the script changes no control, so the recording holds no step to play");
      Finish();
      return;
    }
    StartCheck();
  }

  // Plays the loop just recorded through the attract mode itself, under a
  // name of its own so the data folder's older copy is not the one found.
  void StartCheck() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    // A folder made new for this run, so nothing planted in the shared
    // temporary folder is written through or removed with it.
    if (!error) gCheckFolder = MakeOwnFolder(temporary.string(), "attractrec_");
    if (gCheckFolder.empty()) {
      Fail("no folder for the check play could be made in \"" + PrintablePath(temporary.string()) + "\"");
      Finish();
      return;
    }
    const std::string files[2] = {gName + "_check.nsd", gName + "_check.nir"};
    const std::string* const kBytes[] = {&stateBytes, &recordingBytes};
    for (int i = 0; i < 2; ++i) {
      const std::string path = gCheckFolder + "/" + files[i];
      if (!tools::WriteReplacing("attractrec", path.c_str(), kBytes[i]->data(), kBytes[i]->size())) {
        Fail("the loop could not be laid out for its check play");
        Finish();
        return;
      }
    }
    NStreamMgr::GetInstance()->AddSourceFolder(gCheckFolder.c_str());
    checkStarted = true;
    AttractMode::Start(NString((gName + "_check").c_str()));
    if (!NSubroutineMgr::GetInstance()->IsSubroutineRunning(NHashedString("The Attract Mode"))) {
      Fail("the recorded loop does not play");
      Finish();
    }
  }

  void ReportCheck() {
    Finish();
    if (checkSteps >= 0)
      std::fprintf(stderr,
                   "attractrec: the demo plays %d of the %d recorded steps and ends at (%.2f, %.2f)\n",
                   checkSteps, recordedSteps, double(checkEnd.x), double(checkEnd.y));
    if (const std::string fault = attractrec::PlayedStepsFault(checkSteps, recordedSteps); !fault.empty()) {
      Fail(fault);
      return;
    }
    WriteLoop();
  }

  // The start and the inputs are one loop: both are written or neither.
  void WriteLoop() {
    // The output folder was made before the game started (OutputsWritable).
    const LoopPaths loop;
    if (!tools::WriteTogether("attractrec",
                              {{loop.state.c_str(), stateBytes.data(), stateBytes.size()},
                               {loop.recording.c_str(), recordingBytes.data(), recordingBytes.size()}})) {
      Fail("the loop could not be written to \"" + PrintablePath(gOutput) + "\"");
      return;
    }
    gWritten = true;
    std::fprintf(stderr, "attractrec: wrote %s/%s.nsd and .nir\n", PrintablePath(gOutput).c_str(),
                 Shown(gName).c_str());
  }

  // The run is over: the check's folder goes and the game is closed.
  void Finish() {
    stage = 4;
    RemoveCheckFolder();
  }

  // The window's close: the frame loop ends and everything shuts down in order.
  void Quit() {
    SDL_Event close;
    SDL_zero(close);
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = gameWindow ? SDL_GetWindowID(gameWindow->Window) : 0;
    SDL_PushEvent(&close);
  }

  std::vector<std::pair<float, std::vector<std::string>>> seconds;
  std::unique_ptr<ScriptedControls> script;
  int frame = 0;
  int stage = 0;
  int settled = 0;
  std::string statePath;
  std::string recordingPath;
  // This run's loop: the start as its save wrote it, the recording as the
  // recorder holds it.
  std::string stateBytes;
  std::string recordingBytes;
  int recordedSteps = 0;
  bool checkStarted = false;
  int checkSteps = -1;
  NVec3 checkEnd;
};

}  // namespace

namespace {

// The game reads files of its data folder (the program's own) and of its
// per-user folder by names no one gives the tool, and says things well
// before it opens each: every file there is judged before it says a word,
// so that a standard error that holds one of them takes none of its lines
// and the run is refused (NRunInputs).
bool GameFilesApartFromStandardError(NCore& game) {
  std::string data;
  if (NStartup::ProgramFolder(data)) NRunInputs::ReadingUnder(data.c_str());
  const NString user = GetLocalAppDataPath(game.GetLocalAppDataPathName(), "", false);
  if (user.length > 0) NRunInputs::ReadingUnder(user.text);
  return !NRunInputs::StandardErrorTaken();
}

// The output folder is made as the loop's writing makes it, and what that
// writing would refuse (a folder that is a file's name, or under one; a
// start and recording that are one file; an input of the run) is refused
// now, said with the writer's reason, rather than after the whole play.
bool OutputsWritable() {
  MakeOutputFolder();
  const LoopPaths loop;
  return tools::CanWriteTogether("attractrec", {loop.state.c_str(), loop.recording.c_str()});
}

// The game plays once nothing stands in its way: its status, or 1 for a run
// refused before it (or stopped by a signal then).
int Play(char* program, std::vector<std::pair<float, std::vector<std::string>>> script) {
  NEngineServices::InstallAll();
  NCore::Instance = new RecorderGame(std::move(script));
  if (!GameFilesApartFromStandardError(*NCore::Instance) || !OutputsWritable() || gStopSignal != 0) {
    gSaidWhy = true;
    delete NCore::Instance;
    NCore::Instance = nullptr;
    return 1;
  }
  char* args[] = {program, nullptr};
  return VorlikMain(1, args);
}

int Record(int argc, char** argv) {
  const char* usage = "usage: attractrec <script> <output folder> [name]\n";
  const tools::Arguments words = tools::ReadArguments(argc, argv);
  if (!words.Usable() || words.operands.size() < 2 || words.operands.size() > 3) return tools::SayUsage("attractrec", usage, words);
  const char* const scriptPath = words.operands[0];
  const char* const outputFolder = words.operands[1];
  const char* const name = words.operands.size() > 2 ? words.operands[2] : nullptr;
  const NRunInputs inputs;  // no output of the run replaces a file it reads
  std::error_code absolute;
  gOutput = std::filesystem::absolute(outputFolder, absolute).string();
  if (absolute) gOutput = outputFolder;
  if (name) gName = name;
  // Before anything is said: it would land in an output.
  if (const LoopPaths loop; tools::StandardErrorHoldsAnOutput({loop.state.c_str(), loop.recording.c_str()}))
    return 1;
  std::vector<std::pair<float, std::vector<std::string>>> script;
  if (!ReadScript(scriptPath, script)) return 2;
  // The name becomes two file names and a word of a console command.
  if (name && (!name[0] || name[0] == '.' ||
               std::strspn(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.") !=
                   std::strlen(name))) {
    std::fprintf(stderr, "attractrec: the name \"%s\" is not letters, digits, '_', '-' and '.' (not first)\n",
                 PrintableText(name).c_str());
    return 2;
  }
  // From here the run makes things of its own, which go again however it
  // ends but by SIGKILL or a second signal.
  HandleEndingSignals(OnStopSignal);
  const int status = Play(argv[0], std::move(script));
  // Closed by a signal, the game never finished its check.
  RemoveCheckFolder();
  ClearWorkFiles();
  if (!gWritten) RemoveMadeFolders();
  EndOutputsCleanlyOnInterrupt();
  if (gStopSignal != 0) {
    ::signal(gStopSignal, SIG_DFL);
    ::raise(gStopSignal);
  }
  if (status != 0 || !gWritten) {
    if (!gSaidWhy) Fail("the game ended (status " + std::to_string(status) + ") before the loop was written");
    return status != 0 ? status : 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  OpenStandardDescriptors();
  EndOutputsCleanlyOnInterrupt();
  tools::StartStandardStreams();
  // Standard output is no place for the game's log: it may hold an output.
  NLogger::EchoOnStandardError();
  return tools::FinishStandardStreams("attractrec", Record(argc, argv));
}
