/*
 * Finds the files and texts of the current kernel and campaign by putting their IDs, each followed
 * by "_", in front of names. SetContentPrefixes vets and stores the two prefixes; the source, text
 * and dialog look-ups read them, so it has to run before prefixed content can be found. Packs
 * should be added before the string files are, since those are found by listing the .xdd
 * definitions the stream manager can see. Stopping the dialog tune and registering an achievement
 * stand apart from this.
 */
#include <cstring>

#include "engine/app/NLocSetup.h"
#include "engine/app/NSteamworks.h"
#include "engine/audio/NAudioInterface.h"
#include "engine/audio/NStreamingAudio_NMS.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NDefFile.h"
#include "engine/ui/NLocMgr.h"
#include "game/frame/VorlikGame.h"

namespace {

// Prefixes are data; one that would leave the data folder is never used.
bool SafePrefix(const NString& prefix) { return VorlikGame::IsSafeContentId(prefix); }

// The prefix a definition declares: its campaign's ID, else its kernel's, each
// followed by "_"; empty when it declares neither.
NString DeclaredPrefix(const NDefFile& definition, const NString& fileName) {
  static const NHashedString campaign("Campaign"), kernel("Kernel"), id("ID");
  for (const NHashedString* node : {&campaign, &kernel}) {
    const NDefFileNode& n = definition.Root.GetChildByName(*node);
    if (n.Null || !n.Keys(id)) continue;
    const NString& value = n.GetKeyValue(id);
    if (!VorlikGame::IsSafeContentId(value)) {
      NLog("VorlikGame: \"%s\": ID \"%s\" refused as a file-name prefix",
           PrintablePath(fileName.text ? fileName.text : "").c_str(),
           PrintablePath(value.text ? value.text : "").c_str());
      // A refused campaign ID ends the search; the kernel's ID is tried when the campaign node or
      // its ID is missing.
      return NString();
    }
    return value + "_";
  }
  return NString();
}

}  // namespace

