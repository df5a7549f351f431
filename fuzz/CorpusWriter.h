#pragma once
// What every part of the seed corpus writer shares: the corpus folder, the
// writing of one seed file, little- and big-endian field writers, and the
// writer of each group of targets' seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace corpus {

using Bytes = std::vector<uint8_t>;

// The corpus folder; false once any seed could not be written.
extern std::string gRoot;
extern bool gOk;

// Writes bytes as <root>/<target>/<name>, making the target's folder.
void Put(const std::string& target, const std::string& name, const Bytes& bytes);
void PutText(const std::string& target, const std::string& name, const std::string& text);
void U16(Bytes& b, uint16_t v);
void U32(Bytes& b, uint32_t v);
void BE32(Bytes& b, uint32_t v);
void Text(Bytes& b, const char* s);
// The whole file, or nothing when it cannot be read.
Bytes ReadAll(const std::string& path);

// EngineCorpus.cpp
void Packs();
void Definitions();
void Texts();
void Meshes();

// ImageCorpus.cpp
void Images();
void PNGs();

// SaveCorpus.cpp
void Saves();
void SlotSummaries();

// AudioCorpus.cpp
void Waves();
void Tunes();
void PlayStrings();

// GameplayCorpus.cpp
void DamageRules();
void DialogMarkup();

// InputCorpus.cpp
void Recordings();
void ControlBindings();

// MapCorpus.cpp
void Maps();
void CampaignMaps();
void SideFiles();

// SourceCorpus.cpp
void MapSources();
void TuneSources();
void SoundSources();
void FontSources();
void MeshSources();
void CookSources();

}  // namespace corpus
