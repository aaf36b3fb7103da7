// The browser test: the browser build in Debian's headless chromium, driven by playwright-core.
// It plays the page the way a thumb would and reads the game through window.ticketTown.
//   node browser_test.cjs --web DIR --out DIR --chromium PATH [--frame-times [--ratio R] | --newcomer | --compare | --reveal]
// --frame-times measures 600 frames instead of testing (figures only, nothing asserted), on the
// phone's screen at device pixel ratio R (default 2). --newcomer runs only the newcomer test;
// --compare runs it and then the same newcomer without the guide (figures only); --reveal buys a
// far area on the test page and catches the camera's glide to it (a screenshot for the docs).
"use strict";
const fs = require("fs");
const path = require("path");
const { chromium } = require("playwright-core");
const { serve } = require("./static_server.cjs");

const PHONE = { width: 390, height: 844, ratio: 2 };  // a phone held upright, in CSS pixels

function options() {
  const o = { frameTimes: false, ratio: String(PHONE.ratio) };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === "--frame-times") o.frameTimes = true;
    else if (["--web", "--out", "--chromium", "--ratio"].includes(argv[i])) o[argv[i].slice(2)] = argv[++i];
    else if (argv[i] === "--newcomer") o.newcomer = true;
    else if (argv[i] === "--compare") o.compare = true;
    else if (argv[i] === "--reveal") o.reveal = true;
    else throw new Error("unknown option " + argv[i]);
  }
  for (const k of ["web", "out", "chromium"]) if (!o[k]) throw new Error("missing --" + k);
  return o;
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
  // A canvas that failed to draw is one clear colour, perhaps with a line of loading text on it.
  // A heavily loaded machine can show the canvas late, so a blank shot is taken again after more
  // frames, a few times, before it counts.
  let stats;
  for (let attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) await waitFrames(page, 30);
    const png = await page.screenshot({ path: path.join(out, name) });
    stats = await colourStats(page, png);
    if (stats.colours >= 16 && stats.dominant < 0.98) break;
  }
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

// The stick belongs to the finger that started it: finger 1 steers, finger 2 goes down, finger 1
// lifts, and the player stops although finger 2 is still down. A cancelled touch releases it too.
async function checkTwoFingers(page, cdp) {
  const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 8, radiusY: 8, force: 1 })) });
  const one = { id: 1, x: 195, y: 620 }, two = { id: 2, x: 300, y: 400 };
  await touch("touchStart", [one]);
  for (let i = 1; i <= 8; ++i) await touch("touchMove", [{ ...one, y: one.y - 12 * i }]);
  const f1 = { ...one, y: one.y - 96 };
  let s = await waitFrames(page, 10);
  check(s.stick.pressed && s.stick.y > 0.9, "finger 1 steers", s.stick);
  await touch("touchStart", [f1, two]);
  await touch("touchMove", [f1, { ...two, x: two.x + 40 }]);
  s = await waitFrames(page, 5);
  check(s.stick.pressed && s.stick.y > 0.9, "a second finger leaves the stick to the first", s.stick);
  // Finger 1 lifts, finger 2 stays down and moves on (the page sees touchend for finger 1 alone).
  await touch("touchEnd", [f1]);
  await touch("touchMove", [{ ...two, x: two.x + 60 }]);
  s = await waitFrames(page, 5);
  const stoppedAt = s.player;
  const later = await waitFrames(page, 20);
  const drift = Math.hypot(later.player.x - stoppedAt.x, later.player.z - stoppedAt.z);
  check(!s.stick.pressed && drift < 0.01, "lifting finger 1 stops the player while finger 2 is down",
    { stick: s.stick, drift });
  await touch("touchMove", [{ ...two, x: two.x + 120 }]);
  s = await waitFrames(page, 3);
  check(!s.stick.pressed, "finger 2 moving does not take the stick over", s.stick);
  await touch("touchEnd", []);
  await touch("touchStart", [one]);
  await touch("touchMove", [{ ...one, y: one.y - 96 }]);
  s = await waitFrames(page, 3);
  check(s.stick.pressed, "a new touch takes the stick again", s.stick);
  await touch("touchCancel", []);
  s = await waitFrames(page, 3);
  check(!s.stick.pressed, "a cancelled touch releases the stick", s.stick);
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

