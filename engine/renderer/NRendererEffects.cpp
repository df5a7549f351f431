// Effects of NRenderer: loading and compiling effect file sets, building
// parameter handles, selecting techniques and passes, and applying the
// render and sampler states of a pass.
#include <GL/glew.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "engine/core/NLogger.h"
#include "engine/core/NMessageBox.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NStreamMgr.h"
#include "engine/deffile/NXMLTools.h"
#include "engine/renderer/NGLApi.h"
#include "engine/renderer/NGLObject.h"
#include "engine/renderer/NRenderer.h"
#include "engine/renderer/NShader.h"
#include "engine/renderer/NShaderMgr.h"
#include "engine/renderer/NShaderParamSet.h"
#include "engine/renderer/NShaderParams.h"
#include "engine/renderer/NTechnique.h"

namespace {

// The value of the last attribute called "name", in any case; empty if none.
NString NameAttribute(const NXMLTree* tree) {
  NString name;
  for (const NXMLAttribute* a : tree->attributes)
    if (a && a->name.text && strcasecmp(a->name.text, "name") == 0) name = a->value;
  return name;
}

bool IsElement(const NXMLTree* tree, const char* name) {
  return tree && tree->name.text && strcasecmp(tree->name.text, name) == 0;
}

// Owns the text that ReadWhole fills in and frees it on every way out. missing() asks for a buffer
// and a size of 0 or more, so an empty text that has a buffer still counts as present.
struct FileText {
  char* data = nullptr;
  int size = -1;
  ~FileText() { delete[] data; }
  bool missing() const { return !data || size < 0; }
};

void ReadWhole(const NString& name, FileText& out) {
  NStreamMgr::GetInstance()->ReadContentsAllocChar(name.text, out.data, out.size,
                                                   SourceFlag_Packs | SourceFlag_Folders, true);
}

// Driver logs end in a line break; the log line should not.
std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::vector<char> InfoLogBuffer(int32_t length) {
  if (length < 1) length = 1;
  // The driver's length is kept between 1 byte and 1 MiB. The spare byte is zero and callers pass
  // size() - 1 as the room, so the text stays terminated even when the log fills it.
  if (length > (1 << 20)) length = 1 << 20;
  std::vector<char> buffer(size_t(length) + 1, 0);
  return buffer;
}

}  // namespace

// Reads the description beside the given file, creates the techniques and passes it names, then
// compiles them. The handle stays null only when there is no file name or no description; a pass
// that fails is kept with valid false, so the effect still loads and beginPass refuses that pass
// alone.
void NRenderer::CompileShader(const char* fileName, void*& handle) {
  handle = nullptr;
  if (!fileName) return;
  const size_t length = std::strlen(fileName);
  // The last four characters are taken as the extension: abcd.xyz gives abcd and the description
  // abcd_GLSL.xml.
  const NString base(fileName, length >= 4 ? int(length - 4) : 0);
  const NString description = base + "_GLSL.xml";
  FileText text;
  ReadWhole(description, text);
  if (text.missing()) return;

  NGLObjectShader* effect = new NGLObjectShader();
  NUtilVector<NXMLTree*> trees;
  NXMLFile::ParseTreesFromText(trees, text.data, text.size, nullptr);
  for (NXMLTree* tree : trees) {
    if (!IsElement(tree, "technique")) continue;
    const NString techniqueName = NameAttribute(tree);
    if (techniqueName.length <= 0) continue;
    NGLObjectTechnique* technique = new NGLObjectTechnique(techniqueName);
    effect->techniques.push_back(technique);
    for (NXMLTree* child : tree->children) {
      if (!IsElement(child, "pass")) continue;
      const NString passName = NameAttribute(child);
      if (passName.length <= 0) continue;
      technique->passes.push_back(new NGLObjectTechniquePass(passName));
    }
  }
  for (NXMLTree* tree : trees) delete tree;

  for (NGLObjectTechnique* technique : effect->techniques)
    for (NGLObjectTechniquePass* pass : technique->passes) compilePass(base, technique, pass);
  handle = effect;
}

