/*
 * Prepares price variants of a scene, runs many sims in parallel and renders the results as CSV,
 * JSON or SVG. A plan goes in and a row comes out at the same index, and the three writers work
 * from the rows alone. The threads share the plans, an atomic index, the row vector and one lock;
 * each row is written by the thread that took its index. A run that cannot start still yields a
 * row, carrying its error.
 */
#include "app/sweep.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

namespace tt::app {

using nlohmann::json;

namespace {

// Changes the document in place, finding the key at any depth, whether it holds one number or an
// array of them. Other values under that key stay as they are.
void scalePrices(json& j, double scale) {
  // Halves round away from zero: 25 at scale 0.5 is 12.5 and becomes 13. A result below 1 becomes
  // 1, so 1 at scale 0.1 stays 1. The result is an integer even if the scene had a fraction.
  auto scaled = [&](const json& v) { return json(std::max<int64_t>(1, std::llround(v.get<double>() * scale))); };
  if (j.is_object()) {
    for (auto& [key, v] : j.items()) {
      if (key != "purchaseAmount") {
        scalePrices(v, scale);
      } else if (v.is_number()) {
        v = scaled(v);
      } else if (v.is_array()) {
        for (auto& e : v)
          if (e.is_number()) e = scaled(e);
      }
    }
  } else if (j.is_array()) {
    for (auto& e : j) scalePrices(e, scale);
  }
}

// Stream formatting drops trailing zeros, so 2.0 gives 2 and 1.5 stays 1.5 in the file name.
std::string scaleName(double s) {
  std::ostringstream o;
  o << s;
  return o.str();
}

// A field with a comma, quote or line break is wrapped in quotes and its own quotes are doubled:
// a"b becomes "a""b". Other fields pass through unchanged.
std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

std::string xml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '&': out.append("&amp;"); break;
      case '"': out.append("&quot;"); break;
      default: out.push_back(c);
    }
  }
  return out;
}

// The union over all rows in sorted order, so every CSV row has the same columns even if a run
// served nobody in some area.
std::set<std::string> areasOf(const std::vector<SweepRow>& rows) {
  std::set<std::string> areas;
  for (const SweepRow& r : rows)
    for (const auto& [area, n] : r.served) areas.insert(area);
  return areas;
}

}  // namespace

// Files come back in the order of the scales. After a failure the list holds just those finished
// before it. The directory must already exist, as opening a file does not create it.
bool scaledScenes(const std::string& scene, const std::vector<double>& scales, const std::string& dir,
                  std::vector<std::string>& files, std::string& error) {
  files.clear();
  json doc;
  bool loaded = false;
  for (double s : scales) {
    if (s == 1) {
      files.push_back(scene);
      continue;
    }
    // Parsed once, at the first scale that needs it. With scale 1 alone the scene is not even
    // opened here.
    if (!loaded) {
      std::ifstream in(scene);
      if (!in) {
        error = scene + ": cannot read the scene";
        return false;
      }
      try {
        doc = json::parse(in);
      } catch (const std::exception& e) {
        error = scene + ": not JSON: " + e.what();
        return false;
      }
      loaded = true;
    }
    // Each scale starts from the unscaled document; otherwise 2 followed by 3 would give prices
    // times 6.
    json copy = doc;
    scalePrices(copy, s);
    std::string file = dir + "/price-x" + scaleName(s) + ".json";
    std::ofstream out(file);
    out << copy.dump(1) << '\n';
    // A stream that failed to open also fails this test.
    if (!out) {
      error = file + ": cannot write the scaled scene";
      return false;
    }
    files.push_back(file);
  }
  return true;
}

std::vector<SweepRow> runSweep(const std::vector<SweepPlan>& plans, double seconds, int jobs,
                               const std::function<void(size_t)>& done) {
  // Sized before any thread starts, so the elements never move and each thread can fill its own
  // without the lock.
  std::vector<SweepRow> rows(plans.size());
  std::atomic<size_t> next{0};
  std::mutex lock;
  size_t finished = 0;
  // Each thread takes the next run and owns its world from start to end: worlds share nothing.
  auto worker = [&] {
    // The atomic increment hands out each index once. A thread stops at its first index past the
    // end.
    for (size_t i = next++; i < plans.size(); i = next++) {
      SweepRow& row = rows[i];
      row.plan = plans[i];
      // The fields are scene, seed, autopilot and save path. The empty path gives each run a fresh
      // store in memory.
      SimRun run({plans[i].scene, plans[i].seed, true, ""});
      if (!run.ok()) {
        row.error = run.errors().front();
      } else {
        run.run(seconds);
        const SimStats& st = run.stats();
        row.wallet = run.wallet();
        row.collected = st.collected;
        row.spent = st.spent;
        row.purchases = st.purchases;
        row.served = st.served;
      }
      // Calls to done never overlap and their numbers rise by one, failed runs included. The guard
      // is declared after the run, so it is released before the run's world is torn down.
      std::lock_guard<std::mutex> g(lock);
      ++finished;
      if (done) done(finished);
    }
  };
  // Never more threads than plans and at least one: 8 jobs for 3 plans gives 3, and 0 jobs gives
  // 1. The calling thread is one of them, so n - 1 are started.
  int n = std::max(1, std::min<int>(jobs, int(plans.size())));
  std::vector<std::thread> threads;
  for (int t = 1; t < n; ++t) threads.emplace_back(worker);
  worker();
  // The worker refers to locals of this function, so every thread must end before it returns.
  for (auto& t : threads) t.join();
  return rows;
}

