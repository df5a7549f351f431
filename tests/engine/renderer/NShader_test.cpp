// Effects loaded from their file sets over the recording GL seam, and the
// shader objects, parameter lists and informants built on them.
#include "engine/renderer/NShader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/NStreamMgr.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParamInformant.h"
#include "engine/renderer/NShaderParamSet.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTechnique.h"
#include "tests/engine/renderer/RendererTestSupport.h"
#include "tests/support/MessageBoxSink.h"
#include "tests/support/TempUserFolder.h"
#include "tests/support/TestCore.h"

namespace {

// The text does not matter to the recording GL: gl.compileOk and gl.linkOk decide whether it
// builds, and gl.activeUniforms decides which uniforms it appears to have.
const char* kVS = "void main() {}";
const char* kPS = "void main() {}";

// Fixture that gives each test an empty effect folder known to the stream manager. A test first
// writes the description and pass files and sets the gl fields, then constructs an NShader,
// because loading, compiling and linking all happen in that constructor.
class Effects : public RecordedRenderer {
 protected:
  void SetUp() override {
    RecordedRenderer::SetUp();
    dir = std::filesystem::path(user.root()) / "fx";
    std::filesystem::create_directories(dir);
    // With the folder registered as a source, shaders can be asked for by bare file name.
    NStreamMgr::GetInstance()->AddSourceFolder(dir.c_str());
  }
  void TearDown() override {
    // Drops the stream manager along with its source folder, so the next test does not search this
    // test's folder.
    NStreamMgr::DestroyInstance();
    RecordedRenderer::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // shader reads it.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // Writes the three files a pass is loaded from. The prefix is effect, technique and pass joined
  // by underscores: "fx_T_P" gives fx_T_P_VS.glsl, fx_T_P_PS.glsl and fx_T_P_State.ini.
  void writePass(const std::string& prefix, const std::string& state) {
    write(prefix + "_VS.glsl", kVS);
    write(prefix + "_PS.glsl", kPS);
    write(prefix + "_State.ini", state);
  }
  // An unchecked cast; it gives null when the shader has no handle, so test that before going
  // further.
  NGLObjectShader* effectOf(NShader& s) { return static_cast<NGLObjectShader*>(s.shaderHandle); }

  // Members are destroyed in reverse order, so the folder declared first outlives the core and the
  // message box sink.
  trov_test::TempUserFolder user;
  trov_test::ScopedCore core{"EffectsTest", true};
  trov_test::RecordingMessageBoxSink boxes;
  std::filesystem::path dir;
};

// Finds the parameter set of one pass for one scope, or null when the pass has no group. Callers
// here use the result directly, so they must ask for a pass that was loaded with parameters.
NShaderParamSet* SetOf(NShader& s, void* pass, EParamScope scope) {
  NShaderParamSetWrapper** w = s.paramSetGroups(pass);
  return (w && *w) ? (*w)->sets[scope] : nullptr;
}

}  // namespace

TEST_F(Effects, DescriptionNamesTechniquesAndPassesAndTheirFiles) {
  // Tag and attribute names match in either case. The nameless pass is dropped, a technique
  // without a name is dropped together with its pass Orphan, and the unknown tag is ignored with
  // all it contains. "main" stays as a second technique although it differs from "Main" only in
  // case.
  write("sprites_GLSL.xml",
        "<TECHNIQUE Name=\"Main\"><Pass NAME=\"P0\"></Pass><pass></pass><pass name=\"P1\"></pass>"
        "<pass name=\"Missing\"></pass></TECHNIQUE>\n"
        "<technique><pass name=\"Orphan\"></pass></technique>\n"
        "<technique name=\"main\"></technique>\n"
        "<other name=\"Ignored\"><pass name=\"X\"></pass></other>\n");
  writePass("sprites_Main_P0", "[Attributes]\na = POSITION\n");
  writePass("sprites_Main_P1", "");
  write("sprites_Main_Missing_VS.glsl", kVS);  // its pixel and state files are missing

  testing::internal::CaptureStdout();
  NShader shader("sprites.xyz", NHashedString("Sprites"));  // any 4-byte ending is cut
  const std::string out = testing::internal::GetCapturedStdout();
  NGLObjectShader* effect = effectOf(shader);
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->techniques.size(), 2u);
  NGLObjectTechnique* main = effect->techniques[0];
  EXPECT_EQ(main->name, "Main");
  ASSERT_EQ(main->passes.size(), 3u);
  EXPECT_EQ(main->passes[0]->name, "P0");
  EXPECT_EQ(main->passes[1]->name, "P1");
  EXPECT_EQ(main->passes[2]->name, "Missing");
  EXPECT_EQ(effect->techniques[1]->passes.size(), 0u);