// Settings: vibration is a remembered choice; "start over" asks first, then gives a fresh town
// and keeps the old save aside.
async function checkSettings(page, url, out) {
  await page.goto(url + "?test");
  await waitForGame(page);
  check(await page.evaluate(() => window.ticketTown.setWallet(777)), "the test page sets the wallet");
  await waitFrames(page, 5);
  await page.tap("#gear");
  check(await page.isVisible("#settings"), "the gear button opens the settings");
  await page.tap("#opt-haptics");
  check(await page.evaluate(() => localStorage.getItem("tickettown.haptics")) === "0", "vibration can be turned off");
  await page.tap("#opt-haptics");
  check(await page.evaluate(() => localStorage.getItem("tickettown.haptics")) === "1", "and on again");
  await page.tap("#start-over");
  await page.screenshot({ path: path.join(out, "start-over.png") });
  let s = await waitFrames(page, 5);
  check(await page.isVisible("#start-over-confirm") && s.wallet === 777, "start over asks before it does anything", s.wallet);
  await page.tap("#start-over-no");
  s = await waitFrames(page, 5);
  check(!(await page.isVisible("#settings")) && s.wallet === 777, "keeping the town keeps it", s.wallet);
  await page.tap("#gear");
  await page.tap("#start-over");
  await Promise.all([page.waitForNavigation(), page.tap("#start-over-yes")]);
  s = await waitForGame(page);
  check(s.wallet === 0 && s.running, "confirmed, it starts a fresh town", s.wallet);
  const aside = await page.evaluate(() => localStorage.getItem("tickettown.progress.previous"));
  check(aside !== null && aside.includes("777"), "the old town is kept aside", aside && aside.slice(0, 80));
}

// After the first visit the service worker holds the build: with the server stopped, a reload
// still plays. A new build replaces the cache on the next visit.
async function checkOffline(page, url, server) {
  await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller, null, { timeout: 60000 });
  const cached = await page.evaluate(() => caches.keys());
  check(cached.length === 1 && cached[0].startsWith("tickettown-"), "the build is kept in one versioned cache", cached);
  const port = new URL(url).port;
  await new Promise((done) => { server.close(done); server.closeAllConnections(); });
  try {
    await page.reload();
    const s = await waitForGame(page);
    const later = await waitFrames(page, 10);
    check(s.running && later.steps > s.steps, "with the server stopped, a reload plays");
  } finally {
    await new Promise((done) => server.listen(Number(port), "127.0.0.1", done));
  }
  server.newBuild = true;
  await page.reload();  // the browser sees the new service worker and installs it
  await page.waitForFunction((old) => caches.keys().then((k) => k.length === 1 && k[0] !== old), cached[0],
    { timeout: 60000, polling: 500 });
  await page.reload();
  await waitForGame(page);
  check(true, "a new build replaces the cache on the next visit");
  server.newBuild = false;
}

