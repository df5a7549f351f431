#pragma once
// Times every clear and draw pass of the renderer's walk on its own with GL
// timer queries (GL_TIME_ELAPSED): the renderer calls it around each such
// pass, and the results of a frame are read once the frame is finished.
// Totals are kept per pass name with the size of the target it drew into,
// in the order the passes first ran.

#include <GL/glew.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/renderer/NRenderPass.h"
#include "engine/renderer/NRenderTarget.h"
#include "engine/renderer/NRenderer.h"

namespace bench {

class GLPassTimer {
 public:
  struct Row {
    std::string pass;
    std::string target;
    int width = 0, height = 0;
    double nanoseconds = 0.0;  // summed over the frames
    double fastest = 1e300;    // the fastest frame's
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

  // After the frame's glFinish: adds each pass's time to its row.
  void EndFrame() {
    for (size_t i = 0; i < used; ++i) {
      GLuint64 ns = 0;
      glGetQueryObjectui64v(queries[i], GL_QUERY_RESULT, &ns);
      rows[frameRows[i]].nanoseconds += double(ns);
      if (double(ns) < rows[frameRows[i]].fastest) rows[frameRows[i]].fastest = double(ns);
    }
    used = 0;
    frameRows.clear();
    ++frames;
  }

  void Reset() {
    rows.clear();
    frames = 0;
  }

  double MillisecondsPerFrame(const Row& row) const { return frames ? row.nanoseconds / frames / 1e6 : 0.0; }
  double TotalMilliseconds() const {
    double sum = 0.0;
    for (const Row& row : rows) sum += MillisecondsPerFrame(row);
    return sum;
  }

  std::vector<Row> rows;
  int frames = 0;

 private:
  static void Observe(NRenderPassInterface* pass, bool begin, void* context) {
    auto* self = static_cast<GLPassTimer*>(context);
    if (begin) {
      self->Begin(pass);
    } else {
      glEndQuery(GL_TIME_ELAPSED);
      // A software driver bins a whole target's passes into one batch and
      // draws it tile by tile, so a pass's query would span its neighbours'
      // tiles too; a flush on each side gives every pass a batch of its own.
      glFlush();
    }
  }

  void Begin(NRenderPassInterface* pass) {
    if (used == queries.size()) {
      GLuint query = 0;
      glGenQueries(1, &query);
      queries.push_back(query);
    }
    frameRows.push_back(RowFor(pass));
    glFlush();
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
    rows.push_back(Row{name ? name : "", targetName, w, h, 0.0, 1e300});
    return rows.size() - 1;
  }

  NRenderer* renderer = nullptr;
  std::vector<GLuint> queries;
  std::vector<size_t> frameRows;
  size_t used = 0;
};

}  // namespace bench
