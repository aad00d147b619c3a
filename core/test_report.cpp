// The test report's view of the state.
#include "core/test_report.h"

#include "core/state_snapshot.h"
#include "core/visible_files.h"

namespace tarvo::core {

Result<TestReportView> load_test_report() {
  Result<StateSnapshot> snapshot = load_state_snapshot();
  if (!snapshot) return Error(snapshot.error());
  TestReportView view;
  for (const SharedItem& item : snapshot->items) view.items.push_back({item.name, item.path, item.kiActive});
  // Inactive items are in the list above but add nothing here, and a file reached through two
  // overlapping active items counts twice, since the walk drops no duplicates.
  view.visible_files = collect_visible_files(*snapshot).size();
  return view;
}

}  // namespace tarvo::core