// Compiles one stage and returns its GL name even after a failure, so that compilePass can still
// store it and FreeShader can delete it. A failure sets ok to false; success leaves ok alone, so
// an error in the first stage survives a good second one.
uint32_t NRenderer::compileStage(uint32_t type, const char* text, int32_t length, const NString& file,
                                 NGLObjectTechnique* technique, NGLObjectTechniquePass* pass, bool& ok) {
  const uint32_t shader = gl->CreateShader(type);
  gl->ShaderSource(shader, text, length);
  gl->CompileShader(shader);
  int32_t status = 0;
  gl->GetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return shader;
  ok = false;
  int32_t logLength = 0;
  gl->GetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  std::vector<char> log = InfoLogBuffer(logLength);
  gl->GetShaderInfoLog(shader, int32_t(log.size() - 1), log.data());
  const bool vertex = type == GL_VERTEX_SHADER;
  NString message = NString(vertex ? "Error in vertex shader compilation.\n\nSource file: "
                                   : "Error in pixel shader compilation.\n\nSource file: ") +
                    file + "\nTechnique: " + technique->name + "\nPass: " + pass->name + "\n\n" + log.data();
  NLog("GLSL Shader Compile Error: %s shader %s (technique %s, pass %s) is skipped: %s",
       vertex ? "vertex" : "pixel", PrintablePath(file.text).c_str(), technique->name.text, pass->name.text,
       Trimmed(log.data()).c_str());
  NMessageBox::Show(message.text, "GLSL Shader Compile Error", MBStyle_Error);
  return shader;
}

// Builds one program from three files named after the effect: base abcd, technique Main and pass
// First read abcd_Main_First_VS.glsl, abcd_Main_First_PS.glsl and abcd_Main_First_State.ini. All
// three must exist. The pass becomes valid only if both stages compile and the program links.
void NRenderer::compilePass(const NString& base, NGLObjectTechnique* technique, NGLObjectTechniquePass* pass) {
  const NString prefix = base + "_" + technique->name + "_" + pass->name;
  const NString vertexFile = prefix + "_VS.glsl";
  const NString pixelFile = prefix + "_PS.glsl";
  const NString stateFile = prefix + "_State.ini";
  FileText vertexText, pixelText, stateText;
  ReadWhole(vertexFile, vertexText);
  ReadWhole(pixelFile, pixelText);
  ReadWhole(stateFile, stateText);
  const NString* missing = vertexText.missing() ? &vertexFile
                           : pixelText.missing() ? &pixelFile
                           : stateText.missing() ? &stateFile
                                                 : nullptr;
  if (missing) {
    // Nothing to hand the driver: the pass stays without a program.
    NLog("Effect %s: technique %s, pass %s: file %s not found; pass skipped",
         PrintablePath(base.text).c_str(), technique->name.text, pass->name.text,
         PrintablePath(missing->text).c_str());
    pass->valid = false;
    return;
  }

  // The state file is loaded first and the three maps are built after it. setVertexBuffer reads
  // the attributes, UpdateRenderStates the render states, and getShaderInfo and
  // UpdateTextureStates the sampler sections.
  pass->stateFile.BuildINIFile(stateText.data, stateText.size, true, true);
  pass->BuildAttributeMap();
  pass->BuildRenderStateMap();
  pass->BuildTextureStateMap();

  bool ok = true;
  const uint32_t vs = compileStage(GL_VERTEX_SHADER, vertexText.data, vertexText.size, vertexFile, technique, pass, ok);
  const uint32_t ps = compileStage(GL_FRAGMENT_SHADER, pixelText.data, pixelText.size, pixelFile, technique, pass, ok);
  const uint32_t program = gl->CreateProgram();
  gl->AttachShader(program, vs);
  gl->AttachShader(program, ps);
  gl->LinkProgram(program);
  int32_t status = 0;
  gl->GetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    int32_t logLength = 0;
    gl->GetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<char> log = InfoLogBuffer(logLength);
    gl->GetProgramInfoLog(program, int32_t(log.size() - 1), log.data());
    // A failed compile already said why; the link failure follows from it.
    if (ok) {
      NString message = NString("Error in shader linking.\n\nSource files: ") + vertexFile + " / " + pixelFile +
                        "\nTechnique: " + technique->name + "\nPass: " + pass->name + "\n\n" + log.data();
      NLog("GLSL Program Link Error: %s / %s (technique %s, pass %s) is skipped: %s",
           PrintablePath(vertexFile.text).c_str(), PrintablePath(pixelFile.text).c_str(),
           technique->name.text, pass->name.text, Trimmed(log.data()).c_str());
      NMessageBox::Show(message.text, "GLSL Program Link Error", MBStyle_Error);
    }
    ok = false;
  }
  // Stored for a failed pass as well: FreeShader finds the GL objects to delete through these
  // names, while valid keeps the program out of use.
  pass->glName = program;
  pass->vertexShader = vs;
  pass->pixelShader = ps;
  pass->valid = ok;
}

