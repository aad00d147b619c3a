// The Markdown files of mcp/help/ as the build embedded them. The definition is generated
// into the build tree from those files (mcp/help/embed_help.cmake), so editing a file
// rebuilds it. Private to help_topics.cpp; everything else asks help_topics.h.
#pragma once

#include <string_view>

namespace tarvo::mcp::internal {

// The bytes of mcp/help/<slug>.md exactly as the file holds them, or the empty view when
// there is no such file. The views point at static storage and never dangle.
std::string_view embedded_help_markdown(std::string_view slug);

}  // namespace tarvo::mcp::internal
