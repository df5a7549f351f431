// XML reading speed: a map-like document (rooms of tiles with a few
// attributes each) parsed into element trees and turned into node trees.
// Goal: 1 MB in 30 ms or less, and time growing linearly with size.
// Every element, attribute and text is its own heap block, as the trees'
// callers expect, so the parse is mostly allocation.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/deffile/NDefFile.h"
#include "engine/deffile/NSimpleXML.h"
#include "engine/deffile/NXMLTools.h"

namespace {

std::string MapDocument(size_t bytes) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- generated map -->\n";
  doc += "<Map name=\"Bench &amp; Co\" width=\"256\" height=\"256\" palette=\"cave\">\n";
  int room = 0;
  while (doc.size() < bytes) {
    doc += "  <Room id=\"" + std::to_string(room) + "\" x=\"" + std::to_string(room % 16 * 16) + "\" y=\"" +
           std::to_string(room / 16 * 12) + "\" music='cave_theme' dark>\n";
    for (int t = 0; t < 24; ++t) {
      doc += "    <Tile x=\"" + std::to_string(t % 16) + "\" y=\"" + std::to_string(t / 16) + "\" id=\"" +
             std::to_string((room * 7 + t) % 200) + "\" flags=\"0x0" + std::to_string(t % 4) + "\"/>\n";
    }
    doc += "    <Spawn class=\"Bat\" x=\"3\" y=\"4\">patrol</Spawn>\n  </Room>\n";
    ++room;
  }
  doc += "</Map>\n";
  return doc;
}

void BM_ParseMap(benchmark::State& state) {
  const std::string doc = MapDocument(size_t(state.range(0)));
  {
    // One untimed parse first: the heap's first touch of fresh pages costs
    // far more than the parse on a loaded machine and says nothing of it.
    NXMLFile warm;
    NXMLFile::ParseTreesFromText(warm.trees, doc.data(), int(doc.size()), nullptr);
  }
  for (auto _ : state) {
    NXMLFile file;
    const bool ok = NXMLFile::ParseTreesFromText(file.trees, doc.data(), int(doc.size()), nullptr);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
  state.SetComplexityN(int64_t(doc.size()));
}
BENCHMARK(BM_ParseMap)->Arg(256 << 10)->Arg(512 << 10)->Arg(1 << 20)->Arg(2 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->Complexity();

void BM_MapToNodeTree(benchmark::State& state) {
  const std::string doc = MapDocument(size_t(state.range(0)));
  NXMLFile file;
  NXMLFile::ParseTreesFromText(file.trees, doc.data(), int(doc.size()), nullptr);
  for (auto _ : state) {
    NDefFile def;
    NDefFile::BuildFromXMLFile_TreeArray(def.Root, file.trees);
    benchmark::DoNotOptimize(def.Root.Children.count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_MapToNodeTree)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Goal: a definition of a few lines parses in a few microseconds: the game
// and the tools read many small texts, and a parse's own set-up must not
// outweigh them.
void BM_ParseSmallDefinition(benchmark::State& state) {
  const std::string text =
      "<Name Value=\"Base\"/><Spatial X=\"1\" Y=\"2\"/>\n<Health Max=\"6\"><Regen Rate=\"0.5\"/></Health>";
  for (auto _ : state) {
    NXMLFile file;
    benchmark::DoNotOptimize(NXMLFile::ParseTreesFromText(file.trees, text.data(), int(text.size()), nullptr));
  }
}
BENCHMARK(BM_ParseSmallDefinition);

void BM_SimpleReply(benchmark::State& state) {
  const std::string reply =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Response status=\"ok\"><Challenge day=\"12\" seed=\"4711\">"
      "<Rules mode=\"daily\" lives=\"3\"/><Message>Good luck</Message></Challenge></Response>";
  for (auto _ : state) {
    NSXMLElement element;
    benchmark::DoNotOptimize(element.Parse(reply.c_str()));
  }
}
BENCHMARK(BM_SimpleReply);

}  // namespace
