// macOS: the system allocator returns freed pages by itself.
#include "ui/memory.h"

namespace tovarek {

void release_free_memory() {}

}  // namespace tovarek
