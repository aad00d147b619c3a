// The non-template tests and orders of the list predicates.
#include "core/list_predicates.h"

#include "core/unicode.h"

namespace tarvo::core {

namespace {

// The null test comes first, so a missing or non-text member counts as different and is never
// dereferenced.
bool member_differs(const Json& object, const char* key, std::string_view value) {
  const std::string* text = json_text(object, key);
  return text == nullptr || *text != value;
}

// Returns a view of the text json_text found, not a copy, so it must not be used after the object
// changes or is gone.
std::string_view name_of(const Json& object) {
  const std::string* name = json_text(object, "name");
  return name != nullptr ? std::string_view(*name) : std::string_view();
}

}  // namespace

bool json_name_differs(const Json& object, std::string_view value) { return member_differs(object, "name", value); }

bool json_provider_differs(const Json& object, std::string_view value) {
  return member_differs(object, "provider", value);
}

bool json_path_differs(const Json& object, std::string_view value) { return member_differs(object, "path", value); }

bool compare_by_name(const Json& a, const Json& b) {
  // string_view compares through char_traits<char>, which orders bytes as unsigned.
  return name_of(a) < name_of(b);
}

namespace detail {

bool list_entry_precedes(std::string_view type_a, std::string_view name_a, std::string_view type_b,
                         std::string_view name_b) {
  // Type decides before name: a directory "zeta" precedes a file "alpha". Within one type "a.txt"
  // precedes "B.txt", because the latter is compared as "b.txt".
  if (type_a == "directory" && type_b == "file") return true;
  if (type_a == "file" && type_b == "directory") return false;
  // Names differing only in case, such as "A" and "a", tie: neither precedes the other.
  return to_lower(name_a) < to_lower(name_b);
}

}  // namespace detail

}  // namespace tarvo::core
