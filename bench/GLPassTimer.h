#pragma once
// Times every clear and draw pass of the renderer's walk on its own: the
// renderer calls it around each such pass, and the results of a frame are
// read once the frame is finished. Totals are kept per pass name with the
// size of the target it drew into, in the order the passes first ran.
//
// Two times a pass:
// - its drawing, by a GL timer query (GL_TIME_ELAPSED) around it: on a
//   software driver, the time its drawing threads took over the pass's
//   tiles;
// - its whole share of the frame's wall time: from the end of the pass
//   before (or the start of the frame) to the pass's end, each pass ended by
//   glFinish. This holds the walk, the switch of target, the driver's work
//   on the calling thread (vertex shading, binning the triangles into
//   tiles), handing the tiles to the drawing threads and waiting for the
//   last of them, so the passes' shares add up to the frame;
// and the processor time of all the process's threads over that share, the
// work the pass costs, which a busy machine stretches far less than the
// wall time.
//
// A draw pass with nothing to draw (NRendererServices::DrawsAnything) is
// not timed on its own (its query and finish would cost a round of the
// drawing threads that the frame without the timers never pays): its walk
// goes to the next pass timed.

#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ProcessClock.h"
#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NRendererServices.h"

namespace bench {

class GLPassTimer {
 public:
  struct Row {
    std::string pass;
    std::string target;
    int width = 0, height = 0;
    double nanoseconds = 0.0;  // drawing, summed over the frames
    double fastest = 1e300;    // the fastest frame's drawing
    double wallNanoseconds = 0.0;  // the share of the frame, summed
    double cpuNanoseconds = 0.0;   // the processor time of that share, summed
  };

  // False when the context has no timer queries.
  static bool Available() { return GLEW_ARB_timer_query || GLEW_VERSION_3_3; }

  void Attach(NRenderer* renderer) {
    renderer->passObserver = &GLPassTimer::Observe;
    renderer->passObserverContext = this;
    this->renderer = renderer;
  }
  void Detach() {
    if (!renderer) return;
    renderer->passObserver = nullptr;
    renderer->passObserverContext = nullptr;
    renderer = nullptr;
  }
  ~GLPassTimer() {
    Detach();
    if (!queries.empty()) glDeleteQueries(GLsizei(queries.size()), queries.data());
  }

  // Before the frame's first pass: the first pass's share starts here.
  void BeginFrame() {
    glFinish();
    lastEnd = Clock::now();
    lastCPU = ProcessCPUNanoseconds();
  }

  // After the frame's glFinish: adds each pass's times to its row.
  void EndFrame() {
    for (size_t i = 0; i < used; ++i) {
      GLuint64 ns = 0;
      glGetQueryObjectui64v(queries[i], GL_QUERY_RESULT, &ns);
      Row& row = rows[frameRows[i]];
      row.nanoseconds += double(ns);
      if (double(ns) < row.fastest) row.fastest = double(ns);
      row.wallNanoseconds += frameWalls[i];
      row.cpuNanoseconds += frameCPU[i];
    }
    used = 0;
    frameRows.clear();
    frameWalls.clear();
    frameCPU.clear();
    ++frames;
  }

  void Reset() {
    rows.clear();
    frames = 0;
  }

  double MillisecondsPerFrame(const Row& row) const { return frames ? row.nanoseconds / frames / 1e6 : 0.0; }
  double WallMillisecondsPerFrame(const Row& row) const {
    return frames ? row.wallNanoseconds / frames / 1e6 : 0.0;
  }
  double CPUMillisecondsPerFrame(const Row& row) const { return frames ? row.cpuNanoseconds / frames / 1e6 : 0.0; }
  double TotalMilliseconds() const {
    double sum = 0.0;
    for (const Row& row : rows) sum += MillisecondsPerFrame(row);
    return sum;
  }
  double TotalWallMilliseconds() const {
    double sum = 0.0;
    for (const Row& row : rows) sum += WallMillisecondsPerFrame(row);
    return sum;
  }

  std::vector<Row> rows;
  int frames = 0;

 private:
  using Clock = std::chrono::steady_clock;

  static void Observe(NRenderPassInterface* pass, bool begin, void* context) {
    auto* self = static_cast<GLPassTimer*>(context);
    if (begin) {
      self->skipping =
          pass->IsA(NRenderPass_DrawGroups::StaticGetClassName()) && !NRendererServices::DrawsAnything(pass);
      if (!self->skipping) self->Begin(pass);
    } else if (!self->skipping) {
      glEndQuery(GL_TIME_ELAPSED);
      // A software driver bins a whole target's passes into one batch and
      // draws it tile by tile, so a pass's query would span its neighbours'
      // tiles too; finishing each pass gives it a batch of its own.
      glFinish();
      const Clock::time_point now = Clock::now();
      self->frameWalls.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - self->lastEnd).count()));
      self->lastEnd = now;
      const double cpu = ProcessCPUNanoseconds();
      self->frameCPU.push_back(cpu - self->lastCPU);
      self->lastCPU = cpu;
    }
  }

  static double ProcessCPUNanoseconds() { return ProcessCPUMilliseconds() * 1e6; }

  void Begin(NRenderPassInterface* pass) {
    if (used == queries.size()) {
      GLuint query = 0;
      glGenQueries(1, &query);
      queries.push_back(query);
    }
    frameRows.push_back(RowFor(pass));
    glBeginQuery(GL_TIME_ELAPSED, queries[used++]);
  }

  size_t RowFor(NRenderPassInterface* pass) {
    const char* name = pass->name.getString();
    NRenderTarget* target = renderer->renderCache.currentTarget;
    std::string targetName = "back buffer";
    int w = renderer->backBufferWidth, h = renderer->backBufferHeight;
    if (target) {
      const char* t = target->name.getString();
      targetName = t ? t : "(unnamed)";
      w = target->width;
      h = target->height;
    }
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].pass == (name ? name : "") && rows[i].target == targetName) return i;
    rows.push_back(Row{name ? name : "", targetName, w, h, 0.0, 1e300, 0.0});
    return rows.size() - 1;
  }

  NRenderer* renderer = nullptr;
  std::vector<GLuint> queries;
  std::vector<size_t> frameRows;
  std::vector<double> frameWalls, frameCPU;
  Clock::time_point lastEnd = Clock::now();
  double lastCPU = 0.0;
  size_t used = 0;
  bool skipping = false;
};

}  // namespace bench