  // The missing files are reported and nothing null reaches the driver.
  EXPECT_NE(out.find("file sprites_Main_Missing_PS.glsl not found; pass skipped"), std::string::npos) << out;
  EXPECT_FALSE(main->passes[2]->valid);
  EXPECT_EQ(main->passes[2]->program(), 0u);
  // Two complete passes with two shaders each make four. The vertex file of Missing exists but is
  // not sent either, because the pass is given up as a whole.
  EXPECT_EQ(gl.count("ShaderSource"), 4);
  for (const std::string& c : gl.calls) EXPECT_EQ(c.find("null"), std::string::npos) << c;
  EXPECT_TRUE(main->passes[0]->valid);
  EXPECT_EQ(main->passes[0]->attributeMap.size(), 1u);

  // Case-insensitive technique lookup; of two equal names the first is found.
  EXPECT_EQ(r->getShaderTechniqueHandle(&shader, "MAIN"), main);
  EXPECT_EQ(r->getShaderTechniqueHandle(&shader, "Other"), nullptr);
  // The lookup by hashed name must lead to the same first technique as the lookup by handle above.
  NTechnique* t = shader.GetTechnique(NHashedString("main"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->techniqueHandle, main);

  // Order matters: the shader is set first, then one of its techniques, and beginTechnique then
  // provides the pass count that beginPass works within.
  r->setShader(&shader);
  EXPECT_TRUE(r->IsShaderActive(&shader));
  r->setTechnique(main);
  r->beginTechnique();
  // The skipped pass is counted too, so pass indices keep matching the order in the description.
  EXPECT_EQ(r->techniquePassCount, 3u);
  gl.clearCalls();
  EXPECT_TRUE(r->beginPass(1));
  EXPECT_EQ(r->currentPass, main->passes[1]);
  EXPECT_EQ(gl.count("UseProgram"), 1);
  EXPECT_FALSE(r->beginPass(2));  // skipped pass: no program made current
  // An index past the last pass fails like a skipped one. Afterwards no pass is current, and the
  // UseProgram count still stands at one from pass 1.
  EXPECT_FALSE(r->beginPass(7));
  EXPECT_EQ(r->currentPass, nullptr);
  EXPECT_EQ(gl.count("UseProgram"), 1);
}

TEST_F(Effects, MissingDescriptionGivesNoHandle) {
  const unsigned before = NGLObjMgr::GetInstance()->objects.size();
  // Starts as a non-null value so the check proves that CompileShader itself writes null on
  // failure.
  void* handle = reinterpret_cast<void*>(1);
  r->CompileShader("absent.fxo", handle);
  EXPECT_EQ(handle, nullptr);
  // An unchanged object count shows that the failed load left no half-built effect behind.
  EXPECT_EQ(NGLObjMgr::GetInstance()->objects.size(), before);
  EXPECT_TRUE(gl.calls.empty());
}

TEST_F(Effects, UniformsBecomeScopedMappingsAndSamplersTakeUnits) {
  const std::string longName(80, 'L');
  write("fx_GLSL.xml", "<technique name=\"T\"><pass name=\"P\"></pass></technique>");
  // Each uniform entry holds type, count and scope, and the type is read in either case. Gone and
  // SamplerRemoved are missing from the active uniforms below, as if the linker had dropped them,
  // so they must produce no mapping and no handle. Short lacks a scope and LonelyTex has no
  // sampler section, so both are reported and skipped. Offset has a space before its scope and is
  // expected among the material parameters, while the long name, written without one, is expected
  // under renderable.
  writePass("fx_T_P",
            "[Uniforms]\n"
            "Colour=Float,1,MatInst\n"
            "Offset=vector, 2, renderable\n"
            "Matrix=matrix,1,instance\n"
            "Gone=float,1,material\n"
            "Short=float,1\n"
            "DiffuseTex=texture,1,material\n"
            "LonelyTex=texture,1,rendinst\n" +
                longName + "=float,1,renderable\n"
                           "[SamplerA]\nTexture=DiffuseTex\n"
                           "[SamplerRemoved]\nTexture=DiffuseTex\n"
                           "[SamplerB]\nTexture=DiffuseTex\nAddressU=Clamp\n");
  // Here the test plays the linker: only names in this list count as present in the program. The
  // textures are absent because a program exposes its samplers, not the texture parameters behind
  // them.
  gl.activeUniforms = {{"Colour", 1, 0x1406},  {"Offset", 2, 0x8B52},  {"Matrix", 1, 0x8B5C},
                       {"Short", 1, 0x1406},   {"SamplerA", 1, 0x8B5E}, {"SamplerB", 1, 0x8B5E},
                       {longName, 1, 0x1406}};
  gl.uniformLocations = {{"Colour", 1}, {"Offset", 2}, {"Matrix", 3}, {"Short", 4},
                         {"SamplerA", 5}, {"SamplerB", 6}, {longName, 7}};

  testing::internal::CaptureStdout();
  NShader shader("fx.fxo", NHashedString("Fx"));
  const std::string out = testing::internal::GetCapturedStdout();
  NGLObjectTechniquePass* pass = effectOf(shader)->techniques[0]->passes[0];
  EXPECT_EQ(pass->owner, &shader);

  // Collects the mapping names of one scope. It uses the set without a null check, so the pass
  // must have parameter sets.
  auto names = [&](EParamScope scope) {
    std::vector<std::string> n;
    for (NShaderParamMapping* m : SetOf(shader, pass, scope)->mappings) n.push_back(m->name.getString());
    return n;
  };
  // Map order is by hashed id, so compare as sets.
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(names(ParamScope_Material)), sorted({"DiffuseTex", "Offset"}));
  EXPECT_EQ(names(ParamScope_MaterialInstance), std::vector<std::string>{"Colour"});
  EXPECT_EQ(names(ParamScope_Renderable), std::vector<std::string>{longName});
  EXPECT_EQ(names(ParamScope_RenderableInstance), std::vector<std::string>{"Matrix"});
  EXPECT_NE(out.find("Uniforms entry Short = \"float,1\" needs type, count and scope; skipped"), std::string::npos)
      << out;
  EXPECT_NE(out.find("texture parameter LonelyTex is shown through no sampler; skipped"), std::string::npos) << out;

