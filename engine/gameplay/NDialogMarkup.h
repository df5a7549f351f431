#pragma once
// The two substitution passes of dialog text. Variables: "[name]" or
// "[name:format]" becomes the value the source finds for the name, formatted
// by its type ("roman" for an integer, "time" for seconds, "loc" for a
// localised text, or one printf conversion). Controls: "{Context:Control}"
// becomes the name of the input bound to the control, and "{img:Set:Glyph}"
// an inline image. Brackets neither nest nor escape; inserted text is not
// scanned again by the same pass, and brackets around an inline image are
// left as they are.
//
// Formats come from definitions and string files, so a format is used only
// when it holds exactly one conversion of the value's type; any other falls
// back to the plain one.

#include "engine/core/NHashedString.h"
#include "engine/core/NString.h"
#include "engine/logic/GenericData.h"

// Where the passes get their values; the provider answers with the logic, the
// localisation and the control bindings, tests and the fuzzer with fakes.
class NDialogVariableSource {
 public:
  virtual ~NDialogVariableSource() = default;
  // False leaves every expression of the pass as it is.
  virtual bool CanEvaluate() = 0;
  // The value of a name; left None when it has none.
  virtual void Evaluate(const NString& name, GenericData& out) = 0;
  // The text of a "loc" expression.
  virtual NString Localised(const NString& name) = 0;
  // The pattern of one part of a time ("Hours", "Minutes", "Seconds").
  virtual NString TimePattern(const NHashedString& key) = 0;
  // The display name of the input bound to a control; sets isPad when the
  // name is glyph markup.
  virtual NString ControlString(bool& isPad, const NHashedString& group, const NHashedString& control) = 0;
};

class NDialogMarkup {
 public:
  // Both passes, variables first.
  static void ParseVariables(NString& text, NDialogVariableSource& source);
  static void ParseControls(NString& text, NDialogVariableSource& source);
  // The replacement of one expression whose name evaluated to value.
  static NString FormatValue(const NString& name, const GenericData& value, const NString& format,
                             NDialogVariableSource& source);
  // Whether format holds exactly one printf conversion for the type (Int:
  // d i o u x X; Float: f F e E g G a A, "l" allowed), with no '*', '$' or
  // conversions such as "%s", "%c" and "%n", and widths and precisions of at
  // most three digits; "%%" is text.
  static bool IsSafeFormat(const char* format, GenDataType type);
};