std::string sweepCsv(const std::vector<SweepRow>& rows) {
  std::set<std::string> areas = areasOf(rows);
  std::string out = "scene,variant,seed,wallet,collected,spent,purchases,purchase_times";
  // Puts the comma before the value, so the first column of a line is appended directly.
  auto field = [&](const std::string& v) {
    out.push_back(',');
    out.append(v);
  };
  for (const std::string& a : areas) field(csvField("served " + a));
  field("error\n");
  for (const SweepRow& r : rows) {
    std::string times;
    // Purchases share one field, separated by spaces, each as key@seconds with three decimals.
    for (const Purchase& p : r.purchases) {
      if (!times.empty()) times.push_back(' ');
      times.append(p.key).append("@").append(number(p.time));
    }
    out.append(csvField(r.plan.source));
    for (const std::string& v :
         {csvField(r.plan.variant), std::to_string(r.plan.seed), std::to_string(r.wallet), std::to_string(r.collected),
          std::to_string(r.spent), std::to_string(r.purchases.size()), csvField(times)})
      field(v);
    for (const std::string& a : areas) {
      auto it = r.served.find(a);
      field(std::to_string(it == r.served.end() ? 0 : it->second));
    }
    field(csvField(r.error));
    out.push_back('\n');
  }
  return out;
}

// Here served lists just the areas a run has counts for, without the zeros the CSV fills in, and
// the error key appears only on runs that failed.
std::string sweepJson(const std::vector<SweepRow>& rows) {
  json all = json::array();
  for (const SweepRow& r : rows) {
    json purchases = json::array();
    for (const Purchase& p : r.purchases) purchases.push_back({{"time", p.time}, {"key", p.key}, {"what", p.what}});
    json row = {{"scene", r.plan.source}, {"variant", r.plan.variant}, {"priceScale", r.plan.priceScale},
                {"seed", r.plan.seed},    {"wallet", r.wallet},        {"collected", r.collected},
                {"spent", r.spent},       {"purchases", purchases},    {"served", r.served}};
    if (!r.error.empty()) row["error"] = r.error;
    all.push_back(row);
  }
  return all.dump(1) + "\n";
}

std::string sweepSvg(const std::vector<SweepRow>& rows, double seconds) {
  const double left = 150, width = 800, lineH = 16, top = 30;
  // Ten rows give 30 + 160 + 30 = 220, leaving room for the title above and the time labels below.
  const double height = top + lineH * double(rows.size()) + 30;
  std::ostringstream o;
  o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << left + width + 20 << "\" height=\"" << height
    << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
    << "<text x=\"" << left << "\" y=\"18\">purchases over " << number(seconds / 60) << " simulated minutes</text>\n";
  // Seven grid lines cut the span into sixths: for 3600 s they read 0, 10, 20 and so on up to 60
  // minutes.
  for (int m = 0; m <= 6; ++m) {
    double x = left + width * m / 6;
    o << "<line x1=\"" << x << "\" y1=\"" << top - 6 << "\" x2=\"" << x << "\" y2=\"" << height - 24
      << "\" stroke=\"#ddd\"/><text x=\"" << x - 10 << "\" y=\"" << height - 10 << "\">" << number(seconds * m / 6 / 60)
      << "m</text>\n";
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const SweepRow& r = rows[i];
    double y = top + lineH * double(i) + lineH / 2;
    o << "<text x=\"4\" y=\"" << y + 4 << "\">" << xml(r.plan.variant) << " seed " << r.plan.seed << "</text>\n"
      << "<line x1=\"" << left << "\" y1=\"" << y << "\" x2=\"" << left + width << "\" y2=\"" << y
      << "\" stroke=\"#999\"/>\n";
    // A purchase at 900 s of 3600 lands at 150 + 800 / 4 = 350. The min keeps a time slightly past
    // the end on the line's right edge.
    for (const Purchase& p : r.purchases)
      o << "<circle cx=\"" << left + width * std::min(1.0, p.time / seconds) << "\" cy=\"" << y
        << "\" r=\"3\" fill=\"#2a7\"><title>" << xml(p.what) << " at " << number(p.time) << " s</title></circle>\n";
  }
  o << "</svg>\n";
  return o.str();
}

}  // namespace tt::app