  // Texture parameters are in this set as well, so DiffuseTex also needs a handle, though it is no
  // uniform itself.
  for (NShaderParamMapping* m : SetOf(shader, pass, ParamScope_Material)->mappings) {
    EXPECT_NE(m->handle, nullptr);
    if (m->name == NHashedString("Offset")) {
      EXPECT_EQ(m->type, ShaderParam_Vector);
      EXPECT_EQ(m->count, 2);
    }
  }
  // Index 0 is enough because the check above expects Colour to be alone in its scope.
  NShaderParamMapping* colour = SetOf(shader, pass, ParamScope_MaterialInstance)->mappings[0];
  EXPECT_EQ(colour->type, ShaderParam_Float);
  EXPECT_EQ(colour->count, 1);
  // The location 1 comes from gl.uniformLocations, which proves the handle asked the program for
  // it.
  EXPECT_EQ(static_cast<NGLObjectShaderParamHandle*>(colour->handle)->location(), 1);
  // A name longer than 64 bytes keeps its handle.
  EXPECT_NE(SetOf(shader, pass, ParamScope_Renderable)->mappings[0]->handle, nullptr);

  // One texture parameter shown through both active samplers, units 0 and 1.
  auto* texture = dynamic_cast<NGLObjectShaderTextureParamHandle*>(r->getShaderParamHandle(pass, "DiffuseTex"));
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->samplers.size(), 2u);
  // Which sampler comes first is not fixed, so the units are sorted before comparing. Units 0 and
  // 1 also show that SamplerRemoved used none up.
  std::vector<int> units = {texture->samplers[0]->sampler->unit, texture->samplers[1]->sampler->unit};
  std::sort(units.begin(), units.end());
  EXPECT_EQ(units, (std::vector<int>{0, 1}));
  // A sampler the program does not have cannot be reached by name.
  EXPECT_EQ(r->getShaderParamHandle(pass, "SamplerRemoved"), nullptr);
  EXPECT_EQ(r->getShaderParamHandle(pass, "colour"), nullptr);  // handles are case-sensitive
}

