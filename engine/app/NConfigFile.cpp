/*
 * Keeps the program's typed settings in named sections, each with a value, a default and an
 * optional callback, and turns them into INI text and back. Registration creates the typed
 * records; text from a file or a caller is then parsed by the record's type and changes only
 * records that exist. A change goes through TryCallback, which calls the callback or queues it
 * while suppression is on. Plain reads go through the const lookups and add nothing, while
 * GetConfigVar and GetConfigVarSet create what they do not find.
 */
#include "engine/app/NConfigFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/NFileIO.h"
#include "engine/core/NOutputFile.h"
#include "engine/core/NLogger.h"
#include "engine/core/NPrintableText.h"
#include "engine/core/NText.h"
#include "engine/deffile/NINIFileParser.h"

NConfigFile* NConfigFile::Instance = nullptr;

namespace {

// Appends printf-style text of any length; the attribute lets the compiler check the arguments
// against the format. Short results use the stack buffer, longer ones are formatted a second time
// on the heap.
void AppendF(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the copy for a possible second pass has to be taken
  // before it.
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  // n does not count the terminator: 511 characters still fit in the 512 bytes, while 512 need the
  // larger buffer of 513. A negative n, a formatting error, appends nothing.
  if (n >= int(sizeof(small))) {
    std::unique_ptr<char[]> large(new char[size_t(n) + 1]);
    std::vsnprintf(large.get(), size_t(n) + 1, format, again);
    out.append(large.get(), size_t(n));
  } else if (n > 0) {
    out.append(small, size_t(n));
  }
  va_end(again);
}

const char* NameText(NHashedString name) {
  const char* s = name.getString();
  return s ? s : "";
}

// Matches in any letter case, so "DEF" and "Default" both count. A string setting therefore cannot
// be given either word as its value through text; it gets its default instead.
bool IsDefaultWord(const char* text) {
  return text && (strcasecmp(text, "def") == 0 || strcasecmp(text, "default") == 0);
}

// Clears all the bytes, so members that a record's type does not use hold zero too.
ConfigValue ZeroValue() {
  ConfigValue v;
  std::memset(&v, 0, sizeof(v));
  return v;
}

// Writes the form that ParseValue reads. %f keeps six decimals, so a float of 0.0000001 is written
// as 0.000000 and comes back as 0. A record without a type adds nothing.
void AppendValueText(std::string& out, int32_t type, const ConfigValue& v, bool blanksInVector) {
  switch (type) {
    case ConfigType_Int:
      AppendF(out, "%d", v.i);
      break;
    case ConfigType_Float:
      AppendF(out, "%f", double(v.f));
      break;
    case ConfigType_Bool:
      out += v.b ? "true" : "false";
      break;
    case ConfigType_String:
      out += NameText(NHashedString::FromID(v.hashId));
      break;
    case ConfigType_Vector:
      AppendF(out, blanksInVector ? "%f, %f, %f, %f" : "%f,%f,%f,%f", double(v.v[0]), double(v.v[1]),
              double(v.v[2]), double(v.v[3]));
      break;
    default:
      break;
  }
}

}  // namespace

// ConfigType_None marks a record that was made by a lookup and not registered; HasVariable, saving
// and the delta list treat it as absent.
ConfigVariable::ConfigVariable()
    : name(gNullStr),
      type(ConfigType_None),
      instrumented(false),
      value(ZeroValue()),
      defaultValue(ZeroValue()),
      sliderStep(ZeroValue()),
      sliderMin(ZeroValue()),
      sliderMax(ZeroValue()),
      callback(nullptr) {}

void ConfigVariable::TryCallback() const { NConfigFile::GetInstance()->TryCallback(*this); }

// Stores the value first and calls back second, so a callback that reads the setting finds the new
// value. A difference within the tolerance of ValuesDiffer is still stored but causes no callback.
ConfigVariable& ConfigVariable::Assign(int32_t compareType, const ConfigValue& next) {
  const bool changed = NConfigFile::ValuesDiffer(compareType, value, next);
  value = next;
  if (changed) TryCallback();
  return *this;
}

