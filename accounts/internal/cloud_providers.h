// One row per cloud provider: the word the pages and the split of a cloud path use, the
// path scheme, the text stored in a connector, and the operations every cloud feature
// hands a path to. Each lookup by word, scheme or stored text reads these rows, and the
// dispatch calls a row's operation, so a word no row holds reaches no provider at all.
// The operations themselves live with their features (cloud_files.cpp, cloud_tools.cpp,
// cloud_browse.cpp); sign-in and token renewal keep their own per-provider forms.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "accounts/cloud_connectors.h"
#include "core/json.h"
#include "mcp/tool_registry.h"
#include "mcp/tool_result.h"
#include "platform/result.h"

namespace tarvo::accounts::internal {

// Every operation gets the token, the rest after the scheme as given and the whole path
// as the caller wrote it (some answers repeat it).
using PathOperation = Result<mcp::ToolResult> (*)(const std::string& token, const std::string& rest,
                                                  const std::string& path);
// A listing names only the children `shown` lets through (mcp/tool_registry.h).
using ListOperation = Result<mcp::ToolResult> (*)(const std::string& token, const std::string& rest,
                                                  const std::string& path, const mcp::ShownEntry& shown);
using WriteOperation = Result<mcp::ToolResult> (*)(const std::string& token, const std::string& rest,
                                                   const std::string& path, const std::string& bytes);
using BrowseOperation = Result<core::Json> (*)(const std::string& token, const std::string& rest);
// The address of the item's own web page; `token` is empty when the row needs none.
using WebAddress = Result<std::string> (*)(const std::string& token, const std::string& rest,
                                           const std::string& path);

struct CloudProviderRow {
  CloudProvider provider;
  std::string_view word;    // "google": what the pages send and split_cloud_path yields
  std::string_view scheme;  // "gdrive://"
  std::string_view stored;  // "google_drive": the connector's "provider"
  PathOperation read;       // read_file
  WriteOperation write;     // write_file, save_file, patch_text
  ListOperation list;       // list_files
  PathOperation mkdir;      // create_directory
  PathOperation remove;     // a confirmed delete_file
  BrowseOperation browse;   // the pages' browse dialog
  WebAddress web_address;   // open in the browser
  bool web_address_needs_token;
};

// The three rows: Google Drive, OneDrive, Dropbox.
std::span<const CloudProviderRow> cloud_provider_rows();

// The row of a provider; every value of CloudProvider has one.
const CloudProviderRow& provider_row(CloudProvider provider);

// The row whose word, or stored text, is exactly `text`; nullptr for none.
const CloudProviderRow* provider_row_of_word(std::string_view word);
const CloudProviderRow* provider_row_of_stored(std::string_view stored);

// The row of a word, or the error "Unbekannter Provider: {word}". No word outside the
// rows is taken to mean Google Drive (the default an older dispatch fell back on).
Result<const CloudProviderRow*> known_provider(std::string_view word);

// ---- the operations behind the rows ----

// cloud_files.cpp
Result<mcp::ToolResult> read_dropbox(const std::string& token, const std::string& rest, const std::string& path);
Result<mcp::ToolResult> read_onedrive(const std::string& token, const std::string& rest, const std::string& path);
Result<mcp::ToolResult> read_gdrive(const std::string& token, const std::string& rest, const std::string& path);
Result<mcp::ToolResult> write_dropbox(const std::string& token, const std::string& rest, const std::string& path,
                                      const std::string& bytes);
Result<mcp::ToolResult> write_onedrive(const std::string& token, const std::string& rest, const std::string& path,
                                       const std::string& bytes);
Result<mcp::ToolResult> write_gdrive(const std::string& token, const std::string& rest, const std::string& path,
                                     const std::string& bytes);

// cloud_tools.cpp
Result<mcp::ToolResult> list_dropbox(const std::string& token, const std::string& rest, const std::string& path,
                                     const mcp::ShownEntry& shown);
Result<mcp::ToolResult> list_onedrive(const std::string& token, const std::string& rest, const std::string& path,
                                     const mcp::ShownEntry& shown);
Result<mcp::ToolResult> list_gdrive(const std::string& token, const std::string& rest, const std::string& path,
                                     const mcp::ShownEntry& shown);
Result<mcp::ToolResult> mkdir_dropbox(const std::string& token, const std::string& rest, const std::string& path);
Result<mcp::ToolResult> mkdir_onedrive(const std::string& token, const std::string& rest, const std::string& path);
Result<mcp::ToolResult> mkdir_gdrive(const std::string& token, const std::string& rest, const std::string& path);
Result<mcp::ToolResult> delete_dropbox(const std::string& token, const std::string& rest, const std::string& path);
Result<mcp::ToolResult> delete_onedrive(const std::string& token, const std::string& rest, const std::string& path);
Result<mcp::ToolResult> delete_gdrive(const std::string& token, const std::string& rest, const std::string& path);

// cloud_browse.cpp
Result<core::Json> browse_dropbox(const std::string& token, const std::string& rest);
Result<core::Json> browse_onedrive(const std::string& token, const std::string& rest);
Result<core::Json> browse_gdrive(const std::string& token, const std::string& rest);
Result<std::string> dropbox_web_address(const std::string& token, const std::string& rest, const std::string& path);
Result<std::string> onedrive_web_address(const std::string& token, const std::string& rest, const std::string& path);
Result<std::string> gdrive_web_address(const std::string& token, const std::string& rest, const std::string& path);

}  // namespace tarvo::accounts::internal