async function testPage(browser, url, out, server) {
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
    await checkTwoFingers(page, cdp);
    await checkMuteButton(page);
    await checkPauseWhenHidden(page);
    await checkContextLoss(page, out);
    await checkSaveSurvivesReload(page, url, out);
    await checkSettings(page, url, out);
    await checkOffline(page, url, server);
    check(pageErrors.length === 0, "the page raised no script errors", pageErrors);
    const complaints = log.filter((l) => l.startsWith("[error]") || /Ignored attempt to cancel/.test(l));
    check(complaints.length === 0, "the console shows no errors over the whole run", complaints);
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

// A newcomer on a fresh save, touch only. Guided, it steers toward whatever the guide points at
// (as the page reports it) and lets go once there; unguided, it tries the zones painted on the
// floor one by one, nearest first, standing a few seconds on each. Returns the game time of the
// first money and the first purchase (-1: none within two minutes), what the page played, and the
// vibrations the browser was asked for.
async function newcomer(browser, url, out, guided) {
  const context = await browser.newContext({ viewport: { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: PHONE.ratio, isMobile: true, hasTouch: true });
  await context.addInitScript(() => {
    window.ttVibrations = 0;
    navigator.vibrate = () => { ++window.ttVibrations; return true; };
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(String(e)));
  const shoot = (name) => page.screenshot({ path: path.join(out, name) });
  try {
    await page.goto(url);
    await waitForGame(page);
    const thumb = { x: 195, y: 620 };
    const touch = (type, p) => cdp.send("Input.dispatchTouchEvent",
      { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 8, radiusY: 8, force: 1 }] : [] });
    const shots = new Set();
    const shotOnce = async (name, when) => { if (guided && when && !shots.has(name)) { shots.add(name); await shoot(name); } };
    await shotOnce("guide-arrow.png", true);
    let held = false, firstMoney = -1, firstPurchase = -1;
    let plan = null;            // unguided: the zone it heads for, and until when it stands there
    const tried = new Map();    // unguided: zone -> when it last stood there
    for (let i = 0; i < 20000 && (firstPurchase < 0 || (guided && !shots.has("guide-stack.png"))); ++i) {
      const [s, g] = await page.evaluate(() => [window.ticketTown.state(), window.ticketTown.guide()]);
      const t = s.steps / 60;
      if (firstMoney < 0 && s.wallet > 0) firstMoney = t;
      if (firstPurchase < 0 && g.purchases > 0) firstPurchase = t;
      if (t > 120) break;
      if (process.env.TT_NEWCOMER_LOG && i % 10 === 0)
        console.log(`${t.toFixed(1)} s: step ${g.kind}${g.visible ? "" : " (hidden)"} at (${g.target.x.toFixed(1)}, ${g.target.z.toFixed(1)}), ` +
          `player (${s.player.x.toFixed(1)}, ${s.player.z.toFixed(1)}), wallet ${s.wallet}`);
      await shotOnce("guide-edge.png", g.mark === 2);
      await shotOnce("guide-stack.png", g.bills >= 4);
      let target;
      if (guided) {
        target = { x: g.target.x, z: g.target.z, go: g.visible };
      } else {
        if (!plan || (plan.until >= 0 && t > plan.until)) {
          const fresh = g.zones.filter((z) => t - (tried.get(`${z.x},${z.z}`) ?? -1e9) > 30);
          const near = (z) => Math.hypot(z.x - s.player.x, z.z - s.player.z);
          fresh.sort((a, b) => near(a) - near(b));
          plan = fresh.length ? { x: fresh[0].x, z: fresh[0].z, until: -1 } : null;
        }
        target = plan ? { x: plan.x, z: plan.z, go: true } : { x: s.player.x, z: s.player.z, go: false };
      }
      const dx = target.x - s.player.x, dz = target.z - s.player.z;
      const dist = Math.hypot(dx, dz);
      if (!target.go || dist < 0.3) {
        if (held) await touch("touchEnd", null), held = false;
        await shotOnce("guide-lit-zone.png", !g.visible && g.kind === 1 && dist < 0.9);
        if (!guided && plan && plan.until < 0 && dist < 0.3) {
          plan.until = t + 6;
          tried.set(`${plan.x},${plan.z}`, t);
        }
      } else {
        // Full deflection far away, gentler close by so the thumb stops on the spot.
        const r = 90 * Math.min(1, Math.max(0.35, dist / 1.5));
        const to = { x: thumb.x + (dx / dist) * r, y: thumb.y - (dz / dist) * r };
        if (!held) await touch("touchStart", thumb), held = true;
        await touch("touchMove", to);
      }
      await pageFrames(page, 1);
    }
    if (held) await touch("touchEnd", null);
    const g = await page.evaluate(() => window.ticketTown.guide());
    const vibrations = await page.evaluate(() => window.ttVibrations);
    check(pageErrors.length === 0, `the ${guided ? "guided" : "unguided"} newcomer run raised no script errors`, pageErrors);
    return { firstMoney, firstPurchase, sounds: g.sounds, pageVibrations: g.vibrations, vibrations };
  } finally {
    await context.close();
  }
}

const seconds = (t) => (t < 0 ? "none within 120 s" : `${t.toFixed(1)} s`);

// The guided newcomer: how soon the first money and the first purchase come, with the sounds and
// vibrations each action brings.
async function newcomerRun(browser, url, out) {
  const r = await newcomer(browser, url, out, true);
  console.log(`first money: ${seconds(r.firstMoney)}`);
  console.log(`first purchase: ${seconds(r.firstPurchase)}`);
  console.log(`sounds started: ${JSON.stringify(r.sounds)}, navigator.vibrate calls: ${r.vibrations}`);
  // The opening's two passengers are served and pay at their stop, then the second stop (60) is
  // bought: 19-22 s and 30-32 s of game time on this machine under load (a slow frame rate makes
  // the driver react later), so the limits leave a few seconds to spare.
  check(r.firstMoney >= 0 && r.firstMoney < 25, "a newcomer following the guide has money within 25 s", r.firstMoney);
  check(r.firstPurchase >= 0 && r.firstPurchase < 40, "and makes a first purchase within 40 s", r.firstPurchase);
  check(r.sounds.pickup > 0 && r.sounds.chime > 0 && r.sounds.bus > 0, "pickups, the purchase chime and the buses were heard", r.sounds);
  check(r.sounds.tick > 0 && r.sounds.tick <= 12 * 120, "paying ticked, at most twelve times a second, and the chime still sounded",
    r.sounds);
  check(r.vibrations > 0 && r.pageVibrations === r.vibrations, "the phone vibrated (pickups, purchase)", r);
}

// The same newcomer without looking at the guide, for comparison (figures only).
async function unguidedRun(browser, url, out) {
  const r = await newcomer(browser, url, out, false);
  console.log(`without the guide: first money: ${seconds(r.firstMoney)}, first purchase: ${seconds(r.firstPurchase)}`);
}

// A purchase far from the player glides the camera there: on the test page with money in hand, a
// thumb takes the player onto the nearest far buy point and the screen is caught while the camera
// holds on what it opened (a check and a screenshot; buying the area takes a minute of game time).
async function revealShot(browser, url, out) {
  const context = await browser.newContext({ viewport: { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: PHONE.ratio, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  try {
    await page.goto(url + "?test");
    await waitForGame(page);
    check(await page.evaluate(() => window.ticketTown.setWallet(600)), "the test page sets the wallet");
    const touch = (type, p) => cdp.send("Input.dispatchTouchEvent",
      { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 8, radiusY: 8, force: 1 }] : [] });
    const thumb = { x: 195, y: 620 };
    let s = await state(page);
    const zones = (await page.evaluate(() => window.ticketTown.guide())).zones.filter((z) => z.kind === 4);
    const far = (z) => Math.hypot(z.x - s.player.x, z.z - s.player.z);
    // The line 2 area: the nearest buy point more than 25 m away (the others sell things close by).
    const zone = zones.filter((z) => far(z) > 25).sort((a, b) => far(a) - far(b))[0];
    let held = false, along = [];
    for (let i = 0; i < 40000; ++i) {
      const [st, g] = await page.evaluate(() => [window.ticketTown.state(), window.ticketTown.guide()]);
      s = st;
      if (g.reveal.active) along.push(g.reveal.along);
      // Held on it, with the new line half grown into place.
      if (g.reveal.active && g.reveal.grow > 0.5 && g.reveal.grow < 0.9) {
        await page.screenshot({ path: path.join(out, "guide-reveal.png") });
        break;
      }
      if (s.steps / 60 > 150) break;
      const dx = zone.x - s.player.x, dz = zone.z - s.player.z, dist = Math.hypot(dx, dz);
      if (dist < 0.3) {
        if (held) await touch("touchEnd", null), held = false;
      } else {
        const r = 90 * Math.min(1, Math.max(0.35, dist / 1.5));
        if (!held) await touch("touchStart", thumb), held = true;
        await touch("touchMove", { x: thumb.x + (dx / dist) * r, y: thumb.y - (dz / dist) * r });
      }
      await pageFrames(page, 1);
    }
    const g = await page.evaluate(() => window.ticketTown.guide());
    check(along.length > 0, "buying the far area glides the camera to it",
      { zone, player: s.player, wallet: s.wallet, purchases: g.purchases, t: s.steps / 60 });
  } finally {
    await context.close();
  }
}

async function main() {
  const o = options();
  fs.mkdirSync(o.out, { recursive: true });
  const { server, url } = await serve(o.web);
  const browser = await chromium.launch({ executablePath: o.chromium, headless: true,
    args: ["--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
      "--autoplay-policy=no-user-gesture-required"] });
  try {
    if (o.frameTimes) await measureFrameTimes(browser, url, o.out, Number(o.ratio) || PHONE.ratio);
    else if (o.reveal) await revealShot(browser, url, o.out);
    else if (o.newcomer || o.compare) {
      await newcomerRun(browser, url, o.out);
      if (o.compare) await unguidedRun(browser, url, o.out);
    }
    else {
      await testPage(browser, url, o.out, server);
      await testWithoutStorage(browser, url, o.out);
      await testRefusedStorage(browser, url, o.out);
      await newcomerRun(browser, url, o.out);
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