// The operand's C++ type picks the member that is written, here and in the operators below. The
// record's own type is neither checked nor changed, so assign with the type the setting was
// registered with.
ConfigVariable& ConfigVariable::operator=(int32_t newValue) {
  ConfigValue next = value;
  next.i = newValue;
  return Assign(ConfigType_Int, next);
}

ConfigVariable& ConfigVariable::operator=(float newValue) {
  ConfigValue next = value;
  next.f = newValue;
  return Assign(ConfigType_Float, next);
}

ConfigVariable& ConfigVariable::operator=(bool newValue) {
  ConfigValue next = value;
  next.b = newValue;
  return Assign(ConfigType_Bool, next);
}

// Only the id of the string is kept; the text is found again through NHashedString::FromID.
ConfigVariable& ConfigVariable::operator=(const NHashedString& newValue) {
  ConfigValue next = value;
  next.hashId = newValue.id;
  return Assign(ConfigType_String, next);
}

NConfigFile* NConfigFile::GetInstance() {
  if (!Instance) Instance = new NConfigFile;
  return Instance;
}

// The next GetInstance makes a new, empty store, so every setting would have to be registered
// again, and pointers taken earlier are no longer valid.
void NConfigFile::DestroyInstance() {
  delete Instance;
  Instance = nullptr;
}

// Appends without looking for an existing name. A second registration gives a second record:
// lookups find the first, while ForEachNamed changes both. The callback is set off at once with
// the default already in place.
ConfigVariable& NConfigFile::AddRecord(NHashedString section, NHashedString name, int32_t type,
                                       const ConfigValue& def, ConfigCallback cb) {
  ConfigVariableSet& set = GetConfigVarSet(section);
  ConfigVariable& v = set.variables.emplace_back();
  v.name = name;
  v.type = type;
  v.value = def;
  v.defaultValue = def;
  v.callback = cb;
  TryCallback(v);
  return v;
}

// The overloads differ only in the member they fill and the type they record; the default's C++
// type chooses between them, so 1 registers an int and 1.0f a float.
void NConfigFile::RegisterConfigVariable(NHashedString section, NHashedString name, int32_t def,
                                         ConfigCallback cb) {
  ConfigValue v = ZeroValue();
  v.i = def;
  AddRecord(section, name, ConfigType_Int, v, cb);
}

void NConfigFile::RegisterConfigVariable(NHashedString section, NHashedString name, float def,
                                         ConfigCallback cb) {
  ConfigValue v = ZeroValue();
  v.f = def;
  AddRecord(section, name, ConfigType_Float, v, cb);
}

void NConfigFile::RegisterConfigVariable(NHashedString section, NHashedString name, bool def,
                                         ConfigCallback cb) {
  ConfigValue v = ZeroValue();
  v.b = def;
  AddRecord(section, name, ConfigType_Bool, v, cb);
}

void NConfigFile::RegisterConfigVariable(NHashedString section, NHashedString name, NHashedString def,
                                         ConfigCallback cb) {
  ConfigValue v = ZeroValue();
  v.hashId = def.id;
  AddRecord(section, name, ConfigType_String, v, cb);
}

void NConfigFile::RegisterConfigVariable(NHashedString section, NHashedString name, const NVec4& def,
                                         ConfigCallback cb) {
  ConfigValue v = ZeroValue();
  v.v[0] = def.x;
  v.v[1] = def.y;
  v.v[2] = def.z;
  v.v[3] = def.w;
  AddRecord(section, name, ConfigType_Vector, v, cb);
}

// For float settings, and only after registration. Called earlier, it would create a typeless
// record, and the registered one would then stand behind it where lookups by name do not reach.
void NConfigFile::InstrumentForSlider(NHashedString section, NHashedString name, float step, float minimum,
                                      float maximum) {
  ConfigVariable& v = GetConfigVar(section, name);
  v.instrumented = true;
  v.sliderStep.f = step;
  v.sliderMin.f = minimum;
  v.sliderMax.f = maximum;
}

