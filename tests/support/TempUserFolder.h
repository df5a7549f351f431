#pragma once
// A fresh, empty per-user folder for one test: XDG_DATA_HOME points at a new
// temporary folder (SDL's preference path lives under it) until the object
// dies, when the folder is removed and the old value restored.

#include <string>

namespace trov_test {

class TempUserFolder {
 public:
  TempUserFolder();
  ~TempUserFolder();
  TempUserFolder(const TempUserFolder&) = delete;
  TempUserFolder& operator=(const TempUserFolder&) = delete;

  // The temporary root, without a trailing '/'.
  const std::string& root() const { return root_; }
  // SDL's preference path under the root: root/<publisher>/<application>/.
  std::string prefPath(const char* publisher, const char* application) const;

 private:
  std::string root_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace trov_test