TEST_F(Effects, CompileAndLinkFailuresAreReportedAndThePassSkipped) {
  write("bad_GLSL.xml", "<technique name=\"T\"><pass name=\"P\"></pass></technique>");
  writePass("bad_T_P", "");
  struct Case {
    bool compileOk, linkOk;
    const char* title;
    const char* message;
    const char* logLine;
  };
  // Each failure is told twice: a message box with the details on separate lines, and a single log
  // line saying that the pass is skipped. The first row fails at compiling, the second compiles
  // and fails at linking.
  const Case kCases[] = {
      {false, false, "GLSL Shader Compile Error",
       "Error in vertex shader compilation.\n\nSource file: bad_T_P_VS.glsl\nTechnique: T\nPass: P\n\nbad shader",
       "GLSL Shader Compile Error: vertex shader bad_T_P_VS.glsl (technique T, pass P) is skipped: bad shader"},
      {true, false, "GLSL Program Link Error",
       "Error in shader linking.\n\nSource files: bad_T_P_VS.glsl / bad_T_P_PS.glsl\nTechnique: T\nPass: P\n\nbad "
       "link",
       "GLSL Program Link Error: bad_T_P_VS.glsl / bad_T_P_PS.glsl (technique T, pass P) is skipped: bad link"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.title);
    // Both flags must be set before the shader is constructed, since that is when they are
    // consulted.
    gl.compileOk = c.compileOk;
    gl.linkOk = c.linkOk;
    // The sink lives as long as the test, so boxes from the previous row have to go before index 0
    // is read.
    boxes.boxes.clear();
    testing::internal::CaptureStdout();
    NShader shader("bad.fxo", NHashedString("Bad"));
    const std::string out = testing::internal::GetCapturedStdout();
    // At least one, because the compile row gives a box for each of the two shaders; the exact
    // number is checked after the loop.
    ASSERT_GE(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, c.title);
    EXPECT_EQ(boxes.boxes[0].message, c.message);
    EXPECT_EQ(boxes.boxes[0].style, MBStyle_Error);
    EXPECT_NE(out.find(c.logLine), std::string::npos) << out;
    NGLObjectTechniquePass* pass = effectOf(shader)->techniques[0]->passes[0];
    EXPECT_FALSE(pass->valid);
    EXPECT_NE(pass->program(), 0u);  // GL names kept, freed with the effect
  }
  // Two compile failures give two boxes (vertex and pixel) and no link box.
  gl.compileOk = false;
  boxes.boxes.clear();
  NShader shader("bad.fxo", NHashedString("Bad2"));
  // linkOk is still false from the last row, so a link attempt would have added a third box.
  // Having exactly two shows that a failed compile stops the pass before any link error is
  // reported.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  // Searching backwards from position 0 can only match at the start, so this tests how the message
  // begins.
  EXPECT_EQ(boxes.boxes[1].message.rfind("Error in pixel shader compilation.", 0), 0u);
}

