/*
 * Runs components' delayed calls, repeating calls and stepwise routines when world time reaches
 * their due times. Each one occupies a reusable slot in entries_, while queue_ holds items naming
 * a slot and the generation it had when queued. Cancelling only frees the slot and changes its
 * generation; runDue later drops the items that no longer match. Called code may add or cancel
 * timers during runDue, so a slot still needed after its call is looked up and checked again.
 */
#include "host/timers.h"

#include <cmath>

#include "host/world.h"

namespace tt {

namespace {
// Due times are sums of float periods; a hair of tolerance keeps "due at 1.0" due at 0.9999999.
constexpr double kDueEpsilon = 1e-9;
// NaN and infinity become 0, so an infinite delay runs as soon as the frame rule allows instead of
// never.
double clean(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

double Timers::now() const { return world_.time(); }

uint32_t Timers::allocate() {
  uint32_t i;
  if (!free_.empty()) {
    i = free_.back();
    free_.pop_back();
  } else {
    i = uint32_t(entries_.size());
    entries_.emplace_back();
  }
  Entry& e = entries_[i];
  // The generation must survive the reset, or an old queue item could match the slot's new user.
  uint32_t gen = e.gen + 1;
  e = Entry{};
  e.gen = gen;
  e.live = true;
  ++live_;
  return i;
}

// Releasing a slot twice does nothing the second time, which keeps it from entering free_ twice.
void Timers::release(uint32_t i) {
  Entry& e = entries_[i];
  if (!e.live) return;
  e.live = false;
  e.routine = nullptr;
  e.method.clear();
  ++e.gen;
  --live_;
  free_.push_back(i);
}

// Due time and generation are copied here, so `due` must be set before the push.
void Timers::push(uint32_t i) { queue_.push({entries_[i].due, seq_++, i, entries_[i].gen}); }

void Timers::schedule(Component& c, std::string_view method, double delay) {
  uint32_t i = allocate();
  Entry& e = entries_[i];
  e.owner = c.id();
  e.kind = Kind::Call;
  e.method = method;
  e.due = now() + std::max(0.0, clean(delay));
  e.notBeforeFrame = world_.frameCount() + 1;  // never inside the frame step that scheduled it
  push(i);
}

void Timers::repeat(Component& c, std::string_view method, double firstDelay, double period) {
  uint32_t i = allocate();
  Entry& e = entries_[i];
  e.owner = c.id();
  e.kind = Kind::Repeat;
  e.method = method;
  e.base = now() + std::max(0.0, clean(firstDelay));
  e.period = clean(period);
  e.due = e.base;
  e.notBeforeFrame = world_.frameCount() + 1;
  push(i);
}

void Timers::routine(Component& c, Routine r) {
  uint32_t i = allocate();
  Entry& e = entries_[i];
  e.owner = c.id();
  e.kind = Kind::Routine;
  e.routine = std::move(r);
  uint32_t gen = e.gen;
  // The first step runs inside the call that starts the routine.
  RoutineStep s;
  {
    World::CallScope scope(world_);
    s = entries_[i].routine();
  }
  Entry& after = entries_[i];  // the vector may have grown inside the step
  if (!after.live || after.gen != gen) return;
  if (s.done) {
    release(i);
    return;
  }
  after.due = now() + std::max(0.0, clean(s.wait));
  after.notBeforeFrame = world_.frameCount() + 1;
  push(i);
}

void Timers::cancel(Component& c, std::string_view method) {
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.live && e.owner == c.id() && e.kind != Kind::Routine && e.method == method) release(i);
  }
}

void Timers::cancelAll(Component& c) {
  for (uint32_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].live && entries_[i].owner == c.id()) release(i);
}

void Timers::stopRoutines(Component& c) {
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (e.live && e.owner == c.id() && e.kind == Kind::Routine) release(i);
  }
}

// Inside its own method a one-shot call no longer counts as pending, while a repeating one still
// does.
bool Timers::pending(const Component& c, std::string_view method) const {
  for (const Entry& e : entries_)
    if (e.live && e.owner == c.id() && e.kind != Kind::Routine && e.method == method) return true;
  return false;
}

void Timers::runDue(double t, uint64_t frame) {
  // These go back after the loop; pushed back at once, they would be popped again without end.
  std::vector<QueueItem> deferred;  // due but not yet allowed in this frame
  while (!queue_.empty() && queue_.top().due <= t + kDueEpsilon) {
    QueueItem item = queue_.top();
    queue_.pop();
    if (item.entry >= entries_.size()) continue;
    {
      Entry& e = entries_[item.entry];
      if (!e.live || e.gen != item.gen) continue;  // cancelled
      if (e.notBeforeFrame > frame) {
        deferred.push_back(item);
        continue;
      }
    }
    Component* c = world_.get(entries_[item.entry].owner);
    if (!c || !c->alive()) {
      release(item.entry);
      continue;
    }

    Kind kind = entries_[item.entry].kind;
    uint32_t gen = item.gen;
    if (kind == Kind::Call) {
      // The name is taken out first because release clears it.
      std::string method = std::move(entries_[item.entry].method);
      release(item.entry);
      World::CallScope scope(world_);
      c->callMethod(method);
    } else if (kind == Kind::Repeat) {
      // A copy, since a cancel from inside the method clears the stored name.
      std::string method = entries_[item.entry].method;
      {
        World::CallScope scope(world_);
        c->callMethod(method);
      }
      Entry& e = entries_[item.entry];
      if (!e.live || e.gen != gen) continue;  // cancelled by the call itself
      ++e.runs;
      if (e.period > 0) {
        // Counting from `base` keeps rounding errors from adding up. With base 1.0, period 0.25
        // and t 1.6, the calls for 1.0, 1.25 and 1.5 run in this frame and 1.75 waits.
        e.due = e.base + double(e.runs) * e.period;
        push(item.entry);  // may be due again within this frame: catch-up
      } else {
        // A period of zero or less means one call per frame.
        e.due = t;
        e.notBeforeFrame = frame + 1;
        deferred.push_back({e.due, seq_++, item.entry, e.gen});
      }
    } else {
      RoutineStep s;
      {
        World::CallScope scope(world_);
        s = entries_[item.entry].routine();
      }
      Entry& e = entries_[item.entry];
      if (!e.live || e.gen != gen) continue;
      if (s.done) {
        release(item.entry);
        continue;
      }
      // The wait counts from t, not from the old due time, so a late routine takes one step and
      // does not catch up.
      e.due = t + std::max(0.0, clean(s.wait));
      e.notBeforeFrame = frame + 1;
      push(item.entry);
    }
  }
  for (auto& d : deferred) queue_.push(d);
}

}  // namespace tt