namespace {

// Splits at every ',' without trimming.
std::vector<std::string> SplitPieces(const char* text) {
  // Starts with one piece, so empty text gives a single empty piece, and every comma adds one:
  // a,,b gives a, an empty piece and b.
  std::vector<std::string> pieces(1);
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c == ',')
      pieces.emplace_back();
    else
      pieces.back() += *c;
  }
  return pieces;
}

int ReadCount(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  long value = 0;
  // No further digit is taken once the value reaches 214748364, so the result fits an int: the
  // largest possible step is 214748363 * 10 + 9 = 2147483639. A longer number is cut, and eleven
  // nines read as 999999999.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 0x7fffffff / 10) {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  return int(value);
}

}  // namespace

// Turns a compiled effect into what the shader object works with: a technique for each one in the
// effect, and for each pass a table of parameter handles and a set of mappings by scope. The three
// steps per pass build on each other, since samplers look up the uniform handles and declared
// textures look up the sampler parameters. An invalid pass gets a wrapper with no mappings added.
void NRenderer::getShaderInfo(NShader* shader, NHashedString, void* handle) {
  NGLObjectShader* effect = static_cast<NGLObjectShader*>(handle);
  if (!shader || !effect) return;
  for (NGLObjectTechnique* technique : effect->techniques)
    shader->AddTechnique(new NTechnique(shader, NHashedString(technique->name.text)));

  const NHashedString textureKey("Texture", true);
  const NHashedString uniformsKey("Uniforms", true);
  for (NGLObjectTechnique* technique : effect->techniques) {
    for (NGLObjectTechniquePass* pass : technique->passes) {
      pass->owner = shader;
      NShaderParamSetWrapper* wrapper = new NShaderParamSetWrapper();
      if (NShaderParamSetWrapper** old = shader->paramSetGroups(static_cast<void*>(pass))) delete *old;
      shader->paramSetGroups.insert(wrapper, static_cast<void*>(pass));
      if (!pass->valid) continue;
      const uint32_t program = pass->program();

      // Uniform handles, named exactly as the driver reports them.
      int32_t uniformCount = 0, maxLength = 0;
      gl->GetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniformCount);
      gl->GetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
      if (maxLength < 1) maxLength = 1;
      if (maxLength > 4096) maxLength = 4096;
      std::vector<char> nameBuffer(size_t(maxLength) + 1, 0);
      for (int32_t i = 0; i < uniformCount; ++i) {
        int32_t size = 0;
        uint32_t type = 0;
        nameBuffer[0] = 0;
        gl->GetActiveUniform(program, uint32_t(i), maxLength, &size, &type, nameBuffer.data());
        if (std::strlen(nameBuffer.data()) > size_t(NHashedStringTable::kMaxLength)) {
          NLog("Effect pass %s: uniform name longer than %d bytes skipped", pass->name.text,
               NHashedStringTable::kMaxLength);
          continue;
        }
        const int32_t location = gl->GetUniformLocation(program, nameBuffer.data());
        // Built-in uniforms are reported as active but have no location, so nothing could be set
        // through them.
        if (location == -1) continue;
        pass->paramHandles.insert(new NGLObjectShaderParamHandle(location, i, size, type),
                                  NHashedString(nameBuffer.data(), true));
      }

      // Samplers: units counted per pass over the sampler uniforms in use.
      int32_t unit = 0;
      for (auto& section : pass->textureStateMap) {
        const NHashedString* textureName = section.value(textureKey);
        // Several samplers may name the same texture parameter; they then share one handle, and
        // setShaderTexture binds the texture to the unit of each. A section without a Texture
        // entry is filed under gNullStr.
        const NHashedString parameter = textureName ? *textureName : gNullStr;
        NGLObjectShaderTextureParamHandle* textureParam = nullptr;
        if (NGLObjectShaderParamHandle** existing = pass->paramHandles(parameter)) {
          textureParam = dynamic_cast<NGLObjectShaderTextureParamHandle*>(*existing);
          if (!textureParam) {
            NLog("Effect pass %s: texture parameter %s has the name of a uniform; sampler %s skipped",
                 pass->name.text, parameter.getString(), section.key.getString());
            continue;
          }
        } else {
          textureParam = new NGLObjectShaderTextureParamHandle();
          pass->paramHandles.insert(textureParam, parameter);
        }
        const char* samplerName = section.key.getString();
        if (!samplerName || gl->GetUniformLocation(program, samplerName) == -1) continue;
        NGLObjectShaderParamHandle** samplerUniform = pass->paramHandles(section.key);
        // GL also finds a location for names that the list of active uniforms spells differently,
        // such as an array without its [0], so a location does not prove that a handle exists. The
        // last test catches a sampler named like its own texture parameter, where the entry found
        // is that parameter.
        if (!samplerUniform || !*samplerUniform || *samplerUniform == textureParam) {
          NLog("Effect pass %s: sampler %s is no active uniform of its own; skipped", pass->name.text, samplerName);
          continue;
        }
        (*samplerUniform)->sampler = new NGLObjectSampler(unit, section.key);
        textureParam->samplers.push_back(*samplerUniform);
        // Counted only for samplers that are kept, so the units of a pass run from 0 without gaps:
        // if the second of three is skipped, the other two get 0 and 1.
        ++unit;
      }

      // Declared parameters, one list per scope.
      const NUtilMap<NString, NHashedString>* uniforms = pass->stateFile.Sections(uniformsKey);
      if (!uniforms) continue;
      for (const auto& entry : *uniforms) {
        const char* key = entry.key.getString();
        const std::vector<std::string> pieces = SplitPieces(entry.value.text);
        if (pieces.size() < 3) {
          NLog("Effect pass %s: Uniforms entry %s = \"%s\" needs type, count and scope; skipped", pass->name.text,
               key ? key : "", entry.value.text ? entry.value.text : "");
          continue;
        }
        const EShaderParamType type = GetShaderParamTypeFromWord(pieces[0].c_str());
        const int count = ReadCount(pieces[1]);
        const EParamScope scope = GetParamScopeFromWord(pieces[2].c_str());
        if (!key) continue;
        if (type == ShaderParam_Texture) {
          // A texture parameter is no GL uniform itself, so it is checked against the handles made
          // above and not asked of the driver.
          NGLObjectShaderParamHandle** h = pass->paramHandles(entry.key);
          if (!h || !dynamic_cast<NGLObjectShaderTextureParamHandle*>(*h)) {
            NLog("Effect pass %s: texture parameter %s is shown through no sampler; skipped", pass->name.text, key);
            continue;
          }
        } else if (gl->GetUniformLocation(program, key) == -1) {
          // GLSL compilers drop uniforms that do not affect the output, so such an entry is normal
          // and passes without a log line.
          continue;
        }
        wrapper->sets[scope]->mappings.push(new NShaderParamMapping(key, pass, type, count));
      }
    }
  }
}