TEST_F(Effects, FreeingAnEffectDeletesItsProgramsAndReleasesEveryObject) {
  write("fx_GLSL.xml", "<technique name=\"T\"><pass name=\"A\"></pass><pass name=\"B\"></pass></technique>");
  const char* state = "[Uniforms]\nColour=float,1,material\nTex=texture,1,material\n[Sampler]\nTexture=Tex\n";
  // Both passes get the same state on purpose: equal parameter names must still not share mappings
  // or handles between passes.
  writePass("fx_T_A", state);
  writePass("fx_T_B", state);
  gl.activeUniforms = {{"Colour", 1, 0x1406}, {"Sampler", 1, 0x8B5E}};
  gl.uniformLocations = {{"Colour", 1}, {"Sampler", 2}};
  // The manager may already hold other objects, so the counts are compared with this starting
  // value.
  const unsigned before = NGLObjMgr::GetInstance()->objects.size();
  {
    // The inner block ends the shader's life before the checks below, which look at what its
    // destructor did.
    NShader shader("fx.fxo", NHashedString("Fx"));
    // effect, technique, 2 passes, and per pass 2 uniform handles, 1 texture handle, 1 sampler
    EXPECT_EQ(NGLObjMgr::GetInstance()->objects.size(), before + 4 + 2 * 4);
    // Each pass has its own mapping and handle for the same name.
    NGLObjectTechnique* t = effectOf(shader)->techniques[0];
    NShaderParamSet* a = SetOf(shader, t->passes[0], ParamScope_Material);
    NShaderParamSet* b = SetOf(shader, t->passes[1], ParamScope_Material);
    ASSERT_EQ(a->mappings.size(), 2u);
    ASSERT_EQ(b->mappings.size(), 2u);
    // Both sets hold the same names, so index 0 is the same parameter in each; only the handles
    // may differ.
    EXPECT_NE(a->mappings[0]->handle, b->mappings[0]->handle);
    // Cleared as the last step of the block, so the counts that follow come from freeing alone.
    gl.clearCalls();
  }
  EXPECT_EQ(NGLObjMgr::GetInstance()->objects.size(), before);
  // Two programs with two shaders each: four detached, four deleted, and one program deletion per
  // pass.
  EXPECT_EQ(gl.count("DetachShader"), 4);
  EXPECT_EQ(gl.count("DeleteProgram"), 2);
  EXPECT_EQ(gl.count("DeleteShader"), 4);
}

namespace {
// Answers for a single parameter name and leaves every other name to the base class, which asks
// the deferred informant.
class NamedInformant : public NShaderParamInformant {
 public:
  NamedInformant(const char* knows, float value) : name(knows), v(value) {}
  // Returns true once the value is set. The asker is handed on unchanged, so whoever finally
  // answers sees the informant that was asked first, not its neighbour in the chain.
  bool SetParam(NShaderParamMapping* m, NHashedString pass, NShaderParamInformant* asker) override {
    if (m->name == name) {
      // Kept so the test can see which informant the question started from.
      lastAsker = asker;
      m->SetFloatValue(v);
      return true;
    }
    return NShaderParamInformant::SetParam(m, pass, asker);
  }
  NHashedString name;
  float v;
  NShaderParamInformant* lastAsker = nullptr;
};
}  // namespace

