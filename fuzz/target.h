// What every fuzz target provides, to libFuzzer and to the replay program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Ends the process on a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace pellix::fuzz {

// Where the fuzzer starts. They are made by code, so that they follow the schemas and the grammar.
std::vector<std::string> Seeds();

inline void Check(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "Broken: %s\n", promise);
  std::abort();
}

}  // namespace pellix::fuzz
