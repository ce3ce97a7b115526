// The exchange list: every saved block and its work block, in the order in which the shell
// copies them around an engine call.
#pragma once

#include <cstddef>
#include <span>

struct WorkBlockPair {
    const char* name;  // the work block's name
    void* saved;
    void* work;
    std::size_t size;
};

// The pairs in exchange order.
std::span<const WorkBlockPair> WorkBlockPairs();

// Copies every saved block into its work block (before an engine call) ...
void CopySavedToWork();
// ... and every work block back into its saved block (after it).
void CopyWorkToSaved();