TEST_F(Effects, InformantChainsAnswerByNameAndPassTheAskerDown) {
  write("fx_GLSL.xml", "<technique name=\"T\"><pass name=\"P\"></pass></technique>");
  writePass("fx_T_P", "[Uniforms]\nA=float,1,material\nC=float,1,material\nNobody=float,1,material\n");
  gl.activeUniforms = {{"A", 1, 0x1406}, {"C", 1, 0x1406}, {"Nobody", 1, 0x1406}};
  gl.uniformLocations = {{"A", 1}, {"C", 3}, {"Nobody", 4}};
  NShader shader("fx.fxo", NHashedString("Fx"));
  void* pass = effectOf(shader)->techniques[0]->passes[0];
  // A parameter travels from a to b to c until one knows it. The pass has no uniform named B, so b
  // is only a link that has to pass questions on.
  NamedInformant a("A", 1.5f), b("B", 2.5f), c("C", 3.5f);
  a.SetDeferredSPI(&b);
  b.SetDeferredSPI(&c);
  // Setup calls are dropped so that only the uniforms sent by AssignParams are looked at.
  gl.clearCalls();
  // AssignParams reports through this flag: it stays false for a scope without parameters and
  // turns true once something was set.
  bool assigned = false;
  shader.AssignParams(ParamScope_Renderable, &a, gNullStr, assigned, pass);  // empty scope
  EXPECT_FALSE(assigned);
  shader.AssignParams(ParamScope_Material, &a, gNullStr, assigned, pass);
  EXPECT_TRUE(assigned);
  EXPECT_TRUE(gl.has("Uniform1f(1, 1.5)"));
  EXPECT_TRUE(gl.has("Uniform1f(3, 3.5)"));  // only C knows it, three links down
  EXPECT_EQ(gl.count("Uniform1f(4"), 0);      // nobody knows it: not sent
  EXPECT_EQ(c.lastAsker, &a);
  // Without a deferred informant the chain ends here, so an unknown name gives false instead of
  // being passed on.
  NamedInformant lone("X", 0);
  EXPECT_FALSE(lone.SetParam(SetOf(shader, pass, ParamScope_Material)->mappings[0], gNullStr, &lone));
}

TEST(NShaderParamInformant, DeferredChainsRefuseLoopsAndMoreThanTenMembers) {
  // The vector is never resized after this, so the pointers between its members stay valid.
  // Element 0 is left out of the chain.
  std::vector<NShaderParamInformant> chain(12);
  // chain[1] -> chain[2] -> ... -> chain[11]: eleven members from chain[1].
  for (size_t i = 1; i + 1 < chain.size(); ++i) chain[i].SetDeferredSPI(&chain[i + 1]);
  NShaderParamInformant head;
  // The limit applies to the chain being attached, not counting the head: chain[2] to chain[11]
  // are ten members, chain[1] to chain[11] are eleven.
  head.SetDeferredSPI(&chain[2]);  // ten members: accepted
  EXPECT_EQ(head.GetDeferredSPI(), &chain[2]);
  head.SetDeferredSPI(&chain[1]);  // eleven: refused, the old link stays
  EXPECT_EQ(head.GetDeferredSPI(), &chain[2]);
  chain[11].SetDeferredSPI(&chain[10]);  // would loop back through itself
  EXPECT_EQ(chain[11].GetDeferredSPI(), nullptr);
  // An informant cannot defer to itself either; the refusal leaves the link to chain[6] as it was.
  chain[5].SetDeferredSPI(&chain[5]);
  EXPECT_EQ(chain[5].GetDeferredSPI(), &chain[6]);
  // Null is accepted and cuts the chain.
  head.SetDeferredSPI(nullptr);
  EXPECT_EQ(head.GetDeferredSPI(), nullptr);
}

