// The browser test: the browser build in Debian's headless chromium, driven by playwright-core.
// It plays the page the way a thumb would and reads the game through window.ticketTown.
//   node browser_test.cjs --web DIR --out DIR --chromium PATH [--frame-times [--ratio R]]
// --frame-times measures 600 frames instead of testing (figures only, nothing asserted), on the
// phone's screen at device pixel ratio R (default 2).
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");
const { chromium } = require("playwright-core");

const PHONE = { width: 390, height: 844, ratio: 2 };  // a phone held upright, in CSS pixels

function options() {
  const o = { frameTimes: false, ratio: String(PHONE.ratio) };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === "--frame-times") o.frameTimes = true;
    else if (["--web", "--out", "--chromium", "--ratio"].includes(argv[i])) o[argv[i].slice(2)] = argv[++i];
    else throw new Error("unknown option " + argv[i]);
  }
  for (const k of ["web", "out", "chromium"]) if (!o[k]) throw new Error("missing --" + k);
  return o;
}

// A plain static server for the build folder, on a free port of 127.0.0.1.
function serve(dir) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
    ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png" };
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.resolve(root, rel);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () =>
    resolve({ server, url: `http://127.0.0.1:${server.address().port}/` })));
}

const state = (page) => page.evaluate(() => window.ticketTown.state());

// Until the game has stepped and drawn `frames` frames; fails at once if it reports an error.
async function waitForGame(page, frames = 30) {
  await page.waitForFunction((n) => {
    const s = window.ticketTown && window.ticketTown.state();
    return s && (s.error || (s.running && s.frames >= n));
  }, frames, { timeout: 90000 });
  const s = await state(page);
  if (s.error) throw new Error("the game reports: " + s.error);
  return s;
}

// Generous: a loaded CI machine renders the town in software at a few frames a second.
async function waitFrames(page, n) {
  const from = (await state(page)).frames;
  await page.waitForFunction(([f, k]) => window.ticketTown.state().frames >= f + k, [from, n],
    { timeout: 60000 + 500 * n });
  return state(page);
}

// Share of the most common colour and the number of colours (4 bits a channel) in a screenshot,
// decoded by the browser itself.
function colourStats(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const counts = new Map();
    for (let i = 0; i < d.length; i += 4 * 5) {
      const k = ((d[i] >> 4) << 8) | ((d[i + 1] >> 4) << 4) | (d[i + 2] >> 4);
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    let top = 0, total = 0;
    for (const v of counts.values()) { top = Math.max(top, v); total += v; }
    return { colours: counts.size, dominant: top / total };
  }, png.toString("base64"));
}

function check(ok, what, detail) {
  if (!ok) throw new Error(what + (detail === undefined ? "" : ": " + JSON.stringify(detail)));
  console.log("ok - " + what);
}

async function screenshotNotBlank(page, out, name) {
  const png = await page.screenshot({ path: path.join(out, name) });
  const stats = await colourStats(page, png);
  // A canvas that failed to draw is one clear colour, perhaps with a line of loading text on it.
  check(stats.colours >= 16 && stats.dominant < 0.98, `${name} shows a drawn town, not a blank canvas`, stats);
}

// A drag the way a thumb (CDP touch events) or a mouse makes it, held for `holdFrames` frames;
// the screenshot shows the stick under the thumb.
async function drag(page, cdp, how, from, delta, holdFrames, shot) {
  const steps = 8;
  const at = (i) => ({ x: from.x + (delta.x * i) / steps, y: from.y + (delta.y * i) / steps });
  if (how === "touch") {
    const touch = (type, p) => cdp.send("Input.dispatchTouchEvent",
      { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 8, radiusY: 8, force: 1 }] : [] });
    await touch("touchStart", at(0));
    for (let i = 1; i <= steps; ++i) await touch("touchMove", at(i));
    const held = await waitFrames(page, holdFrames);
    await page.screenshot({ path: shot });
    await touch("touchEnd", null);
    return held;
  }
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= steps; ++i) await page.mouse.move(at(i).x, at(i).y);
  const held = await waitFrames(page, holdFrames);
  await page.screenshot({ path: shot });
  await page.mouse.up();
  return held;
}

