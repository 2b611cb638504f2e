// What a plan (a dry run) tells instead of writing: each change the real run would make, named by
// its action ("move", "write-setting", ...) and the texts that say what and where, in order.
//
// The planning layers (PlanningFileSystem.h, PlanningStores.h, PlanningRunLock.h) record every
// change here; the program turns each into a line of its transcript.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace classement {

struct PlannedChange {
  std::string action;
  std::vector<std::pair<std::string, std::string>> fields;  // name, text; in order
};

class PlanLog {
 public:
  virtual ~PlanLog() = default;
  virtual void Planned(const PlannedChange& change) = 0;
};

// A log whose reader comes later: the changes planned before SetSink wait, then go to the sink in
// their order; every later one goes at once.
class PlanLogRelay final : public PlanLog {
 public:
  using Sink = std::function<void(const PlannedChange&)>;

  void Planned(const PlannedChange& change) override {
    if (sink_) {
      sink_(change);
    } else {
      waiting_.push_back(change);
    }
  }
  void SetSink(Sink sink) {
    sink_ = std::move(sink);
    if (!sink_) return;
    for (const PlannedChange& change : waiting_) sink_(change);
    waiting_.clear();
  }

 private:
  Sink sink_;
  std::vector<PlannedChange> waiting_;
};

}  // namespace classement
