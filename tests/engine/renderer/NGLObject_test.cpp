/*
 * Checks the registry that lists GL objects and the renderer calls that send shader values to GL.
 * Objects enter the registry when built, and ReleaseObject takes one entry out and deletes the
 * object, so a test must not leave an entry behind for memory that is gone. The uniform tests run
 * on a recorded renderer: gl.calls holds the GL calls as text, compared with an expected list,
 * order included. Texture names are resolved through the renderer's TextureLookup hook.
 */
#include "engine/renderer/NGLObject.h"

#include <gtest/gtest.h>

#include "tests/engine/renderer/RendererTestSupport.h"

namespace {
int CountListed(NGLObject* o) {
  int n = 0;
  for (NGLObject* e : NGLObjMgr::GetInstance()->objects) n += e == o;
  return n;
}
}  // namespace

TEST(NGLObjMgr, ObjectsRegisterOnCreationAndReleaseRemovesTheFirstEntry) {
  NGLObjMgr* mgr = NGLObjMgr::GetInstance();
  // Other objects may already be listed, so sizes and positions are measured from here.
  const unsigned before = mgr->objects.size();
  NGLObject* a = new NGLObjectVertexBuffer(7, false);
  NGLObject* b = new NGLObjectIndexBuffer(8, true);
  ASSERT_EQ(mgr->objects.size(), before + 2);
  EXPECT_EQ(mgr->objects[before], a);
  EXPECT_EQ(mgr->objects[before + 1], b);
  mgr->AddObject(a);  // listed twice
  NGLObjMgr::ReleaseObject(a);
  EXPECT_EQ(mgr->objects.size(), before + 2);
  EXPECT_EQ(mgr->objects[before], b);  // order of the others kept
  EXPECT_EQ(CountListed(a), 1);        // the later entry stays (a dangling pointer now)
  // From position before, the list now reads b, a. The leftover entry is erased by hand, since
  // releasing a again would delete it twice.
  mgr->objects.eraseElement(a);
  NGLObjMgr::ReleaseObject(nullptr);
  // Not listed: deleted all the same (the sanitizer sees a leak otherwise).
  mgr->objects.eraseElement(b);
  NGLObjMgr::ReleaseObject(b);
  EXPECT_EQ(mgr->objects.size(), before);
}

TEST(NGLObjMgr, ReleaseAfterTheRegistryIsGoneDeletesWithoutMakingANewOne) {
  // Shut-down destroys the registry before the renderer and the shader and
  // texture managers free what they hold.
  NGLObject* kept = new NGLObjectVertexBuffer(9, false);
  // The registry goes but the objects it listed live on; if they were deleted here, the release
  // below would free kept a second time.
  NGLObjMgr::DestroyInstance();
  ASSERT_EQ(NGLObjMgr::Instance, nullptr);
  NGLObjMgr::ReleaseObject(kept);  // the sanitizer sees a leak if it is not deleted
  EXPECT_EQ(NGLObjMgr::Instance, nullptr);
}

TEST(NGLObjMgr, TextureLockKeepsOneBufferOfFourBytesPerTexel) {
  // 4 * 2 texels at 4 bytes each make 32, so p[31] below is the last byte of the buffer.
  NGLObjectTexture* t = new NGLObjectTexture(3, 4, 2, 0x1908);
  EXPECT_EQ(t->byteSize, 32);
  uint8_t* p = t->Lock();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(t->lockBuffer, p);
  p[31] = 1;  // whole buffer writable
  t->Unlock();
  EXPECT_EQ(t->lockBuffer, nullptr);
  NGLObjMgr::ReleaseObject(t);
}

using UniformSetters = RecordedRenderer;

