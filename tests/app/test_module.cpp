// A small module for the module boundary's test: it links none of Tarvo's libraries and
// calls back into core, so each answer comes from whichever copy of core it was bound to.
#include <memory>

#include "core/state_snapshot.h"

extern "C" {

// The snapshot the module's core hands out: the cache's own object, or null on an error.
const void* tarvo_test_module_snapshot() {
  auto snapshot = tarvo::core::shared_state_snapshot();
  return snapshot ? static_cast<const void*>(snapshot->get()) : nullptr;
}

// Empties the cache the module's core holds.
void tarvo_test_module_invalidate() { tarvo::core::invalidate_state_cache(); }

}
