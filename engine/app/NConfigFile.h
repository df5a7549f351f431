#pragma once
// The settings store: typed variables in named sections, registered once with
// a default, an optional slider range and an optional change callback, read
// and written by (section, name) anywhere in the program, and kept in
// "Config.ini". The section named gNullStr is the root section, written
// without a header.
//
// Records never move once made, so a reference from Access stays good for the
// store's life. Reads that only look (HasVariable, the value getters, the
// display texts) never create a record; Access and the Get...Var lookups find
// or create.

#include <cstdint>
#include <deque>

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/core/NUtilVector.h"
#include "engine/core/math/NVecMath.h"

enum EConfigVariableType : int32_t {
  ConfigType_None = 0,  // made by a lookup of a name nothing registered
  ConfigType_Int = 1,
  ConfigType_Float = 2,
  ConfigType_Bool = 3,
  ConfigType_String = 4,  // an NHashedString id
  ConfigType_Vector = 5,
};

using ConfigCallback = void (*)();

// One value in the representation of its variable's type; every member starts
// at the first byte.
union ConfigValue {
  int32_t i;
  float f;
  bool b;
  int32_t hashId;
  float v[4];
};

class ConfigVariable {
 public:
  ConfigVariable();

  NHashedString name;
  int32_t type;
  bool instrumented;
  ConfigValue value;
  ConfigValue defaultValue;
  ConfigValue sliderStep;
  ConfigValue sliderMin;
  ConfigValue sliderMax;
  ConfigCallback callback;

  // Runs the callback now, or queues it while the store holds callbacks back.
  void TryCallback() const;

  // Direct assignment: stores the value and runs the callback only when the
  // value changed by the store's change test.
  ConfigVariable& operator=(int32_t newValue);
  ConfigVariable& operator=(float newValue);
  ConfigVariable& operator=(bool newValue);
  ConfigVariable& operator=(const NHashedString& newValue);

  NHashedString GetString() const { return NHashedString::FromID(value.hashId); }
  NVec4 GetVector() const { return NVec4(value.v[0], value.v[1], value.v[2], value.v[3]); }

 private:
  // Stores next and runs the callback when it differs from the old value as compareType.
  ConfigVariable& Assign(int32_t compareType, const ConfigValue& next);
};

class ConfigVariableSet {
 public:
  NHashedString name;
  // In the order the records were added; a deque so records never move.
  std::deque<ConfigVariable> variables;
};

class NConfigFile {
 public:
  static NConfigFile* Instance;
  // Made empty, callbacks live, on first use.
  static NConfigFile* GetInstance();
  // The ordered shut-down.
  static void DestroyInstance();

  NConfigFile() = default;
  NConfigFile(const NConfigFile&) = delete;
  NConfigFile& operator=(const NConfigFile&) = delete;

  // Registration appends a record (even when the name is there already) and
  // runs or queues its callback once.
  void RegisterConfigVariable(NHashedString section, NHashedString name, int32_t def, ConfigCallback cb);
  void RegisterConfigVariable(NHashedString section, NHashedString name, float def, ConfigCallback cb);
  void RegisterConfigVariable(NHashedString section, NHashedString name, bool def, ConfigCallback cb);
  void RegisterConfigVariable(NHashedString section, NHashedString name, NHashedString def,
                              ConfigCallback cb);
  void RegisterConfigVariable(NHashedString section, NHashedString name, const NVec4& def, ConfigCallback cb);

  void InstrumentForSlider(NHashedString section, NHashedString name, float step, float minimum,
                           float maximum);
  void GetInstrumented(NHashedString section, NHashedString name, float& step, float& minimum, float& maximum,
                       float& def, float& value);

  // Find or create.
  ConfigVariable& Access(NHashedString section, NHashedString name) { return GetConfigVar(section, name); }
  ConfigVariableSet& GetConfigVarSet(NHashedString section);
  ConfigVariable& GetConfigVar(NHashedString section, NHashedString name);

