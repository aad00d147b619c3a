#include "accounts/internal/cloud_providers.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tarvo::accounts::internal {
namespace {

constexpr std::array<CloudProviderRow, 3> kRows = {{
    {CloudProvider::kGoogleDrive, "google", "gdrive://", "google_drive", read_gdrive, write_gdrive, list_gdrive,
     mkdir_gdrive, delete_gdrive, browse_gdrive, gdrive_web_address, true},
    {CloudProvider::kOneDrive, "onedrive", "onedrive://", "one_drive", read_onedrive, write_onedrive, list_onedrive,
     mkdir_onedrive, delete_onedrive, browse_onedrive, onedrive_web_address, true},
    // Dropbox's web page is found from the path alone.
    {CloudProvider::kDropbox, "dropbox", "dropbox://", "dropbox", read_dropbox, write_dropbox, list_dropbox,
     mkdir_dropbox, delete_dropbox, browse_dropbox, dropbox_web_address, false},
}};

// Rows stand in the enumerators' order, so a provider's row is found by its value.
constexpr bool rows_in_enum_order() {
  for (size_t i = 0; i < kRows.size(); ++i) {
    if (static_cast<size_t>(kRows[i].provider) != i) return false;
  }
  return true;
}
static_assert(rows_in_enum_order());

template <class Test>
const CloudProviderRow* find_row(Test test) {
  auto row = std::find_if(kRows.begin(), kRows.end(), test);
  return row == kRows.end() ? nullptr : &*row;
}

}  // namespace

std::span<const CloudProviderRow> cloud_provider_rows() { return kRows; }

const CloudProviderRow& provider_row(CloudProvider provider) { return kRows[static_cast<size_t>(provider)]; }

const CloudProviderRow* provider_row_of_word(std::string_view word) {
  return find_row([&](const CloudProviderRow& r) { return r.word == word; });
}

Result<const CloudProviderRow*> known_provider(std::string_view word) {
  if (const CloudProviderRow* row = provider_row_of_word(word)) return row;
  return Error(fmt::format("Unbekannter Provider: {}", word));
}

const CloudProviderRow* provider_row_of_stored(std::string_view stored) {
  return find_row([&](const CloudProviderRow& r) { return r.stored == stored; });
}

}  // namespace tarvo::accounts::internal
