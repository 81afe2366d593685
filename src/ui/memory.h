#pragma once

namespace tovarek {

// Gives the heap's free pages back to the system where its allocator keeps them: the
// window allocates a few megabytes at start and when it bakes fonts, then stays small.
void release_free_memory();

}  // namespace tovarek