// Frees what the effect holds from the inside out: GL objects and parameter handles, then the
// pass, the technique and the effect. The mappings made by getShaderInfo hang on the shader's
// paramSetGroups and are not touched here.
void NRenderer::FreeShader(void* handle) {
  NGLObjectShader* effect = static_cast<NGLObjectShader*>(handle);
  if (!effect) return;
  // Without this the selection would point into freed objects, and a later beginPass or
  // UpdateRenderStates would read them.
  if (currentEffect == effect) {
    currentEffect = nullptr;
    currentTechnique = nullptr;
    currentPass = nullptr;
  }
  for (NGLObjectTechnique* technique : effect->techniques) {
    for (NGLObjectTechniquePass* pass : technique->passes) {
      if (pass->program()) {
        gl->DetachShader(pass->program(), pass->vertexShader);
        gl->DetachShader(pass->program(), pass->pixelShader);
        gl->DeleteProgram(pass->program());
        gl->DeleteShader(pass->vertexShader);
        gl->DeleteShader(pass->pixelShader);
      }
      for (auto& entry : pass->paramHandles) {
        // A sampler is released with the uniform handle that points to it. The samplers list of a
        // texture parameter refers to handles that are in this map under their own names, so
        // releasing through the list too would free them twice.
        if (entry.value->sampler) NGLObjMgr::ReleaseObject(entry.value->sampler);
        NGLObjMgr::ReleaseObject(entry.value);
      }
      pass->paramHandles.clear();
      NGLObjMgr::ReleaseObject(pass);
    }
    NGLObjMgr::ReleaseObject(technique);
  }
  NGLObjMgr::ReleaseObject(effect);
}

