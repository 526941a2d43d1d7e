// Runs KWin's script of ours (Platform/Wayland/Plasma/place-windows.js)
// against a stand-in of KWin's scripting API: one window for each place the
// answer names, with the answer's pid and the place's app id, another of
// that pid for each with our other windows' app id and a title like an old
// mark ("Fix crash #1.1"), and a work area left by panels. Prints every
// window's frame as KWin would have put it (null: left alone), the kept ones
// by app id and the others by title, as JSON.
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
const window = (caption, desktopFileName) => ({
  pid: read.pid,
  caption,
  desktopFileName,
  captionChanged: signal(),
  desktopFileNameChanged: signal(),
  frameGeometry: null,
});
const kept = read.windows.map((place) => window("Pictrove Quick Access", place.id));
const ordinary = read.windows.map((place, i) => window(`Fix crash #${i + 1}.1`, "dev.lumvik.pictrove"));
const windows = kept.concat(ordinary);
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
for (const w of kept) placed[w.desktopFileName] = w.frameGeometry;
for (const w of ordinary) placed[w.caption] = w.frameGeometry;
process.stdout.write(JSON.stringify(placed));
