// The fingerprint of a tools/list answer: a 64-bit SipHash-1-3 (both keys 0) over the
// answer's descriptors in a fixed order, so that the app watcher can tell whether the
// list an AI client would receive has changed. Only equality within one process
// matters; the order of the descriptors does not.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/json.h"

namespace tarvo::mcp {

// Every element of result["tools"] written as compact JSON, the texts sorted ascending
// by bytes, then hashed: the number of texts as a 64-bit little-endian integer, then
// each text's bytes followed by one byte 0xFF. A result without a "tools" array counts
// as an empty list.
uint64_t tool_list_fingerprint(const core::Json& tool_list_result);

// SipHash-1-3 with both 64-bit keys 0 over the bytes; the 64-bit result as a number
// (its little-endian bytes are the MAC). Never fails: OpenSSL's SipHash is taken from
// the default provider in a library context of its own, so no system configuration
// (a FIPS-only setup, say) can take it away.
uint64_t siphash_1_3(std::string_view bytes);

}  // namespace tarvo::mcp