// Headless chromium never hides a page, so the test plays the browser's part: it flips what
// document.hidden says and sends the event, as a phone does when the app is switched away.
function setHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// Waits for n animation frames of the page itself (the game skips its own while hidden).
function pageFrames(page, n) {
  return page.evaluate((k) => new Promise((done) => {
    const next = () => (k-- > 0 ? requestAnimationFrame(next) : done());
    next();
  }), n);
}

// Full screen at the device pixel ratio, upright and sideways, drawn.
async function checkScreen(page, out) {
  let s = await state(page);
  check(s.hasPlayer, "the town has a player");
  check(s.canvas.w === PHONE.width * PHONE.ratio && s.canvas.h === PHONE.height * PHONE.ratio,
    "the canvas is full screen at the device pixel ratio (portrait)", s.canvas);
  await screenshotNotBlank(page, out, "portrait.png");

  await page.setViewportSize({ width: PHONE.height, height: PHONE.width });
  s = await waitFrames(page, 10);
  check(s.canvas.w === PHONE.height * PHONE.ratio && s.canvas.h === PHONE.width * PHONE.ratio,
    "the canvas follows the phone into landscape", s.canvas);
  await screenshotNotBlank(page, out, "landscape.png");
  await page.setViewportSize({ width: PHONE.width, height: PHONE.height });
  await waitFrames(page, 5);
}

// Chromium's own verdict on "Add to Home screen" (test browsers are always incognito).
async function checkInstallable(cdp) {
  const manifest = await cdp.send("Page.getAppManifest");
  check(manifest.errors.length === 0 && /"display": "fullscreen"/.test(manifest.data),
    "the web app manifest parses and asks for full screen", manifest.errors);
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  const blocking = installabilityErrors.filter((e) => e.errorId !== "in-incognito");
  check(blocking.length === 0, "the page can be installed on a home screen", blocking);
}

// The floating stick: a thumb pushing up the screen runs the player away from the camera (+z);
// the mouse pulling left runs it towards -x.
async function checkSteering(page, cdp, out) {
  const drags = [
    { how: "touch", from: { x: 195, y: 620 }, delta: { x: 0, y: -90 }, axis: "z", sign: +1, stick: "y" },
    { how: "mouse", from: { x: 195, y: 620 }, delta: { x: -90, y: 0 }, axis: "x", sign: -1, stick: "x" },
  ];
  const at = (p) => `(${p.x.toFixed(1)}, ${p.z.toFixed(1)})`;
  for (const d of drags) {
    const before = (await state(page)).player;
    const held = await drag(page, cdp, d.how, d.from, d.delta, 45, path.join(out, `${d.how}-drag.png`));
    check(held.stick.pressed && held.stick[d.stick] * d.sign > 0.9, `a ${d.how} drag deflects the stick fully`, held.stick);
    const moved = held.player[d.axis] - before[d.axis];
    check(moved * d.sign > 1, `the ${d.how} drag runs the player along ${d.sign > 0 ? "+" : "-"}${d.axis}: ` +
      `${at(before)} to ${at(held.player)}`, { before, after: held.player });
    const s = await waitFrames(page, 5);
    check(!s.stick.pressed, `lifting the ${d.how} releases the stick`, s.stick);
  }
  await screenshotNotBlank(page, out, "moved.png");
}

// The sound button takes the tap for itself (the stick stays free) and mutes.
async function checkMuteButton(page) {
  check(!(await state(page)).muted, "the game starts with sound on");
  await page.tap("#mute");
  const s = await waitFrames(page, 3);
  check(s.muted && !s.stick.pressed, "tapping the sound button mutes without moving the stick", s);
}