void NConfigFile::GetInstrumented(NHashedString section, NHashedString name, float& step, float& minimum,
                                  float& maximum, float& def, float& value) {
  ConfigVariable& v = GetConfigVar(section, name);
  // Asking for the slider data also marks the setting as instrumented. A name not yet known is
  // created here and yields zeros.
  v.instrumented = true;
  step = v.sliderStep.f;
  minimum = v.sliderMin.f;
  maximum = v.sliderMax.f;
  def = v.defaultValue.f;
  value = v.value.f;
}

ConfigVariableSet& NConfigFile::GetConfigVarSet(NHashedString section) {
  for (ConfigVariableSet& set : sections)
    if (set.name == section) return set;
  // New sections go to the end, so the saved file lists them in the order of their first use.
  ConfigVariableSet& set = sections.emplace_back();
  set.name = section;
  return set;
}

ConfigVariable& NConfigFile::GetConfigVar(NHashedString section, NHashedString name) {
  ConfigVariableSet& set = GetConfigVarSet(section);
  for (ConfigVariable& v : set.variables)
    if (v.name == name) return v;
  // The new record has no type. It can hold a value but counts as absent for HasVariable and is
  // not written to the file.
  ConfigVariable& v = set.variables.emplace_back();
  v.name = name;
  return v;
}

const ConfigVariableSet* NConfigFile::FindConfigVarSet(NHashedString section) const {
  for (const ConfigVariableSet& set : sections)
    if (set.name == section) return &set;
  return nullptr;
}

// Unlike GetConfigVar this creates nothing, so reading an unknown setting leaves the store and the
// saved file unchanged. Among records of the same name the first wins.
const ConfigVariable* NConfigFile::FindConfigVar(NHashedString section, NHashedString name) const {
  const ConfigVariableSet* set = FindConfigVarSet(section);
  if (!set) return nullptr;
  for (const ConfigVariable& v : set->variables)
    if (v.name == name) return &v;
  return nullptr;
}

bool NConfigFile::HasVariable(NHashedString section, NHashedString name) const {
  const ConfigVariable* v = FindConfigVar(section, name);
  return v && v->type != ConfigType_None;
}

int32_t NConfigFile::GetVariableType(NHashedString section, NHashedString name) const {
  const ConfigVariable* v = FindConfigVar(section, name);
  return v ? v->type : ConfigType_None;
}

// Builds one getter per type. An unknown name reads as zeros: 0, 0.0, false or the string with id
// 0. The record's type is not checked and nothing is converted, so ask for the type that was
// registered.
#define NCONFIG_READ(Getter, Member, Result, Convert)                           \
  Result NConfigFile::Getter(NHashedString section, NHashedString name) const { \
    const ConfigVariable* v = FindConfigVar(section, name);                     \
    const ConfigValue cell = v ? v->Member : ZeroValue();                       \
    return Convert;                                                             \
  }

NCONFIG_READ(GetVariableValue_Int, value, int32_t, cell.i)
NCONFIG_READ(GetVariableValue_Float, value, float, cell.f)
NCONFIG_READ(GetVariableValue_Bool, value, bool, cell.b)
NCONFIG_READ(GetVariableValue_String, value, NHashedString, NHashedString::FromID(cell.hashId))
NCONFIG_READ(GetVariableValue_Vector, value, NVec4, NVec4(cell.v[0], cell.v[1], cell.v[2], cell.v[3]))
NCONFIG_READ(GetDefaultVariableValue_Int, defaultValue, int32_t, cell.i)
NCONFIG_READ(GetDefaultVariableValue_Float, defaultValue, float, cell.f)
NCONFIG_READ(GetDefaultVariableValue_Bool, defaultValue, bool, cell.b)
NCONFIG_READ(GetDefaultVariableValue_String, defaultValue, NHashedString, NHashedString::FromID(cell.hashId))
NCONFIG_READ(GetDefaultVariableValue_Vector, defaultValue, NVec4,
             NVec4(cell.v[0], cell.v[1], cell.v[2], cell.v[3]))
#undef NCONFIG_READ