bool NRenderer::IsShaderActive(NShader* shader) const {
  // Both must be non-null: with no effect selected, a shader whose handle is null would otherwise
  // compare equal and count as active.
  return shader && currentEffect && static_cast<void*>(currentEffect) == shader->shaderHandle;
}

// Selection goes from effect to technique to pass, and each step clears the ones below it, so that
// no technique or pass of the previous effect stays current.
void NRenderer::setShader(NShader* shader) {
  currentEffect = shader ? static_cast<NGLObjectShader*>(shader->shaderHandle) : nullptr;
  currentTechnique = nullptr;
  currentPass = nullptr;
}

void NRenderer::setTechnique(void* technique) {
  currentTechnique = static_cast<NGLObjectTechnique*>(technique);
  currentPass = nullptr;
}

void NRenderer::beginTechnique() {
  techniquePassCount = currentTechnique ? uint32_t(currentTechnique->passes.size()) : 0;
  currentPass = nullptr;
}

bool NRenderer::beginPass(uint32_t index) {
  currentPass = nullptr;
  if (!currentTechnique || index >= currentTechnique->passes.size()) return false;
  NGLObjectTechniquePass* pass = currentTechnique->passes[index];
  if (!pass->valid) return false;
  // Set before the states are applied, because UpdateRenderStates takes them from currentPass and
  // returns at once without it. When this method returns false it stays null, and setVertexBuffer
  // then connects no streams.
  currentPass = pass;
  gl->UseProgram(pass->program());
  UpdateRenderStates();
  return true;
}

void NRenderer::endPass() { currentPass = nullptr; }