// Switched away: the game stands still; back again: it goes on.
async function checkPauseWhenHidden(page) {
  await setHidden(page, true);
  const hiddenAt = await state(page);
  await pageFrames(page, 20);
  let s = await state(page);
  check(s.hidden && s.steps === hiddenAt.steps, "a hidden page pauses the game", { hiddenAt: hiddenAt.steps, now: s.steps });
  await setHidden(page, false);
  s = await waitFrames(page, 10);
  check(!s.hidden && s.steps > hiddenAt.steps, "the game goes on when the page is shown again", s.steps);
}

// Phones drop the WebGL context of a page in the background: the game goes on meanwhile and draws
// again once the browser gives the context back.
async function checkContextLoss(page, out) {
  await page.evaluate(() => {
    window.ttLoseContext = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
    window.ttLoseContext.loseContext();
  });
  let s = await waitFrames(page, 5);
  check(s.contextLost && s.running, "a lost WebGL context leaves the game running", s);
  await page.evaluate(() => window.ttLoseContext.restoreContext());
  await page.waitForFunction(() => !window.ticketTown.state().contextLost, null, { timeout: 60000 });
  s = await waitFrames(page, 5);
  check(!s.contextLost && !s.error, "the game draws again once the context is back", s);
  await screenshotNotBlank(page, out, "context-restored.png");
}

// The wallet survives a reload, through localStorage. The player starts afresh at the spawn, off
// every buy point, so nothing spends it meanwhile. The sound setting is kept too.
async function checkSaveSurvivesReload(page, url, out) {
  await page.goto(url + "?test");
  await waitForGame(page);
  check(await page.evaluate(() => window.ticketTown.setWallet(4321)), "the test page sets the wallet");
  let s = await waitFrames(page, 10);
  check(s.wallet === 4321, "the wallet holds the amount set", s.wallet);
  await page.reload();
  s = await waitForGame(page);
  check(s.wallet === 4321, "the wallet comes back after a reload", s.wallet);
  check(s.muted, "the sound stays off after a reload");
  const slots = await page.evaluate(() => Object.keys(localStorage));
  check(slots.includes("tickettown.progress"), "the save lives in localStorage", slots);
  await screenshotNotBlank(page, out, "reloaded.png");
}

