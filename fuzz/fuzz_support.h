#ifndef TRESK_FUZZ_FUZZ_SUPPORT_H_
#define TRESK_FUZZ_FUZZ_SUPPORT_H_

// What the fuzz targets share: a scratch directory for the readers that
// take a path, and a check that aborts, so that libFuzzer keeps the input
// that broke an invariant.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tresk::fuzz {

// Aborts with `what` unless `ok`.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// A directory of its own for one fuzzing process, reused by every input
// and removed when the process ends. It lies in TRESK_FUZZ_SCRATCH when
// that is set (a process that aborts leaves its directory behind, and the
// runner removes them all), else in memory where the machine offers that,
// so that the millions of small writes cost no disk.
class ScratchDir {
 public:
  ScratchDir() {
    const char* chosen = std::getenv("TRESK_FUZZ_SCRATCH");
    std::string base = chosen != nullptr && *chosen != '\0' ? chosen : "/dev/shm";
    if (access(base.c_str(), W_OK) != 0) {
      base = std::filesystem::temp_directory_path().string();
    }
    std::string pattern = base + "/tresk-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Writes `bytes` as the whole of file `name`; returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    std::string file = File(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::perror(file.c_str());
      std::abort();
    }
    return file;
  }

  // Removes everything in the directory that an input left behind.
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

 private:
  std::string path_;
};

// The one scratch directory of this process.
inline const ScratchDir& Scratch() {
  static const ScratchDir dir;
  return dir;
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace tresk::fuzz

#endif  // TRESK_FUZZ_FUZZ_SUPPORT_H_