void* NRenderer::getShaderTechniqueHandle(NShader* shader, const char* name) {
  NGLObjectShader* effect = shader ? static_cast<NGLObjectShader*>(shader->shaderHandle) : nullptr;
  if (!effect || !name) return nullptr;
  for (NGLObjectTechnique* technique : effect->techniques)
    if (technique->name.text && strcasecmp(technique->name.text, name) == 0) return technique;
  return nullptr;
}

NGLObjectShaderParamHandle* NRenderer::getShaderParamHandle(NGLObjectTechniquePass* pass, const char* name) {
  if (!pass || !name) return nullptr;
  // Looked up in the same case-sensitive form under which getShaderInfo stored it, as GLSL names
  // differ by case.
  NGLObjectShaderParamHandle** found = pass->paramHandles(NHashedString(name, true));
  return found ? *found : nullptr;
}

NShader* NRenderer::loadShader(const char* path, NHashedString name) {
  return NShaderMgr::GetInstance()->loadShader(path, name);
}

void NRenderer::unloadShader(NHashedString name) { NShaderMgr::GetInstance()->unloadShader(name); }

// ---- Render and sampler states ----

namespace {
struct WordValue {
  const char* word;
  uint32_t value;
};

// Words interned once, so a lookup compares ids only.
template <size_t N>
class WordTable {
 public:
  WordTable(const WordValue (&words)[N], bool caseSensitive) {
    for (size_t i = 0; i < N; ++i) {
      ids[i] = NHashedString(words[i].word, caseSensitive);
      values[i] = words[i].value;
    }
  }
  // An unknown word is not an error: the caller names the value it stands for. That is why
  // GL_ALWAYS, GL_ONE, GL_FILL and GL_REPEAT are in no table below and appear only as fallbacks.
  uint32_t find(NHashedString word, uint32_t otherwise) const {
    for (size_t i = 0; i < N; ++i)
      if (word == ids[i]) return values[i];
    return otherwise;
  }

