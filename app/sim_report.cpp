/*
 * Formats a finished run as text, as JSON or as an SVG chart, and single events as JSON trace
 * lines. The functions only read the SimRun and return strings; writing them out is left to the
 * caller. Both summaries draw on the same statistics, and the text forms and the chart share
 * clock() for their times.
 */
#include "app/sim_report.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

namespace tt::app {

using nlohmann::json;

// Rounds to the nearest second before splitting, so 59.6 gives 1:00 and not 0:60. Hours appear
// only from 3600 on: 3725 gives 1:02:05.
std::string clock(double seconds) {
  long s = long(seconds + 0.5);
  char buf[32];
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

namespace {

// Simulated seconds per real second; 0 when no real time was measured, which avoids a division by
// zero.
double speedOf(const RunInfo& info) { return info.real > 0 ? info.simulated / info.real : 0; }

// The map keeps its keys sorted, so the areas come out in the same order in every run and two
// summaries can be compared line by line.
void table(std::ostringstream& out, const char* title, const std::map<std::string, int>& counts) {
  out << title << "\n";
  if (counts.empty()) out << "  none\n";
  for (const auto& [area, n] : counts) {
    char line[96];
    std::snprintf(line, sizeof line, "  %-16s %6d\n", area.c_str(), n);
    out << line;
  }
}

// Purchase names go into the SVG as element text, where a bare < or & would make the whole file
// malformed. Each character is handled once, so the & of an inserted entity is not escaped again.
std::string escapeXml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string summaryText(const SimRun& run, const RunInfo& info) {
  const SimStats& st = run.stats();
  std::ostringstream out;
  out << "Ticket Town sim: " << info.scene << ", " << clock(info.simulated) << " simulated, seed " << info.seed
      << ", autopilot " << (info.autopilot ? "on" : "off") << "\n";
  char line[160];
  std::snprintf(line, sizeof line, "took %.2f s of real time (%.0fx)\n\n", info.real, speedOf(info));
  out << line;
  out << "Wallet:          " << run.wallet() << "\n";
  out << "Money collected: " << st.collected << "\n";
  out << "Money spent:     " << st.spent << "\n";
  out << "  on purchases:  " << run.pricesBought() << " (the prices of what was bought)\n";
  out << "  paid in:       " << run.paidIn() << " (into what is not bought yet)\n\n";
  // Shows progress against everything on sale, for example "Purchases (3 of 20):".
  out << "Purchases (" << st.purchases.size() << " of " << run.sellable().size() << "):\n";
  if (st.purchases.empty()) out << "  none\n";
  for (const Purchase& p : st.purchases) out << "  " << clock(p.time) << "  " << p.what << "\n";
  std::vector<std::string> left = run.unsold();
  if (!left.empty()) {
    out << "Not bought:\n";
    for (const auto& w : left) out << "  " << w << "\n";
  }
  out << "\n";
  table(out, "Customers served:", st.served);
  table(out, "Buses dispatched:", st.dispatched);
  return out.str();
}

std::string summaryJson(const SimRun& run, const RunInfo& info) {
  const SimStats& st = run.stats();
  json j;
  j["scene"] = info.scene;
  j["seed"] = info.seed;
  j["autopilot"] = info.autopilot;
  j["simulatedSeconds"] = info.simulated;
  j["realSeconds"] = info.real;
  j["speed"] = speedOf(info);
  j["wallet"] = run.wallet();
  j["collected"] = st.collected;
  j["spent"] = st.spent;
  j["pricesBought"] = run.pricesBought();
  j["paidIn"] = run.paidIn();
  // Set explicitly, because a run without purchases would otherwise leave null here instead of an
  // empty list.
  j["purchases"] = json::array();
  for (const Purchase& p : st.purchases) j["purchases"].push_back({{"time", p.time}, {"key", p.key}, {"what", p.what}});
  j["notBought"] = run.unsold();
  j["served"] = st.served;
  j["dispatched"] = st.dispatched;
  // The progress as stored at the end: owed and paid amounts, unlocked flags, stage counters.
  json store = json::object();
  // Visiting the variant stores each value with its own type, so numbers stay numbers and strings
  // stay strings.
  for (const auto& entry : run.store().all()) std::visit([&](const auto& v) { store[entry.first] = v; }, entry.second);
  j["store"] = store;
  // An indent of -1 puts the whole object on one line. With the replace handler, invalid UTF-8
  // turns into replacement characters; the default handler would throw.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Builds one JSON object without line breaks, so the trace can be read line by line. The written
// value matters only for store writes, and a null pointer leaves "value" out.
std::string traceLine(const WorldEvent& e, const StoreValue* written) {
  json j;
  j["t"] = e.time;
  std::string text(e.text);
  switch (e.kind) {
    case WorldEvent::ObjectCreated:
      j["event"] = "created";
      j["object"] = text;
      break;
    case WorldEvent::ObjectDestroyed:
      j["event"] = "destroyed";
      j["object"] = text;
      break;
    case WorldEvent::LogLine:
      j["event"] = "log";
      j["line"] = text;
      break;
    case WorldEvent::StoreWrite:
      j["event"] = "store";
      j["key"] = text;
      if (written) std::visit([&](const auto& v) { j["value"] = v; }, *written);
      break;
  }
  // Log lines and names are the scene's; invalid UTF-8 must not end the run.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string traceLine(const Purchase& p) {
  json j{{"t", p.time}, {"event", "purchase"}, {"key", p.key}, {"what", p.what}};
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Draws the wallet as a line over time, with a dashed vertical line for each purchase. The
// coordinates are fixed pixels on a 900 by 420 canvas, and the margins hold the labels.
std::string walletSvg(const SimRun& run) {
  const SimStats& st = run.stats();
  constexpr double W = 900, H = 420, left = 70, right = 20, top = 30, bottom = 50;
  // The lower limits of 1 second and 10 coins keep both scales from dividing by zero when the run
  // is very short or the wallet stays empty.
  double tEnd = std::max(1.0, run.time());
  int32_t wMax = 10;
  for (const auto& [t, w] : st.wallet) wMax = std::max(wMax, w);
  // The plot is 810 pixels wide, so 300 s of a 600 s run lands at 70 + 405 = 475.
  auto x = [&](double t) { return left + (W - left - right) * t / tEnd; };
  // SVG y grows downwards, so amounts are subtracted from the base line at 370: half of wMax lies
  // 170 pixels higher, at 200.
  auto y = [&](double w) { return H - bottom - (H - top - bottom) * w / wMax; };
  std::ostringstream out;
  char buf[256];
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H
      << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out << "<text x=\"" << left << "\" y=\"18\" font-size=\"14\">Wallet over time (" << st.purchases.size()
      << " purchases)</text>\n";
  std::snprintf(buf, sizeof buf,
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n"
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n",
                left, top, left, H - bottom, left, H - bottom, W - right, H - bottom);
  out << buf;
  out << "<text x=\"" << left - 8 << "\" y=\"" << top + 4 << "\" text-anchor=\"end\">" << wMax << "</text>\n";
  out << "<text x=\"" << left - 8 << "\" y=\"" << H - bottom + 4 << "\" text-anchor=\"end\">0</text>\n";
  out << "<text x=\"" << W - right << "\" y=\"" << H - bottom + 20 << "\" text-anchor=\"end\">" << clock(tEnd)
      << "</text>\n";
  out << "<text x=\"" << left << "\" y=\"" << H - bottom + 20 << "\">0:00</text>\n";
  // Purchases are drawn before the wallet line so that it stays on top of them.
  for (const Purchase& p : st.purchases) {
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e08020\" stroke-dasharray=\"3,3\">",
                  x(p.time), top, x(p.time), H - bottom);
    // The line element is left open above to take a title child, which browsers show as a tooltip
    // with the time and name.
    out << buf << "<title>" << clock(p.time) << " " << escapeXml(p.what) << "</title></line>\n";
  }
  out << "<polyline fill=\"none\" stroke=\"#2060c0\" stroke-width=\"1.5\" points=\"";
  for (const auto& [t, w] : st.wallet) {
    std::snprintf(buf, sizeof buf, "%.1f,%.1f ", x(t), y(w));
    out << buf;
  }
  out << "\"/>\n</svg>\n";
  return out.str();
}

}  // namespace tt::app