  // Look only: null when missing.
  const ConfigVariableSet* FindConfigVarSet(NHashedString section) const;
  const ConfigVariable* FindConfigVar(NHashedString section, NHashedString name) const;

  bool HasVariable(NHashedString section, NHashedString name) const;
  int32_t GetVariableType(NHashedString section, NHashedString name) const;
  // A missing variable reads as 0, false, the id 0 or zeros.
  int32_t GetVariableValue_Int(NHashedString section, NHashedString name) const;
  float GetVariableValue_Float(NHashedString section, NHashedString name) const;
  bool GetVariableValue_Bool(NHashedString section, NHashedString name) const;
  NHashedString GetVariableValue_String(NHashedString section, NHashedString name) const;
  NVec4 GetVariableValue_Vector(NHashedString section, NHashedString name) const;
  int32_t GetDefaultVariableValue_Int(NHashedString section, NHashedString name) const;
  float GetDefaultVariableValue_Float(NHashedString section, NHashedString name) const;
  bool GetDefaultVariableValue_Bool(NHashedString section, NHashedString name) const;
  NHashedString GetDefaultVariableValue_String(NHashedString section, NHashedString name) const;
  NVec4 GetDefaultVariableValue_Vector(NHashedString section, NHashedString name) const;

  int GetNumSections() const { return int(sections.size()); }
  NHashedString GetSectionName(int index) const;
  int GetNumVariables(NHashedString section) const;
  NHashedString GetVariableName(NHashedString section, int index) const;

  // Parses text into every record of that name ("def"/"default" restores the
  // default) and runs or queues each callback. True when a record was found.
  // Creates the section, never a record.
  bool SetVariableValue(NHashedString section, NHashedString name, const char* text);
  bool SetVariableDefault(NHashedString section, NHashedString name);
  void SetAllDefault(NHashedString section);

  void TryCallback(const ConfigVariable& variable);
  // Lifting suppression runs the queued callbacks in order, including those
  // queued while the queue runs.
  void ToggleSuppressCallbacks(bool suppress);
  bool CallbacksSuppressed() const { return suppressCallbacks; }

  void GetVariableString(NHashedString section, NHashedString name, NString& out, bool withSection) const;
  void GetVariableList(NHashedString section, NUtilVector<NString>& out) const;
  void GetSectionList(NUtilVector<NString>& out) const;
  void GetDeltaList(NUtilVector<NString>& out) const;

  // A missing file is written from the current values. A fifo, device or
  // folder at the path is named in the log and left as it is, never waited
  // on: the current values stay.
  void LoadConfigFile(const char* path);
  // Writes a temporary file beside the target and renames it over, so a
  // failed write never costs the previous file. False (and logged) on failure.
  bool SaveConfigFile(const char* path);
  // The file's text as SaveConfigFile writes it.
  NString BuildConfigText() const;
  static void LoadConfigVar(const char* section, const char* key, const char* value, void* user);

  // The change test of a type: whether a differs from b.
  static bool ValuesDiffer(int32_t type, const ConfigValue& a, const ConfigValue& b);
  // Reads text into a value of the given type; untyped values are left alone.
  static void ParseValue(int32_t type, const char* text, ConfigValue& out);

  // Sections in creation order; a deque so sets never move.
  std::deque<ConfigVariableSet> sections;
  bool suppressCallbacks = false;
  NUtilVector<ConfigCallback> queuedCallbacks;

 private:
  // Set while the queue runs, so a callback lifting suppression again does
  // not start a second pass over the same queue.
  bool flushing = false;

  ConfigVariable& AddRecord(NHashedString section, NHashedString name, int32_t type, const ConfigValue& def,
                            ConfigCallback cb);
  // Every record of the name in the section, in order.
  template <typename F>
  int ForEachNamed(NHashedString section, NHashedString name, F&& f);
};