NHashedString NConfigFile::GetSectionName(int index) const {
  // The null name is also the real name of the section for settings outside any section, so loop
  // up to GetNumSections instead of stopping at the first null name.
  if (index < 0 || index >= GetNumSections()) return gNullStr;
  return sections[size_t(index)].name;
}

// Typeless records are counted too, which keeps this number in step with the indices
// GetVariableName accepts.
int NConfigFile::GetNumVariables(NHashedString section) const {
  const ConfigVariableSet* set = FindConfigVarSet(section);
  return set ? int(set->variables.size()) : 0;
}

NHashedString NConfigFile::GetVariableName(NHashedString section, int index) const {
  const ConfigVariableSet* set = FindConfigVarSet(section);
  if (!set || index < 0 || index >= int(set->variables.size())) return gNullStr;
  return set->variables[size_t(index)].name;
}

template <typename F>
int NConfigFile::ForEachNamed(NHashedString section, NHashedString name, F&& f) {
  // An unknown section is created here even though no record in it can match; the result is then
  // 0.
  ConfigVariableSet& set = GetConfigVarSet(section);
  int found = 0;
  // By index: a callback may register more records in this section.
  for (size_t i = 0; i < set.variables.size(); ++i) {
    ConfigVariable& v = set.variables[i];
    if (v.name != name) continue;
    ++found;
    f(v);
  }
  return found;
}