namespace {
// Holds the texture name last bound to each mapping, at most one entry per mapping.
std::map<NShaderParamMapping*, NHashedString> gRecords;
// Takes the place of the texture binding hook. An empty name means the binding is withdrawn, so
// the record is removed instead of being stored empty.
void RecordBinding(NShaderParamMapping* m, NHashedString name) {
  if (name == gNullStr)
    gRecords.erase(m);
  else
    gRecords[m] = name;
}
}  // namespace

TEST_F(Effects, ShadersAreSharedByNameAndUnloadedByCount) {
  // The hook is a static member shared by all mappings, which is why the test sets it back to null
  // at its end; otherwise later tests would keep writing to gRecords.
  NShaderParamMapping::BindTextureToParam = &RecordBinding;
  write("a_GLSL.xml", "<technique name=\"T\"><pass name=\"P\"></pass></technique>");
  write("b_GLSL.xml", "<technique name=\"T\"><pass name=\"P\"></pass></technique>");
  writePass("a_T_P", "[Uniforms]\nTex=texture,1,material\n[S]\nTexture=Tex\n");
  writePass("b_T_P", "");
  gl.activeUniforms = {{"S", 1, 0x8B5E}};
  gl.uniformLocations = {{"S", 1}};
  NShaderMgr* mgr = NShaderMgr::GetInstance();
  // A null file name gives no shader and must not occupy the name, since the next load under it
  // succeeds.
  EXPECT_EQ(mgr->loadShader(nullptr, NHashedString("Shared")), nullptr);
  // The first load creates the shader with a count of one. The two loads below raise it to three,
  // even the one that asks for a different file, so three unloads are needed.
  NShader* first = r->loadShader("a.fxo", NHashedString("Shared"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, NHashedString("Shared"));
  testing::internal::CaptureStdout();
  NShader* again = r->loadShader("a.fxo", NHashedString("Shared"));
  NShader* other = r->loadShader("b.fxo", NHashedString("Shared"));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(again, first);
  EXPECT_EQ(other, first);  // the held shader, whatever file was asked for
  EXPECT_EQ(out.find("a.fxo asked for"), std::string::npos) << out;  // same file: quiet
  EXPECT_NE(out.find("b.fxo asked for as \"Shared\" is already held from a.fxo"), std::string::npos) << out;

  void* pass = static_cast<NGLObjectShader*>(first->shaderHandle)->techniques[0]->passes[0];
  NShaderParamMapping* tex = SetOf(*first, pass, ParamScope_Material)->mappings[0];
  // Setting a texture name calls the hook, which leaves one record for this mapping.
  tex->SetStringValue(NHashedString("Stone"));
  EXPECT_EQ(gRecords.size(), 1u);
  // The clone belongs to the caller, who deletes it. It shares the original's handle but must not
  // appear among the bindings.
  NShaderParamMapping* clone = tex->Clone();
  EXPECT_EQ(gRecords.count(clone), 0u);  // a clone carries no record
  EXPECT_EQ(clone->handle, tex->handle);
  delete clone;

  r->unloadShader(NHashedString("Shared"));  // 3 -> 2, records dropped all the same
  EXPECT_TRUE(gRecords.empty());
  EXPECT_TRUE(mgr->isLoaded(NHashedString("Shared")));
  // This takes the count from 2 to 1, so the shader stays held. Unloading the unknown name next
  // must not touch it.
  r->unloadShader(NHashedString("Shared"));
  r->unloadShader(NHashedString("Unknown"));
  EXPECT_EQ(mgr->get(NHashedString("Shared")), first);
  // The last unload brings the count to zero and the name is released, so first must not be used
  // from here on.
  r->unloadShader(NHashedString("Shared"));
  EXPECT_FALSE(mgr->isLoaded(NHashedString("Shared")));
  EXPECT_EQ(mgr->get(NHashedString("Shared")), nullptr);
  NShaderMgr::DestroyInstance();
  // Destroying the manager a second time, when there is none left, must do no harm.
  NShaderMgr::DestroyInstance();
  NShaderParamMapping::BindTextureToParam = nullptr;
}
