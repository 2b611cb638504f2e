// A change that a plan (--plan) kept from the disk, as an event of the headless transcript:
// {"event":"plan","action":"move","path":"C:\\...","to":"C:\\..."}.
#pragma once

#include "app/JsonLines.h"
#include "platform/planning/PlanLog.h"

namespace classement {

inline JsonObject PlanEvent(const PlannedChange& change) {
  JsonObject event;
  event.Text("event", "plan").Text("action", change.action);
  for (const auto& [name, text] : change.fields) event.Text(name, text);
  return event;
}

}  // namespace classement
