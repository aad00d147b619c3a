// Random values from the kernel's generator: bytes and version-4 UUIDs. The generator
// is the same one the sealing key comes from; nothing here is seeded or kept between
// calls, so values from two processes never repeat each other.
#pragma once

#include <cstddef>
#include <string>

namespace tarvo::platform {

// `count` random bytes. Waits until the kernel's generator is ready (only ever at early
// boot); never fails.
std::string random_bytes(size_t count);

// A random version-4 UUID in the lower-case hyphenated form
// ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", 36 characters, y one of 8, 9, a, b).
std::string random_uuid_v4();

}  // namespace tarvo::platform
