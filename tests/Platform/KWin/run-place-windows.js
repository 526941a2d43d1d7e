// Runs KWin's script of ours (Platform/Wayland/Plasma/place-windows.js)
// against a stand-in of KWin's scripting API: one window for each place the
// answer names, with the answer's pid, and a work area left by panels.
// Prints every window's frame as KWin would have put it, by caption, as JSON.
//
//   node run-place-windows.js SCRIPT ANSWER_FILE X,Y,WIDTH,HEIGHT
"use strict";
const fs = require("fs");
const vm = require("vm");

const [script, answerFile, workText] = process.argv.slice(2);
const answer = fs.readFileSync(answerFile, "utf8");
const [x, y, width, height] = workText.split(",").map(Number);
const read = JSON.parse(answer);
const signal = () => ({ connect() {} });
const windows = read.windows.map((place) => ({
  pid: read.pid,
  caption: place.caption,
  captionChanged: signal(),
  frameGeometry: null,
}));
const workspace = {
  activeWindow: null,
  windowList: () => windows,
  clientArea: () => ({ x, y, width, height }),
  windowActivated: signal(),
  windowAdded: signal(),
  windowRemoved: signal(),
};
const sandbox = {
  workspace,
  KWin: { PlacementArea: 0 },
  // Our application's answer to Places(), at once; what the script tells
  // (its list of windows) goes nowhere.
  callDBus: (service, path, iface, method, ...rest) => {
    const then = rest[rest.length - 1];
    if (typeof then === "function") then(answer);
  },
};
vm.runInNewContext(fs.readFileSync(script, "utf8"), sandbox, { filename: script });
const placed = {};
for (const window of windows) placed[window.caption] = window.frameGeometry;
process.stdout.write(JSON.stringify(placed));