// Writes only the member that belongs to the type. Null counts as empty text, and text that does
// not start with a number gives 0: "12px" reads as 12 and "abc" as 0.
void NConfigFile::ParseValue(int32_t type, const char* text, ConfigValue& out) {
  if (!text) text = "";
  switch (type) {
    case ConfigType_Int: {
      errno = 0;
      long n = std::strtol(text, nullptr, 10);
      // A 32-bit reading saturates like the platform's own long does.
      if (n > INT32_MAX) n = INT32_MAX;
      // With a 64-bit long, "3000000000" is read in full and then held at 2147483647 by these two
      // limits instead of wrapping to a negative number.
      if (n < INT32_MIN) n = INT32_MIN;
      out.i = int32_t(n);
      break;
    }
    case ConfigType_Float:
      out.f = float(std::strtod(text, nullptr));
      break;
    case ConfigType_Bool:
      out.b = StringToBool(text);
      break;
    case ConfigType_String:
      out.hashId = NHashedString(text, false).id;
      break;
    case ConfigType_Vector: {
      float v[4] = {0, 0, 0, 0};
      // Parts that are not there stay 0, so "1,2" gives 1, 2, 0, 0. A blank after a comma is
      // skipped, but one before a comma stops the reading: "1 ,2" gives only the 1.
      std::sscanf(text, "%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3]);
      std::memcpy(out.v, v, sizeof(v));
      break;
    }
    default:
      break;
  }
}

bool NConfigFile::ValuesDiffer(int32_t type, const ConfigValue& a, const ConfigValue& b) {
  switch (type) {
    case ConfigType_Int:
      return a.i != b.i;
    case ConfigType_Float: {
      const float x = a.f, y = b.f;
      if (x == y) return false;
      const float ax = std::fabs(x), ay = std::fabs(y);
      // The tolerance is relative to the smaller magnitude. Around 100 it is 0.001, so 100 and
      // 100.0005 count as equal and 100 and 100.01 do not. Against 0 the tolerance is 0, so any
      // other number differs.
      return std::fabs(x - y) > (ax < ay ? ax : ay) * 0.00001f;
    }
    case ConfigType_Bool:
      return a.b != b.b;
    case ConfigType_String:
      return a.hashId != b.hashId;
    case ConfigType_Vector: {
      float sum = 0;
      for (int i = 0; i < 4; ++i) sum += (a.v[i] - b.v[i]) * (a.v[i] - b.v[i]);
      // Compares the squared distance with a fixed bound: one component off by 0.003 gives
      // 0.000009 and counts as equal, off by 0.004 gives 0.000016 and differs.
      return sum > 0.00001f;
    }
    default:
      return false;
  }
}

// Returns whether a record of that name was found, not whether the value changed. The callback is
// set off even when the same value is set again, unlike in Assign.
bool NConfigFile::SetVariableValue(NHashedString section, NHashedString name, const char* text) {
  if (IsDefaultWord(text)) return SetVariableDefault(section, name);
  return ForEachNamed(section, name, [&](ConfigVariable& v) {
           ParseValue(v.type, text, v.value);
           TryCallback(v);
         }) > 0;
}

bool NConfigFile::SetVariableDefault(NHashedString section, NHashedString name) {
  return ForEachNamed(section, name, [&](ConfigVariable& v) {
           switch (v.type) {
             case ConfigType_Int:
             case ConfigType_Float:
             case ConfigType_String:
               // One copy serves all three types, which relies on i, f and hashId sharing the same
               // storage. A new type with a wider value needs its own case.
               v.value.i = v.defaultValue.i;
               break;
             case ConfigType_Bool:
               v.value.b = v.defaultValue.b;
               break;
             case ConfigType_Vector:
               std::memcpy(v.value.v, v.defaultValue.v, sizeof(v.value.v));
               break;
             default:
               break;
           }
           TryCallback(v);
         }) > 0;
}

void NConfigFile::SetAllDefault(NHashedString section) {
  ConfigVariableSet& set = GetConfigVarSet(section);
  // Goes by name, so with two records of one name each is reset twice and its callback set off
  // twice. The size is read again on each pass, so records added by a callback are reset as well.
  for (size_t i = 0; i < set.variables.size(); ++i) SetVariableDefault(section, set.variables[i].name);
}

// Only the function is queued, not the variable, so a callback has to read the settings it needs
// itself. One shared by several settings is queued once for each change.
void NConfigFile::TryCallback(const ConfigVariable& variable) {
  if (!variable.callback) return;
  if (suppressCallbacks)
    queuedCallbacks.push(variable.callback);
  else
    variable.callback();
}

// Calls are not counted: a single false ends the suppression however many times true was given.
// The flushing flag keeps a callback that calls this again from starting a second pass and
// clearing the queue under the first.
void NConfigFile::ToggleSuppressCallbacks(bool suppress) {
  if (suppressCallbacks && !suppress && !flushing) {
    flushing = true;
    // The length is read again after every call: callbacks queued by a
    // running callback run in this same pass.
    for (unsigned i = 0; i < queuedCallbacks.size(); ++i) {
      // Copied out before the call, since the callback may add to the queue and move its contents.
      ConfigCallback cb = queuedCallbacks[i];
      if (cb) cb();
    }
    queuedCallbacks.clear();
    flushing = false;
  }
  // Changed only after the flush. Until then suppression is still on, which is what sends
  // callbacks set off during the pass to the end of the queue.
  suppressCallbacks = suppress;
}

// For a setting Volume changed from 3 to 5 this gives "    Volume: 5* (default: 3)", or the
// section and a dot in place of the blanks. An unknown or typeless setting leaves only that
// prefix.
void NConfigFile::GetVariableString(NHashedString section, NHashedString name, NString& out,
                                    bool withSection) const {
  std::string s;
  if (withSection)
    AppendF(s, "%s.", NameText(section));
  else
    s = "    ";
  if (const ConfigVariable* v = FindConfigVar(section, name); v && v->type != ConfigType_None) {
    AppendF(s, "%s: ", NameText(v->name));
    AppendValueText(s, v->type, v->value, false);
    if (ValuesDiffer(v->type, v->value, v->defaultValue)) {
      s += "* (default: ";
      AppendValueText(s, v->type, v->defaultValue, false);
      s += ")";
    }
  }
  out = s.c_str();
}

void NConfigFile::GetVariableList(NHashedString section, NUtilVector<NString>& out) const {
  const ConfigVariableSet* set = FindConfigVarSet(section);
  if (!set) return;
  for (const ConfigVariable& v : set->variables) {
    NString line;
    // Looks the record up again by name, so a repeated name shows the first record's value each
    // time, and a typeless record gives a line of blanks.
    GetVariableString(section, v.name, line, false);
    out.push(line);
  }
}

void NConfigFile::GetSectionList(NUtilVector<NString>& out) const {
  for (const ConfigVariableSet& set : sections) {
    std::string s;
    AppendF(s, "    %s", NameText(set.name));
    out.push(NString(s.c_str()));
  }
}

void NConfigFile::GetDeltaList(NUtilVector<NString>& out) const {
  for (const ConfigVariableSet& set : sections) {
    for (const ConfigVariable& v : set.variables) {
      // Uses the same tolerance as Assign, so a float that differs from its default only by
      // rounding is not listed.
      if (v.type == ConfigType_None || !ValuesDiffer(v.type, v.value, v.defaultValue)) continue;
      NString line;
      GetVariableString(set.name, v.name, line, true);
      out.push(line);
    }
  }
}

// The parser calls this for a key with its value; user is the store that LoadConfigFile passed in.
// A key without a registered record is ignored, so it is also gone from the file after the next
// save.
void NConfigFile::LoadConfigVar(const char* section, const char* key, const char* value, void* user) {
  NConfigFile* store = static_cast<NConfigFile*>(user);
  if (!store || !key) return;
  const NHashedString sectionName(section, false);
  const NHashedString keyName(key, false);
  if (IsDefaultWord(value)) {
    store->SetVariableDefault(sectionName, keyName);
    return;
  }
  store->ForEachNamed(sectionName, keyName, [&](ConfigVariable& v) {
    ParseValue(v.type, value, v.value);
    store->TryCallback(v);
  });
}

// Settings that the file does not mention keep their present values; nothing is reset to its
// default first.
void NConfigFile::LoadConfigFile(const char* path) {
  if (!path || !*path) {
    NLog("NConfigFile::LoadConfigFile: no path given");
    return;
  }
  FILE* file = OpenPlainFileForReading(path, "Config file");
  if (!file) {
    // A missing file is made from the current values, normally the
    // defaults; a fifo or device standing there is left as it is.
    if (errno == ENOENT) SaveConfigFile(path);
    return;
  }
  char* buffer = nullptr;
  const int length = ReadFileToBuffer(file, buffer);
  std::fclose(file);
  if (length < 0 || !buffer) {
    NLog("NConfigFile::LoadConfigFile: cannot read \"%s\"; the values stay", PrintablePath(path).c_str());
    // The buffer is freed here as well, because a failed read may still have allocated it;
    // delete[] accepts null.
    delete[] buffer;
    return;
  }
  NINIFileParser parser;
  parser.ParseINIFileText(buffer, length, &NConfigFile::LoadConfigVar, this);
  delete[] buffer;
}

// A first section without a name holding DoLogging, then Video holding VSync, gives "DoLogging:
// false", a blank line, "[Video]" and "VSync: true". The nameless section has no header, so it
// must be the first in the store for its keys to be read back outside any section.
NString NConfigFile::BuildConfigText() const {
  std::string s;
  for (size_t i = 0; i < sections.size(); ++i) {
    const ConfigVariableSet& set = sections[i];
    if (set.name != gNullStr) AppendF(s, "%s[%s]\r\n", i == 0 ? "" : "\r\n", NameText(set.name));
    for (const ConfigVariable& v : set.variables) {
      if (v.type == ConfigType_None) continue;
      AppendF(s, "%s: ", NameText(v.name));
      AppendValueText(s, v.type, v.value, true);
      s += "\r\n";
    }
  }
  return NString(s.c_str());
}

// Returns false when no path is given or the write fails. The values in memory are not touched
// either way.
bool NConfigFile::SaveConfigFile(const char* path) {
  if (!path || !*path) {
    NLog("NConfigFile::SaveConfigFile: no path given");
    return false;
  }
  const NString text = BuildConfigText();
  // The length is signed, so anything below 1 is passed as 0 before the cast; an empty store
  // writes an empty text.
  return WriteFileReplacing(path, text.text, size_t(text.length > 0 ? text.length : 0), "Settings file", nullptr,
                            OutputTargets_PlainFiles);
}
