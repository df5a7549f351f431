#pragma once
// A renderer over the recording GL seam, fresh for each test.

#include <gtest/gtest.h>

#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShaderMgr.h"
#include "tests/support/GLRecorder.h"

class RecordedRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    r = NRenderer::GetInstance();
    r->SetGLApi(&gl);
  }
  void TearDown() override {
    NShaderMgr::DestroyInstance();
    NRenderer::DestroyInstance();
    NRenderer::TextureLookup = nullptr;
  }

  trov_test::GLRecorder gl;
  NRenderer* r = nullptr;
};
