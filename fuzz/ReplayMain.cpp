// Runs a fuzz target over stored inputs, without libFuzzer: each argument is a file or a folder of
// files (read in the order of their names). The test build links every target with this, so that the
// suite runs each over its seeds and kept corpus with the test build's sanitizers; a check of the
// target that no longer holds aborts, and the test fails naming the input.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    if (fs::is_directory(argv[i], ec)) {
      std::vector<fs::path> found;
      for (const auto& e : fs::directory_iterator(argv[i], ec))
        if (e.is_regular_file(ec)) found.push_back(e.path());
      std::sort(found.begin(), found.end());
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(argv[i], ec)) {
      inputs.emplace_back(argv[i]);
    } else {
      std::fprintf(stderr, "no input at %s\n", argv[i]);
      return 2;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& p : inputs) {
    std::fprintf(stderr, "input %s\n", p.c_str());
    std::ifstream in(p, std::ios::binary);
    // Exactly the input's size, so that a read past its end is caught as under the fuzzer.
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const uint8_t none = 0;
    LLVMFuzzerTestOneInput(data.empty() ? &none : data.data(), data.size());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu inputs in %.2f s\n", inputs.size(), seconds);
  std::fflush(stdout);  // a target may end the process without flushing at exit
  return 0;
}
