// How a JSON float is written: the shortest digits that read back as the same double,
// laid out as serde_json (through ryu) lays them out, because that is the form clients
// and stored files have always seen: 1.0, 0.1, 123456.789, 0.00001, 1e16, 1.5e-7,
// -0.0. Plain notation while the decimal exponent lies in [-5, 16), scientific
// notation ("e", no "+", no leading zeros) beyond.
#pragma once

#include <string>

namespace tarvo::core::internal {

// Appends `value`, which must be finite.
void append_float(std::string& out, double value);

}  // namespace tarvo::core::internal