 private:
  NHashedString ids[N];
  uint32_t values[N];
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

float UnitByte(const char* two) {
  // The text 80 gives 128 / 255, about 0.5. A character that is no hex digit counts as -1, so two
  // of them give a negative value, which the clamp turns into 0.
  float v = float(HexDigit(two[0]) * 16 + HexDigit(two[1])) / 255.0f;
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
}  // namespace

uint32_t NRenderer::GetCompareFunc(NHashedString word) {
  static const WordValue kWords[] = {{"Never", GL_NEVER},     {"Less", GL_LESS},          {"Equal", GL_EQUAL},
                                     {"LessEqual", GL_LEQUAL}, {"Greater", GL_GREATER},    {"NotEqual", GL_NOTEQUAL},
                                     {"GreaterEqual", GL_GEQUAL}};
  static const WordTable kTable(kWords, false);
  return kTable.find(word, GL_ALWAYS);
}

uint32_t NRenderer::GetBlendFunc(NHashedString word) {
  static const WordValue kWords[] = {
      {"Zero", GL_ZERO},           {"SrcColor", GL_SRC_COLOR},           {"InvSrcColor", GL_ONE_MINUS_SRC_COLOR},
      {"SrcAlpha", GL_SRC_ALPHA},  {"InvSrcAlpha", GL_ONE_MINUS_SRC_ALPHA}, {"DestAlpha", GL_DST_ALPHA},
      {"InvDestAlpha", GL_ONE_MINUS_DST_ALPHA}, {"DestColor", GL_DST_COLOR}, {"InvDestColor", GL_ONE_MINUS_DST_COLOR},
      {"SrcAlphaSat", GL_SRC_ALPHA_SATURATE}};
  static const WordTable kTable(kWords, false);
  return kTable.find(word, GL_ONE);
}

// The word names the winding to be removed. CW makes counter-clockwise the front face, so with
// GL's default of culling back faces the clockwise triangles go; CCW is the mirror case.
void NRenderer::GetCullFunc(NHashedString word, uint32_t& frontFace, uint8_t& cullEnabled) {
  static const NHashedString kNone("None"), kCW("CW"), kCCW("CCW");
  if (word == kNone) {
    frontFace = GL_CCW;
    cullEnabled = 0;
  } else if (word == kCW) {
    frontFace = GL_CCW;
    cullEnabled = 1;
  } else if (word == kCCW) {
    frontFace = GL_CW;
    cullEnabled = 1;
  }
}

uint32_t NRenderer::GetFillFunc(NHashedString word) {
  static const WordValue kWords[] = {{"Point", GL_POINT}, {"Wireframe", GL_LINE}};
  static const WordTable kTable(kWords, false);
  return kTable.find(word, GL_FILL);
}

bool NRenderer::GetBoolean(NHashedString word) {
  static const NHashedString kTrue("True");
  return word == kTrue;
}

void NRenderer::glToggle(NHashedString word, uint32_t capability) {
  if (GetBoolean(word))
    gl->Enable(capability);
  else
    gl->Disable(capability);
}

uint32_t NRenderer::GetAddressMode(NHashedString word) {
  static const WordValue kWords[] = {{"Clamp", GL_CLAMP_TO_EDGE},
                                     {"Border", GL_CLAMP_TO_BORDER},
                                     {"Mirror", GL_MIRRORED_REPEAT},
                                     {"MirrorOnce", 0x8743}};
  static const WordTable kTable(kWords, true);
  return kTable.find(word, GL_REPEAT);
}

uint32_t NRenderer::GetFilterMode(NHashedString word) {
  static const NHashedString kPoint("Point", true);
  return word == kPoint ? GL_NEAREST : GL_LINEAR;
}

// Applies only the states the pass lists; one it leaves out keeps the value it had in GL before.
// Blend and alpha functions take two values in one GL call, so their parts are gathered in the
// loop, in whatever order the map yields them, and sent at the end.
void NRenderer::UpdateRenderStates() {
  if (!currentPass) return;
  static const NHashedString kAlphaBlendEnable("AlphaBlendEnable", true), kSrcBlend("SrcBlend", true),
      kDestBlend("DestBlend", true), kAlphaTestEnable("AlphaTestEnable", true), kAlphaFunc("AlphaFunc", true),
      kAlphaRef("AlphaRef", true), kZEnable("ZEnable", true), kZWriteEnable("ZWriteEnable", true),
      kZFunc("ZFunc", true), kFillMode("FillMode", true), kCullMode("CullMode", true);
  bool haveSrc = false, haveDst = false, haveFunc = false;
  uint32_t src = 0, dst = 0, func = 0;
  float ref = 0.0f;
  for (const auto& entry : currentPass->renderStateMap) {
    const NHashedString state = entry.key;
    const NHashedString value = entry.value;
    if (state == kAlphaBlendEnable) {
      glToggle(value, GL_BLEND);
    } else if (state == kSrcBlend) {
      src = GetBlendFunc(value);
      haveSrc = true;
    } else if (state == kDestBlend) {
      dst = GetBlendFunc(value);
      haveDst = true;
    } else if (state == kAlphaTestEnable) {
      glToggle(value, GL_ALPHA_TEST);
    } else if (state == kAlphaFunc) {
      func = GetCompareFunc(value);
      haveFunc = true;
    } else if (state == kAlphaRef) {
      const char* text = value.getString();
      // The reference is written as a decimal from 0 to 255: 128 gives about 0.502. Text that does
      // not start with a number gives 0.
      long n = text ? std::strtol(text, nullptr, 10) : 0;
      ref = float(n) / 255.0f;
      ref = ref < 0.0f ? 0.0f : (ref > 1.0f ? 1.0f : ref);
    } else if (state == kZEnable) {
      glToggle(value, GL_DEPTH_TEST);
    } else if (state == kZWriteEnable) {
      gl->DepthMask(GetBoolean(value));
    } else if (state == kZFunc) {
      gl->DepthFunc(GetCompareFunc(value));
    } else if (state == kFillMode) {
      gl->PolygonMode(GL_FRONT_AND_BACK, GetFillFunc(value));
    } else if (state == kCullMode) {
      // A word outside the table leaves culling as the last pass set it.
      uint32_t frontFace = 0;
      // 2 is neither of the values GetCullFunc writes, so finding it again means that the word was
      // unknown.
      uint8_t enabled = 2;
      GetCullFunc(value, frontFace, enabled);
      if (enabled == 2) continue;
      if (enabled)
        gl->Enable(GL_CULL_FACE);
      else
        gl->Disable(GL_CULL_FACE);
      gl->FrontFace(frontFace);
    }
  }
  // One blend factor alone is not sent, since its partner is not known here. An alpha function
  // without AlphaRef goes out with 0, and an AlphaRef without a function is dropped.
  if (haveSrc && haveDst) gl->BlendFunc(src, dst);
  if (haveFunc) gl->AlphaFunc(func, ref);
}

// Sets the parameters of whatever texture is bound on the active unit; setShaderTexture binds it
// just before. In GL 2 they are stored in the texture and not in the unit, so they are sent again
// at each binding, as another sampler may have changed them.
void NRenderer::UpdateTextureStates(NHashedString sampler, NHashedString texture) {
  if (!currentPass) return;
  const NUtilMap<NHashedString, NHashedString>* states = currentPass->textureStateMap(sampler);
  if (!states) return;
  static const NHashedString kAddressU("AddressU", true), kAddressV("AddressV", true), kMagFilter("MagFilter", true),
      kMinFilter("MinFilter", true), kMipFilter("MipFilter", true), kBorderColor("BorderColor", true);
  bool haveMin = false, haveMip = false;
  uint32_t minFilter = 0, mipFilter = 0;
  for (const auto& entry : *states) {
    const NHashedString state = entry.key;
    const NHashedString value = entry.value;
    if (state == kAddressU) {
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(GetAddressMode(value)));
    } else if (state == kAddressV) {
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(GetAddressMode(value)));
    } else if (state == kMagFilter) {
      gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, int32_t(GetFilterMode(value)));
    } else if (state == kMinFilter) {
      minFilter = GetFilterMode(value);
      haveMin = true;
    } else if (state == kMipFilter) {
      mipFilter = GetFilterMode(value);
      haveMip = true;
    } else if (state == kBorderColor) {
      // Two skipped characters, then alpha, red, green, blue; a shorter text
      // has no colour to read.
      const char* text = value.getString();
      if (!text || std::strlen(text) < 10) continue;
      // For 0x80FF0000 the alpha 80 comes from position 2 and the red FF from position 4, which
      // gives red 1, green 0, blue 0 and alpha about 0.5. GL wants alpha last.
      const float rgba[4] = {UnitByte(text + 4), UnitByte(text + 6), UnitByte(text + 8), UnitByte(text + 2)};
      gl->TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, rgba);
    }
  }
  // GL holds the minification and mip filters in one value, so both entries are needed; with only
  // one, the texture keeps the filter it has.
  if (!haveMin || !haveMip) return;
  NRendererTextureInfo info;
  if (TextureLookup) TextureLookup(texture, info);
  // A texture without mipmaps must not get a mipmap filter, because GL then treats it as
  // incomplete and does not sample it. With no TextureLookup set, mipLevels stays at -1 and the
  // plain filter is used.
  const bool mipmapped = (info.mipLevels != -1 && info.mipLevels != 1) || info.targetWithMipmaps;
  uint32_t filter = minFilter;
  if (mipmapped) {
    if (minFilter == GL_NEAREST)
      filter = mipFilter == GL_NEAREST ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
    else
      filter = mipFilter == GL_NEAREST ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
  }
  gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, int32_t(filter));
}
