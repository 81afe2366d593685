// Windows: freed memory back to the system.
#include "ui/memory.h"

#include <malloc.h>

namespace tovarek {

void release_free_memory() { _heapmin(); }

}  // namespace tovarek
