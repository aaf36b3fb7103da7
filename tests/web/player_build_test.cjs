// The player's browser build (build/web, what tools/play.sh serves) in headless chromium: it starts
// and draws the town with the test hooks cut out, and none of them is left to call.
//   node player_build_test.cjs --web DIR --out DIR --chromium PATH
"use strict";
const fs = require("fs");
const path = require("path");
const { chromium } = require("playwright-core");
const { serve } = require("./static_server.cjs");

function options() {
  const o = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    if (["--web", "--out", "--chromium"].includes(argv[i])) o[argv[i].slice(2)] = argv[++i];
    else throw new Error("unknown option " + argv[i]);
  }
  for (const k of ["web", "out", "chromium"]) if (!o[k]) throw new Error("missing --" + k);
  return o;
}

function check(ok, what, detail) {
  if (!ok) throw new Error(what + (detail === undefined ? "" : ": " + JSON.stringify(detail)));
  console.log("ok - " + what);
}

async function main() {
  const o = options();
  fs.mkdirSync(o.out, { recursive: true });
  const { server, url } = await serve(o.web);
  const browser = await chromium.launch({ executablePath: o.chromium, headless: true,
    args: ["--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"] });
  try {
    const page = await browser.newPage({ viewport: { width: 390, height: 844 } });
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    // Opened with ?test too: in the player's build that must open nothing.
    await page.goto(url + "?test");
    await page.waitForFunction(() => window.Module && (window.Module.calledRun ||
      document.getElementById("status").className === "error"), null, { timeout: 90000 });
    const status = await page.evaluate(() => document.getElementById("status").textContent);
    check(await page.evaluate(() => window.Module.calledRun), "the player's build starts", status);
    // Two seconds of the page's own frames: the town is drawn by then even in software.
    await page.evaluate(() => new Promise((done) => {
      const start = performance.now();
      const next = () => (performance.now() - start < 2000 ? requestAnimationFrame(next) : done());
      next();
    }));
    const hooks = await page.evaluate(() => ({
      probe: typeof window.ticketTown,
      exports: Object.keys(window.Module).filter((k) => /^_tt_/.test(k)),
    }));
    check(hooks.probe === "undefined", "the page has no test probe", hooks);
    // The page's own calls: the sound button and the settings panel's start over.
    const pageCalls = ["_tt_set_muted", "_tt_start_over"];
    check(hooks.exports.length === pageCalls.length && pageCalls.every((f) => hooks.exports.includes(f)),
      "the program exports only what the page itself calls", hooks.exports);

    // A heavily loaded machine can show the canvas late: a blank shot is taken again a few times.
    let stats;
    for (let attempt = 0; attempt < 5 && !(stats && drawn(stats)); ++attempt) {
      if (attempt > 0) await page.waitForTimeout(2000);
      stats = await colourStats(page, await page.screenshot({ path: path.join(o.out, "player-build.png") }));
    }
    check(drawn(stats), "the player's build draws the town", stats);
    check(errors.length === 0, "the page raised no script errors", errors);
  } finally {
    await browser.close();
    server.close();
  }
}

// A drawn town has many colours, none covering nearly all of the screen.
const drawn = (stats) => stats.colours >= 16 && stats.dominant < 0.98;

// The number of colours (4 bits a channel) in a screenshot and the share of the commonest.
function colourStats(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = Object.assign(document.createElement("canvas"), { width: img.width, height: img.height });
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const counts = new Map();
    for (let i = 0; i < d.length; i += 4 * 5) {
      const k = ((d[i] >> 4) << 8) | ((d[i + 1] >> 4) << 4) | (d[i + 2] >> 4);
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    return { colours: counts.size, dominant: Math.max(...counts.values()) / (d.length / 20) };
  }, png.toString("base64"));
}

main().catch((e) => {
  console.error("FAILED: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
