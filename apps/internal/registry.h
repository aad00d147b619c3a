// The registry of running apps, shared by the starts and stops (app_processes.cpp) and
// the forwarded calls (app_calls.cpp), which take an app out for the length of a call.
// A list, so that taking one app out never moves (and so never ends) another. Lock
// order: this mutex first; the recent-calls lock may be taken while it is held, never
// the other way round.
#pragma once

#include <list>
#include <mutex>

#include "apps/app_processes.h"

namespace tarvo::apps::internal {

extern std::mutex g_registry_mutex;
extern std::list<AppProcess> g_registry;

}  // namespace tarvo::apps::internal
