// Loaded into KWin by Pictrove (Platform/Wayland/Plasma/KWinWindowPlaces): puts the
// windows Pictrove names where it asks, above the others, off the task bar
// and the switcher, and hands the keyboard back to the window that had it
// when one of them is activated. What to put where comes from Pictrove over
// the session bus, never from this file, as JSON:
//   {"pid": 1234, "mark": " #",
//    "windows": [{"caption": "Pictrove Quick Access #1.2",
//                 "frame": [x, y, width, height], "area": [x, y, width, height]}]}
// A frame was worked out in `area`, the screen as Pictrove sees it; it keeps
// its distances to the nearest edges of the part KWin leaves to windows
// there (without the panels). Pictrove gives a window a new caption with
// each new frame, and the script asks again when a caption of Pictrove's
// changes or a window of its appears. Each start of Pictrove loads its own
// copy, which stays loaded while KWin runs and keeps to that start's
// windows. It also tells Pictrove which windows are open (Windows), each
// with KWin's id for its screenshot service, as they come, go, change their
// caption or the active one changes. Written for KWin 5.27's API and KWin
// 6's names.
var service = "dev.lumvik.Pictrove";
var path = "/dev/lumvik/Pictrove/WindowPlaces";
var iface = "dev.lumvik.Pictrove.WindowPlaces";
var asked = null;
var lastActive = null;

function allWindows() { return workspace.windowList ? workspace.windowList() : workspace.clientList(); }
function activeWindow() { return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient; }
function activate(window) {
  if (workspace.activeWindow !== undefined) workspace.activeWindow = window;
  else workspace.activeClient = window;
}

function placeFor(window) {
  if (!asked || !window || window.pid !== asked.pid) return null;
  for (var i = 0; i < asked.windows.length; ++i)
    if (asked.windows[i].caption === window.caption) return asked.windows[i];
  return null;
}

// A window of Pictrove's that is to be kept, whether or not its place is
// known yet: its caption ends in the mark and its numbers.
function isKept(window) {
  if (!asked || !window || window.pid !== asked.pid) return false;
  if (placeFor(window)) return true;
  var at = window.caption.lastIndexOf(asked.mark);
  return at > 0 && /^[0-9]+\.[0-9]+$/.test(window.caption.substring(at + asked.mark.length));
}

function near(low, length, areaLow, areaLength, workLow, workLength) {
  // Nearer the far edge: the same distance to the far edge of the work area.
  if (low + length / 2 > areaLow + areaLength / 2) return workLow + workLength - (areaLow + areaLength - low);
  return workLow + (low - areaLow);
}

function put(window, place) {
  var f = place.frame, a = place.area;
  window.keepAbove = true;
  window.skipTaskbar = true;
  window.skipSwitcher = true;
  window.skipPager = true;
  // First on the right screen, then within what its panels leave.
  window.frameGeometry = {x: f[0], y: f[1], width: f[2], height: f[3]};
  var work = workspace.clientArea(KWin.PlacementArea, window);
  window.frameGeometry = {x: near(f[0], f[2], a[0], a[2], work.x, work.width),
                          y: near(f[1], f[3], a[1], a[3], work.y, work.height), width: f[2], height: f[3]};
}

function placeAll() {
  var windows = allWindows();
  for (var i = 0; i < windows.length; ++i) {
    var place = placeFor(windows[i]);
    if (place) put(windows[i], place);
  }
}

function ask() {
  callDBus(service, path, iface, "Places", function (answer) {
    var read;
    try { read = JSON.parse(answer); } catch (e) { return; }
    if (!read || typeof read.pid !== "number" || !Array.isArray(read.windows) || typeof read.mark !== "string" ||
        read.mark === "") return;
    asked = read;
    placeAll();
    // One activated before the answer came (a new start of Pictrove).
    var current = activeWindow();
    if (isKept(current) && lastActive && !isKept(lastActive)) activate(lastActive);
  });
}

function activated(window) {
  if (isKept(window)) {
    if (lastActive && lastActive !== window && !isKept(lastActive)) activate(lastActive);
    return;
  }
  if (window) lastActive = window;
}

function added(window) {
  if (!window) return;
  // Another program's, or an earlier start's: nothing to ask.
  if (asked && window.pid !== asked.pid) return;
  if (window === activeWindow()) activated(window);
  window.captionChanged.connect(function () { if (asked && window.pid === asked.pid) ask(); });
  ask();
}

var removed = function (window) { if (window === lastActive) lastActive = null; };
var current = activeWindow();
if (current && !isKept(current)) lastActive = current;
(workspace.windowActivated || workspace.clientActivated).connect(activated);
(workspace.windowAdded || workspace.clientAdded).connect(added);
(workspace.windowRemoved || workspace.clientRemoved).connect(removed);
ask();

// Every normal window, front first (the active one where KWin has no
// stacking order for scripts): its id, caption, class, pid and frame.
function report() {
  var windows = workspace.stackingOrder ? workspace.stackingOrder.slice().reverse() : allWindows();
  var active = activeWindow();
  var listed = [];
  for (var i = 0; i < windows.length; ++i) {
    var w = windows[i];
    if (!w || !(w.normalWindow || w.dialog) || w.minimized) continue;
    var g = w.frameGeometry;
    var entry = {id: String(w.internalId), caption: String(w.caption), app: String(w.resourceClass), pid: w.pid,
                 frame: [g.x, g.y, g.width, g.height], active: w === active};
    if (entry.active) listed.unshift(entry);
    else listed.push(entry);
  }
  callDBus(service, path, iface, "Windows", JSON.stringify(listed));
}
function reportChanges(window) {
  if (!window) return;
  window.captionChanged.connect(report);
  if (window.clientFinishUserMovedResized) window.clientFinishUserMovedResized.connect(report);
  if (window.minimizedChanged) window.minimizedChanged.connect(report);
}
(function () {
  var windows = allWindows();
  for (var i = 0; i < windows.length; ++i) reportChanges(windows[i]);
})();
(workspace.windowAdded || workspace.clientAdded).connect(function (window) { reportChanges(window); report(); });
(workspace.windowRemoved || workspace.clientRemoved).connect(report);
(workspace.windowActivated || workspace.clientActivated).connect(report);
report();