TEST_F(UniformSetters, VectorsAndMatricesFollowTheUniformType) {
  NGLObjectShaderParamHandle vec2(3, 0, 1, 0x8B50), vec3(4, 0, 1, 0x8B51), flt(5, 0, 1, 0x1406);
  NGLObjectShaderParamHandle mat2(6, 0, 1, 0x8B5A), mat3(7, 0, 1, 0x8B5B), mat4(8, 0, 1, 0x8B5C);
  const NVec4 v(1, 2, 3, 4);
  r->setShaderVector(&vec2, v);
  r->setShaderVector(&vec3, v);
  r->setShaderVector(&flt, v);
  NMat4 m;
  // Each element holds its own index, so the expected lists show which ones were sent: the 2 by 2
  // upload takes 0, 1, 4 and 5, and the 3 by 3 one skips 3 and 7 and stops at 10.
  for (int i = 0; i < 16; ++i) m.m[i] = float(i);
  r->setShaderMatrix(&mat2, m);
  r->setShaderMatrix(&mat3, m);
  r->setShaderMatrix(&mat4, m);
  const bool bools[3] = {true, false, true};
  r->setShaderBoolArray(&flt, bools, 3);
  r->setShaderBool(&flt, true);
  const std::vector<std::string> expected = {
      "Uniform2f(3, 1, 2)",
      "Uniform3f(4, 1, 2, 3)",
      "Uniform4f(5, 1, 2, 3, 4)",  // GL rejects this for a float; that is the caller's declaration
      "UniformMatrix2fv(6, 1, 0, 1, 4, 5)",
      "UniformMatrix3fv(7, 1, 0, 1, 2, 4, 5, 6, 8, 9, 10)",
      "UniformMatrix4fv(8, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)",
      "Uniform1iv(5, 3, 1, 0, 1)",
      "Uniform1i(5, 1)",
  };
  EXPECT_EQ(gl.calls, expected);
  // The handles listed themselves when built but live on the stack, so they are only erased from
  // the list; ReleaseObject would delete them.
  for (NGLObject* o : {static_cast<NGLObject*>(&vec2), static_cast<NGLObject*>(&vec3), static_cast<NGLObject*>(&flt),
                       static_cast<NGLObject*>(&mat2), static_cast<NGLObject*>(&mat3), static_cast<NGLObject*>(&mat4)})
    NGLObjMgr::GetInstance()->objects.eraseElement(o);
}

TEST_F(UniformSetters, NullHandlesSendNothing) {
  const NVec4 v;
  const NMat4 m;
  const int ints[2] = {1, 2};
  const float floats[2] = {1, 2};
  const bool bools[2] = {true, false};
  r->setShaderInt(nullptr, 1);
  r->setShaderIntArray(nullptr, ints, 2);
  r->setShaderFloat(nullptr, 1);
  r->setShaderFloatArray(nullptr, floats, 2);
  r->setShaderVector(nullptr, v);
  r->setShaderVectorArray(nullptr, &v, 1);
  r->setShaderMatrix(nullptr, m);
  r->setShaderMatrixArray(nullptr, &m, 1);
  r->setShaderBool(nullptr, true);
  r->setShaderBoolArray(nullptr, bools, 2);
  r->setShaderTexture(nullptr, NHashedString("Tex"));
  EXPECT_TRUE(gl.calls.empty());
}

namespace {
bool gDirty = false;
bool LookupOne(NHashedString name, NRendererTextureInfo& info) {
  if (name != NHashedString("Known")) return false;
  info.glName = 42;
  info.mipLevels = 1;
  info.targetWithMipmaps = true;
  // The renderer clears the flag through this pointer after the lookup has returned, so it must
  // point at something that outlives the call.
  info.mipmapsDirty = &gDirty;
  return true;
}
}  // namespace

TEST_F(UniformSetters, TextureBindsOncePerSamplerAndBuildsTargetMipmapsOnce) {
  NRenderer::TextureLookup = &LookupOne;
  auto* texParam = new NGLObjectShaderTextureParamHandle();
  auto* s0 = new NGLObjectShaderParamHandle(10, 0, 1, 0x8B5E);
  auto* s1 = new NGLObjectShaderParamHandle(11, 1, 1, 0x8B5E);
  s0->sampler = new NGLObjectSampler(0, NHashedString("SamplerA", true));
  s1->sampler = new NGLObjectSampler(1, NHashedString("SamplerB", true));
  texParam->samplers = {s0, s1};

  r->setShaderTexture(texParam, gNullStr);
  r->setShaderTexture(texParam, NHashedString("Unknown"));
  EXPECT_TRUE(gl.calls.empty());

  gDirty = true;
  r->setShaderTexture(texParam, NHashedString("Known"));
  // Both samplers take texture 42, on units 0 and 1. The mipmaps are built after the first bind,
  // because GL builds them for the bound texture, and the cleared flag keeps the second sampler
  // from building them again.
  const std::vector<std::string> expected = {
      "Uniform1i(10, 0)", "ActiveTexture(0x84c0)", "BindTexture(0xde1, 42)", "Hint(0x8192, 0x1102)",
      "GenerateMipmap(0xde1)", "Uniform1i(11, 1)", "ActiveTexture(0x84c1)", "BindTexture(0xde1, 42)",
  };
  EXPECT_EQ(gl.calls, expected);
  EXPECT_FALSE(gDirty);
  gl.clearCalls();
  r->setShaderTexture(texParam, NHashedString("Known"));
  EXPECT_EQ(gl.count("GenerateMipmap"), 0);

  // The samplers go first because they are reached through s0 and s1, which the next releases
  // delete.
  NGLObjMgr::ReleaseObject(s0->sampler);
  NGLObjMgr::ReleaseObject(s1->sampler);
  NGLObjMgr::ReleaseObject(s0);
  NGLObjMgr::ReleaseObject(s1);
  NGLObjMgr::ReleaseObject(texParam);
}
