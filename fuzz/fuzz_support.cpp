// The fuzz targets' host task and scratch file.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "control/control.h"
#include "library/library.h"

namespace fuzz {

Harness& Harness::Get() {
  // Kept for the life of the process, like the library it uses.
  static Harness* harness = new Harness();
  return *harness;
}

Harness::Harness() {
  static auto library = dizez::RegisterStaticLibrary(
      kModuleName, dizez::StaticEntryPoints{LibMain, VBINITCC, VBTERMCC, WEP, &kLibraryResources});
  dizez::HostOptions options;
  options.checkRecordPointers = true;  // a record pointer kept too long is caught
  options.mode = dizez::Mode::Run;
  host_ = std::make_unique<dizez::Host>(options);
  host_->Use(library);
  form_ = &host_->CreateForm("Form1");
  ctl_ = &form_->AddControl("DIzez", "DIzez1");
  std::string pattern = (std::filesystem::temp_directory_path() / "dizez-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  dir_ = pattern;
  input_ = dir_ + "/input";
  std::atexit(
      [] { std::filesystem::remove_all(std::filesystem::path(Get().input_).parent_path()); });
}

void Harness::WriteInput(const uint8_t* data, size_t size) const {
  std::FILE* file = std::fopen(input_.c_str(), "wb");
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) ||
      std::fclose(file) != 0) {
    std::perror(input_.c_str());
    std::abort();
  }
}

void Disagree(const char* what, long detail) {
  std::fprintf(stderr, "disagreement: %s (%ld)\n", what, detail);
  std::abort();
}

void CheckHostQuiet() {
  if (dizez::Host::Faults() != 0) {
    std::fprintf(stderr, "host fault: %s\n", dizez::Host::LastFault().c_str());
    std::abort();
  }
}

}  // namespace fuzz
