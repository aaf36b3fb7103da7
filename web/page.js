// The page side of the browser build: the emscripten Module settings, the status line, and the
// small probe that tests read (window.ticketTown).
"use strict";
(function () {
  const status = document.getElementById("status");
  const canvas = document.getElementById("canvas");

  function showError(text) {
    status.textContent = text;
    status.className = "error";
  }

  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // Emscripten reports download progress here; an empty text means "running".
    setStatus: (text) => { if (!status.className) status.textContent = text ? "Loading Ticket Town…" : ""; },
    onAbort: (what) => showError("Ticket Town stopped: " + what + "\nReload the page to try again."),
    // The game calls this when it cannot start (a bad scene file, no WebGL 2).
    showError: showError,
    // ...and this for something the player should know while playing on.
    showNote: (text) => {
      status.textContent = text;
      status.className = "note";
      setTimeout(() => { if (status.className === "note") { status.textContent = ""; status.className = ""; } }, 8000);
    },
  };
  window.addEventListener("error", (e) => {
    if (!window.Module.calledRun) showError("Ticket Town could not load: " + e.message);
  });
  window.ticketTownScriptFailed = () => showError("Ticket Town could not load its program (tickettown.js).\nCheck the connection and reload.");

  // Browsers start sound only from a tap or a key press, and a touchstart (the only event the
  // game's own unlock listens to) does not count on every phone: so every audio context the game
  // makes is resumed at each later tap until it runs, and rests while the page is hidden.
  const audioContexts = [];
  const NativeAudioContext = window.AudioContext || window.webkitAudioContext;
  if (NativeAudioContext) {
    window.AudioContext = class extends NativeAudioContext {
      constructor(...args) { super(...args); audioContexts.push(this); }
    };
  }
  const wakeAudio = () => { if (!document.hidden) for (const c of audioContexts) if (c.state === "suspended") c.resume(); };
  for (const e of ["touchend", "pointerup", "mousedown", "keydown"]) document.addEventListener(e, wakeAudio, { capture: true, passive: true });
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) for (const c of audioContexts) c.suspend();
    else wakeAudio();
  });

  // The sound button; the choice is remembered for the next visit.
  const muteButton = document.getElementById("mute");
  let muted = false;
  try { muted = localStorage.getItem("tickettown.muted") === "1"; } catch (e) { /* no storage: sound on */ }
  function applyMute() {
    muteButton.classList.toggle("muted", muted);
    muteButton.setAttribute("aria-label", muted ? "Sound off" : "Sound on");
    const set = exported("tt_set_muted");
    if (set) set(muted ? 1 : 0);
  }
  muteButton.addEventListener("click", () => {
    muted = !muted;
    try { localStorage.setItem("tickettown.muted", muted ? "1" : "0"); } catch (e) { /* not kept: fine */ }
    applyMute();
  });
  // M mutes too, as in the desktop window.
  document.addEventListener("keydown", (e) => { if (e.code === "KeyM" && !e.repeat) muteButton.click(); });
  window.Module.onRuntimeInitialized = () => { muteButton.hidden = false; setTimeout(applyMute, 0); };

  // Exported functions exist only once the module is ready; until then the probe says "loading".
  function exported(name) {
    const M = window.Module;
    return M && M.calledRun && typeof M["_" + name] === "function" ? M["_" + name] : null;
  }

  window.ticketTown = {
    // {running, hidden, muted, error, frames, steps, hasPlayer, player: {x, y, z}, wallet,
    //  stick: {pressed, x, y}, canvas: {w, h, ratio}, saveError, saveNotice}
    state() {
      const probe = exported("tt_probe_json");
      if (!probe) return { running: false, loading: true, error: status.className === "error" ? status.textContent : "" };
      return JSON.parse(window.Module.UTF8ToString(probe()));
    },
    // Milliseconds per frame over the last frames: interval between frames and the game's own work.
    frameTimes() {
      const probe = exported("tt_frame_times_json");
      return probe ? JSON.parse(window.Module.UTF8ToString(probe())) : { interval: [], work: [] };
    },
    // Test-only: sets the wallet, and only on a page opened with ?test in its address.
    setWallet(amount) {
      const set = exported("tt_set_wallet");
      if (!set || !new URLSearchParams(location.search).has("test")) return false;
      return set(amount | 0) === 1;
    },
  };
})();
