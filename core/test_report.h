// What the test report ("--mcp-test") shows of the state: the shared items as stored and
// the number of visible files. The entry (core/entry.h) prints it; this builds it from a
// fresh load of the state file.
#pragma once

#include "core/entry.h"
#include "platform/result.h"

namespace tarvo::core {

// load_state_snapshot, then its items in stored order and the number of entries of
// collect_visible_files. Error: the loader's text, unchanged.
Result<TestReportView> load_test_report();

}  // namespace tarvo::core
