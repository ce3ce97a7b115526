// What every fuzz target gives: the libFuzzer entry, and the seed inputs the project's own test
// writers make (the shared real files are added by whoever runs the target).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The seed inputs of this target.
std::vector<std::string> FuzzSeeds();

namespace fuzz {

// A path in a private folder of this run (made owner-only on first use, removed at exit).
std::string ScratchPath(const std::string& name);
// Writes bytes to a path (replacing what was there).
void WriteScratch(const std::string& path, const uint8_t* data, std::size_t size);
// Engine messages go nowhere and are answered OK: no input may wait for a person.
void SilenceEngineMessages();
// The bytes of a file of the source tree (for seeds), empty when it cannot be read.
std::string SourceFile(const std::string& relative);

}  // namespace fuzz