async function testPage(browser, url, out) {
  const context = await browser.newContext({ viewport: { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: PHONE.ratio, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const log = [];
  page.on("console", (m) => log.push(`[${m.type()}] ${m.text()}`));
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(String(e)));
  try {
    // First visit without ?test: the wallet hook must be closed.
    await page.goto(url);
    await waitForGame(page);
    check(await page.evaluate(() => window.ticketTown.setWallet(5)) === false,
      "the wallet hook is closed on a page opened without ?test");
    const cdp = await context.newCDPSession(page);
    await checkScreen(page, out);
    await checkInstallable(cdp);
    await checkSteering(page, cdp, out);
    await checkMuteButton(page);
    await checkPauseWhenHidden(page);
    await checkContextLoss(page, out);
    await checkSaveSurvivesReload(page, url, out);
    check(pageErrors.length === 0, "the page raised no script errors", pageErrors);
  } finally {
    fs.writeFileSync(path.join(out, "console.log"), log.join("\n") + "\n");
    await context.close();
  }
}

// A page that may not keep anything (storage turned off, some private modes): the game still runs
// and tells the player their progress will not be kept.
async function testWithoutStorage(browser, url, out) {
  const context = await browser.newContext({ viewport: { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: PHONE.ratio, isMobile: true, hasTouch: true });
  await context.addInitScript(() => {
    Object.defineProperty(window, "localStorage", { get() { throw new DOMException("denied", "SecurityError"); } });
  });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(String(e)));
  try {
    await page.goto(url);
    const s = await waitForGame(page);
    check(s.running && s.hasPlayer, "without localStorage the game still runs");
    const note = await page.textContent("#status");
    check(/cannot keep a save/.test(note), "and the page says progress will not be kept", note);
    await page.screenshot({ path: path.join(out, "no-storage.png") });
    check(pageErrors.length === 0, "and no script errors", pageErrors);
  } finally {
    await context.close();
  }
}

// The browser refuses to store the save mid-game (quota full, storage turned off): the page says
// progress is not being saved, what was saved stays as it was, and once storage takes writes
// again the game saves what it kept meanwhile and the notice goes.
async function testRefusedStorage(browser, url, out) {
  const context = await browser.newContext({ viewport: { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: PHONE.ratio, isMobile: true, hasTouch: true });
  await context.addInitScript(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (window.ttRefuseSaves && key === "tickettown.progress") throw new DOMException("full", "QuotaExceededError");
      return setItem.call(this, key, value);
    };
  });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(String(e)));
  const storedWallet = () => page.evaluate(() => {
    const m = /\ni totaldollar (-?\d+)\n/.exec(localStorage.getItem("tickettown.progress") || "");
    return m ? Number(m[1]) : null;
  });
  try {
    await page.goto(url + "?test");
    await waitForGame(page);
    check(await page.evaluate(() => window.ticketTown.setWallet(1234)), "the wallet is saved while storage works");
    let s = await waitFrames(page, 5);
    check(s.saveNotice === "", "no notice while saves work", s.saveNotice);

    await page.evaluate(() => { window.ttRefuseSaves = true; });
    check(await page.evaluate(() => window.ticketTown.setWallet(999)) === false, "a refused write is reported as failed");
    s = await waitFrames(page, 30);
    check(/^progress is not being saved: .*refused to store tickettown\.progress/.test(s.saveNotice),
      "the page says progress is not being saved, and why", s.saveNotice);
    check(s.wallet === 999, "the game goes on with what it kept", s.wallet);
    check(await storedWallet() === 1234, "what was saved before stays as it was", await storedWallet());
    await page.screenshot({ path: path.join(out, "save-refused.png") });

    await page.evaluate(() => { window.ttRefuseSaves = false; });
    s = await waitFrames(page, 10);
    check(s.saveNotice === "", "the notice goes once saves land again", s.saveNotice);
    check(await storedWallet() === 999, "and the change kept meanwhile is saved", await storedWallet());
    await page.reload();
    s = await waitForGame(page);
    check(s.wallet === 999, "it comes back after a reload", s.wallet);
    check(pageErrors.length === 0, "and no script errors", pageErrors);
  } finally {
    await context.close();
  }
}

// Frame times over 600 frames of the town seen from the spawn (counter, queue, buses in view).
// Figures only.
async function measureFrameTimes(browser, url, out, ratio) {
  const context = await browser.newContext({ viewport: { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(url);
  await waitForGame(page, 60);
  await waitFrames(page, 600);
  const times = await page.evaluate(() => window.ticketTown.frameTimes());
  await page.screenshot({ path: path.join(out, "frame-times.png") });
  await context.close();
  const figure = (xs) => {
    const v = [...xs].sort((a, b) => a - b);
    const q = (p) => v[Math.min(v.length - 1, Math.ceil(p * v.length) - 1)];
    return `median ${q(0.5).toFixed(2)} ms, p99 ${q(0.99).toFixed(2)} ms (${v.length} frames)`;
  };
  console.log(`${PHONE.width}x${PHONE.height} CSS px at ratio ${ratio}:`);
  console.log(`frame interval (what the player sees): ${figure(times.interval)}`);
  console.log(`game work per frame (step + draw calls): ${figure(times.work)}`);
}

async function main() {
  const o = options();
  fs.mkdirSync(o.out, { recursive: true });
  const { server, url } = await serve(o.web);
  const browser = await chromium.launch({ executablePath: o.chromium, headless: true,
    args: ["--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"] });
  try {
    if (o.frameTimes) await measureFrameTimes(browser, url, o.out, Number(o.ratio) || PHONE.ratio);
    else {
      await testPage(browser, url, o.out);
      await testWithoutStorage(browser, url, o.out);
      await testRefusedStorage(browser, url, o.out);
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log("screenshots in " + o.out);
}

main().catch((e) => {
  console.error("FAILED: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
