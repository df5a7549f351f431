// Mesh work done at load or generation time: tangent streams, reading and
// writing ".m3d" files, and building shapes.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/renderer/NM3D.h"
#include "engine/renderer/NPrimGen.h"
#include "engine/renderer/NSurfaceSpace.h"

namespace {
// 100 × 50 = 5,000 vertices, 29,400 indices.
NMeshData Sphere() {
  NMeshData sphere;
  NPrimGen::BuildSphere(sphere, 99, 49, 1.0f);
  return sphere;
}

void BM_FillTangentStreams_Sphere5000(benchmark::State& state) {
  const NMeshData sphere = Sphere();
  // The streams are unpacked into plain arrays before the loop, which leaves only the tangent
  // computation in the timing.
  std::vector<NVec3> positions, normals;
  std::vector<NVec2> texcoords;
  sphere.ReadStream(StreamUsage_Position, positions);
  sphere.ReadStream(StreamUsage_Normal, normals);
  sphere.ReadStream(StreamUsage_TexCoord0, texcoords);
  std::vector<uint16_t> indices = sphere.indices;
  // The function gets bare pointers and cannot grow the outputs, so they need a slot per vertex
  // beforehand. Each iteration overwrites them.
  std::vector<NVec3> tangents(positions.size()), binormals(positions.size());
  for (auto _ : state) {
    FillTangentStreams(int(positions.size()), int(indices.size()), indices.data(), positions.data(), normals.data(),
                       texcoords.data(), tangents.data(), binormals.data());
    benchmark::DoNotOptimize(tangents.data());
  }
  state.counters["vertices"] = double(positions.size());
}
BENCHMARK(BM_FillTangentStreams_Sphere5000)->Unit(benchmark::kMillisecond);

void BM_ParseM3D_Sphere5000WithTangents(benchmark::State& state) {
  NMeshData sphere = Sphere();
  // Erases by position, so it relies on the order in which BuildSphere adds its streams and on
  // there being at least three. It has to come before DescribeM3D, which describes the mesh as it
  // then stands.
  sphere.streams.erase(sphere.streams.begin() + 2);  // the file asks for the tangents instead
  NM3DFileInfo info;
  DescribeM3D(sphere, info);
  info.tangentFlag = 1;
  std::vector<uint8_t> bytes;
  // Written once to memory, so the loop parses bytes and never touches the disk.
  WriteM3D(info, bytes);
  for (auto _ : state) {
    // A fresh mesh each time, so its allocation and release are part of the measured cost.
    NMeshData read;
    benchmark::DoNotOptimize(ParseM3D(bytes.data(), bytes.size(), "sphere.m3d", read));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ParseM3D_Sphere5000WithTangents)->Unit(benchmark::kMillisecond);

void BM_BuildGeoSphere(benchmark::State& state) {
  for (auto _ : state) {
    NMeshData d;
    benchmark::DoNotOptimize(NPrimGen::BuildGeoSphere(d, int(state.range(0))));
  }
}
// Two sizes ten times apart show how the build time grows with the argument.
BENCHMARK(BM_BuildGeoSphere)->Arg(4)->Arg(40)->Unit(benchmark::kMillisecond);
}  // namespace
