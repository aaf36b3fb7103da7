// The wallet on screen, its in-memory mirror, and the counter customers' paths to the bus stops.
#pragma once
#include <cstdint>
#include <vector>

#include "host/component.h"
#include "host/frontend.h"
#include "host/spline.h"

namespace tt {

// Progress-store key of the wallet.
inline constexpr const char* kWalletKey = "totaldollar";

class Gamemanager : public ComponentT<Gamemanager> {
 public:
  static constexpr const char* kTypeName = "Gamemanager";

  Ref<ScreenLabel> total_dollar;
  // Copy of the stored wallet, refreshed every frame; buy points test it before taking money.
  int32_t total_score = 0;
  // Path to bus stop n at index n, one table per bus line.
  std::vector<Ref<SplinePath>> paths;
  std::vector<Ref<SplinePath>> paths2;
  std::vector<Ref<SplinePath>> paths3;

  void fields(FieldVisitor& v) override {
    v("total_dollar", total_dollar);
    v("total_score", total_score);
    v("paths", paths);
    v("paths2", paths2);
    v("paths3", paths3);
  }

  void awake() override;
  void update() override;
};

}  // namespace tt
