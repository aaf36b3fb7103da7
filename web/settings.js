// The settings panel behind the gear button: sound (the same switch as the speaker button),
// vibration, and starting over with a fresh town after asking (the old save is kept aside).
"use strict";
(function () {
  const HAPTICS_KEY = "tickettown.haptics";  // "0" off, "1" on; absent: on
  const gear = document.getElementById("gear");
  const panel = document.getElementById("settings");
  const sound = document.getElementById("opt-sound");
  const haptics = document.getElementById("opt-haptics");
  const mute = document.getElementById("mute");
  const ask = document.getElementById("start-over-ask");
  const confirmBox = document.getElementById("start-over-confirm");

  function stored(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }
  function store(key, value) {
    try { localStorage.setItem(key, value); } catch (e) { /* not kept: the choice lasts this visit */ }
  }

  function showPanel(open) {
    panel.hidden = !open;
    if (!open) return;
    sound.checked = !mute.classList.contains("muted");
    haptics.checked = stored(HAPTICS_KEY) !== "0";
    ask.hidden = false;
    confirmBox.hidden = true;
  }

  gear.addEventListener("click", () => showPanel(true));
  document.getElementById("settings-done").addEventListener("click", () => showPanel(false));
  // A tap beside the card closes it, as on any phone dialog.
  panel.addEventListener("click", (e) => { if (e.target === panel) showPanel(false); });
  // The speaker button owns the sound setting; the panel flips it.
  sound.addEventListener("change", () => { if (sound.checked === mute.classList.contains("muted")) mute.click(); });
  haptics.addEventListener("change", () => store(HAPTICS_KEY, haptics.checked ? "1" : "0"));

  document.getElementById("start-over").addEventListener("click", () => {
    ask.hidden = true;
    confirmBox.hidden = false;
  });
  document.getElementById("start-over-no").addEventListener("click", () => showPanel(false));
  document.getElementById("start-over-yes").addEventListener("click", () => {
    const M = window.Module;
    const startOver = M && M.calledRun && M._tt_start_over;
    if (startOver && startOver() === 1) {
      location.reload();
      return;
    }
    showPanel(false);
    if (M && M.showNote) M.showNote("The town could not be started over; your progress is as it was.");
  });

  const ready = window.Module.onRuntimeInitialized;
  window.Module.onRuntimeInitialized = () => {
    if (ready) ready();
    gear.hidden = false;
  };
})();