// Refuses path separators, ".." and control characters: "a.b" passes, "a..b" does not. Null or
// empty text passes, which lets ResolveSource put its empty first prefix through the same test.
bool VorlikGame::IsSafeContentId(const NString& id) {
  const char* text = id.text ? id.text : "";
  const int length = id.text ? id.length : 0;
  // A zero byte inside the length is a control character too.
  if (int(std::strlen(text)) != length) return false;
  if (std::strstr(text, "..")) return false;
  for (const char* p = text; *p; ++p) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test against 0x20,
    // refusing accented letters in UTF-8.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The two IDs are judged separately: refusing one leaves the other in use. A refused ID gives an
// empty prefix, and the result is false if either was refused.
bool VorlikGame::SetContentPrefixes(const NString& kernelId, const NString& campaignId) {
  bool accepted = true;
  auto prefix = [&](const NString& id, const char* what) {
    if (IsSafeContentId(id)) return id + "_";
    NLog("VorlikGame: %s ID \"%s\" refused as a file-name prefix", what,
         PrintablePath(id.text ? id.text : "").c_str());
    accepted = false;
    return NString();
  };
  KernelPrefix = prefix(kernelId, "kernel");
  CampaignPrefix = prefix(campaignId, "campaign");
  // Every entity-instance name of the campaign must fit in 255 characters.
  if (CampaignPrefix.text && CampaignPrefix.length > 1 + kMaxCampaignIdLength) {
    // The stored prefix is one longer than the ID because of its "_", hence the 1 added in the
    // test and taken off in the message.
    NLog("VorlikGame: campaign ID of %d characters refused as a file-name prefix (at most %d)",
         CampaignPrefix.length - 1, kMaxCampaignIdLength);
    CampaignPrefix = NString();
    accepted = false;
  }
  return accepted;
}

void VorlikGame::addStreamSources() {
  NBaseGame::addStreamSources();
  NStreamMgr* streams = NStreamMgr::GetInstance();
  streams->AddSourcePack("VorPreq.npk");
  streams->AddSourcePack("VorPreqVersion.npk");
  NUtilVector<NString> packs;
  streams->ListFiles(packs, "*.xpk", false);
  for (const NString& pack : packs) streams->AddSourcePack(pack.text);
}

void VorlikGame::AddLocStringFiles() {
  NBaseGame::AddLocStringFiles();
  // AddStringFile is a hook that may be unset; then the engine's own string files are all that was
  // asked for.
  if (!NLocServices::AddStringFile) return;
  // The maps' title texts follow the game's own.
  for (const char* file : {"Controls.txt", "VorlikMenus.txt", "VorlikGame.txt", "VorlikMaps.txt"})
    NLocServices::AddStringFile(file);
  // Each campaign and kernel brings its own string file, named by its ID.
  NUtilVector<NString> definitions;
  NStreamMgr::GetInstance()->ListFiles(definitions, "*.xdd", false);
  for (const NString& name : definitions) {
    NDefFile definition;
    definition.LoadCooked(name.text);
    const NString prefix = DeclaredPrefix(definition, name);
    if (prefix.length > 0) NLocServices::AddStringFile((prefix + "Strings.txt").text);
    // A save slot names its campaign's string file by the prefix of the
    // campaign file's own name ("ZT_..." gives "ZT_Strings"); listed when
    // the data has it.
    NUtilVector<NString> pieces;
    name.Split(NString("_"), pieces);
    const NString own = (pieces.size() > 1 ? pieces[0] : NString()) + "_Strings.txt";
    if (pieces.size() > 1 && !(own ^ (prefix + "Strings.txt").text) &&
        NStreamMgr::GetInstance()->FileExistsS(own.text, SourceFlag_Packs | SourceFlag_Folders))
      NLocServices::AddStringFile(own.text);
  }
}

// The first existing file wins, so a plain name hides prefixed ones. With prefixes "K_" and "ZT_",
// "Hero.xdd" is tried as "Hero.xdd", "K_Hero.xdd" and "ZT_Hero.xdd". An empty result means none
// exists.
NString VorlikGame::ResolveSource(NString const& name) {
  NStreamMgr* streams = NStreamMgr::GetInstance();
  const NString empty;
  const NString* const prefixes[] = {&empty, &KernelPrefix, &CampaignPrefix};
  for (const NString* prefix : prefixes) {
    if (!SafePrefix(*prefix)) continue;
    const NString candidate = *prefix + name;
    if (streams->FileExistsS(candidate.text, SourceFlag_Packs | SourceFlag_Folders)) return candidate;
  }
  return NString();
}

NString VorlikGame::ResolveLocSource(const char* file, NHashedString section, NHashedString key) {
  return ResolveLocSource(KernelPrefix, CampaignPrefix, file, section, key);
}

// Tries the kernel's file, then the campaign's, and has no step for a plain name unless a prefix
// is empty. A miss returns a visible text, such as "[Unable to resolve string Menu.Main.Title.]",
// not an empty one.
NString VorlikGame::ResolveLocSource(NString const& kernelPrefix, NString const& campaignPrefix,
                                     const char* file, NHashedString section, NHashedString key) {
  NLocMgr* loc = NLocMgr::GetInstance();
  for (const NString* prefix : {&kernelPrefix, &campaignPrefix}) {
    if (!SafePrefix(*prefix)) continue;
    const NHashedString prefixed = (*prefix + file).GetHashed();
    bool localised = false;
    if (loc->HasString(prefixed, section, key, localised)) return loc->GetString(prefixed, section, key);
  }
  // Joined piece by piece: no buffer to outgrow, whatever the names' length.
  const char* sectionText = section.getString();
  const char* keyText = key.getString();
  NString text("[Unable to resolve string ");
  text += file ? file : "";
  text += ".";
  text += sectionText ? sectionText : "";
  text += ".";
  text += keyText ? keyText : "";
  text += ".]";
  return text;
}

// Has no ".txt", unlike the names given to AddStringFile: prefix "ZT_" gives "ZT_Strings".
NHashedString VorlikGame::GetDialogLocFilename() { return (CampaignPrefix + "Strings").GetHashed(); }

// Starts no sound: cue values 1 and 6 stop the "DialogText" tune, and other values are ignored.
void VorlikGame::PlayDialogAudio(const DialogAudioCue& cue) {
  if (!SynthSound || (cue.Value != 1 && cue.Value != 6)) return;
  auto* synth = dynamic_cast<NStreamingAudio_NMS*>(SynthSound->GetStreamingSound());
  if (!synth) return;
  static const NHashedString dialogText("DialogText");
  synth->StopTune(dialogText);
}

void VorlikGame::SetUpAchievements() {
  static const NHashedString example("ACH_EXAMPLE");
  NSteamworks::GetInstance()->AddAchievement(example);
}
