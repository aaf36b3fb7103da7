/*
 * Compares the world with what the previous call remembered and turns the differences into counts.
 * Store writes arrive between calls through a listener that fills a shared inbox, while wallet,
 * customers and buses are polled on each call. Every id seen keeps its last state, so a change is
 * counted on the call that first notices it.
 */
#include "app/render/happenings.h"

#include "app/next_step.h"
#include "busline/bus.h"
#include "busline/customer.h"
#include "core/gamemanager.h"
#include "host/store.h"
#include "host/world.h"

namespace tt::app {

namespace {

constexpr int kMoneyValue = 10;  // what one item adds to the wallet

bool endsWith(std::string_view s, std::string_view end) {
  // The size check comes first because the subtraction would wrap on a shorter string.
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

template <class B>
int busState(const B& b) {
  // Full wins over the passenger label, so a full bus reads as 2 whether or not its label still
  // shows.
  if (b.busfull) return 2;
  GameObject* labels = b.passengercountText.get();
  return labels && labels->activeInHierarchy() ? 1 : 0;
}

}  // namespace

const Happened& Happenings::update(World& world) {
  last_ = {};
  if (world_ != &world) {
    world_ = &world;
    // Replacing the inbox drops the old one, so a listener left in the previous world finds its
    // weak pointer expired and counts nothing.
    inbox_ = std::make_shared<Inbox>();
    std::weak_ptr<Inbox> inbox = inbox_;
    // Every purchase writes its buy point's unlocked flag (stages too), and nothing else does.
    world.addEventListener([inbox](const WorldEvent& e) {
      if (e.kind != WorldEvent::StoreWrite || !endsWith(e.text, "Unlocked")) return;
      if (auto in = inbox.lock()) ++in->purchases;
    });
    // Starting from the current balance keeps money already in the wallet from counting as
    // pickups.
    wallet_ = world.store().getInt(kWalletKey, 0);
    seen_.clear();
    kinds_ = {};
  }
  last_.purchases = inbox_->purchases;
  inbox_->purchases = 0;

  int32_t wallet = world.store().getInt(kWalletKey, 0);
  // Only the net change is visible, rounded up to whole items: a rise of 25 gives (25 + 9) / 10 =
  // 3.
  if (wallet > wallet_) last_.pickups = (wallet - wallet_ + kMoneyValue - 1) / kMoneyValue;
  else last_.paid = wallet_ - wallet;
  wallet_ = wallet;

  bool first = seen_.empty();
  for (auto& [k, s] : seen_) s.mark = false;
  auto customer = [&](const auto& c) {
    int state = int(c.cs);
    auto [it, fresh] = seen_.try_emplace(c.gameObject().id().key(), Seen{state, false, true});
    if (!fresh && !first && it->second.state == int(Customerstate::first_state) && state != it->second.state)
      ++last_.receipts;
    it->second.state = state;
    it->second.mark = true;
  };
  auto bus = [&](const auto& b) {
    int state = busState(b);
    auto [it, fresh] = seen_.try_emplace(b.gameObject().id().key(), Seen{0, true, true});
    if (state == 1 && it->second.state == 0) ++last_.busArrivals;
    if (state == 2 && it->second.state != 2) ++last_.busDepartures;
    it->second.state = state;
    it->second.mark = true;
  };
  world.forEachActiveInScene([&](GameObject& o) {
    for (ComponentId cid : o.componentIds()) {
      Component* c = world.get(cid);
      switch (kinds_.of(c)) {
        case Kind::Customer1: customer(*static_cast<Customer*>(c)); break;
        case Kind::Customer2: customer(*static_cast<Customer2*>(c)); break;
        case Kind::Customer3: customer(*static_cast<Customer3*>(c)); break;
        case Kind::Bus1: bus(*static_cast<Bus*>(c)); break;
        case Kind::Bus2: bus(*static_cast<Bus2*>(c)); break;
        case Kind::Bus3: bus(*static_cast<Bus3*>(c)); break;
        default: break;
      }
    }
    return true;
  });
  // A passenger gone with its receipt in hand has boarded (passengers leave no other way).
  for (auto it = seen_.begin(); it != seen_.end();) {
    // Entries left unmarked were not met in this pass over active objects.
    if (it->second.mark) {
      ++it;
      continue;
    }
    if (!it->second.bus && it->second.state != int(Customerstate::first_state)) ++last_.boardings;
    it = seen_.erase(it);
  }
  return last_;
}

}  // namespace tt::app
