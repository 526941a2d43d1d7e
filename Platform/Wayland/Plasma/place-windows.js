// Loaded into KWin by Pictrove (Platform/Wayland/Plasma/KWinWindowPlaces): puts the
// windows Pictrove names where it asks, above the others, off the task bar
// and the switcher, and hands the keyboard back to the window that had it
// when one that Pictrove just made is activated, never to a window that is
// going. What to put where comes from Pictrove over the session bus, never
// from this file, as JSON:
//   {"pid": 1234, "mark": "dev.lumvik.pictrove.kept",
//    "windows": [{"id": "dev.lumvik.pictrove.kept1.2",
//                 "frame": [x, y, width, height], "area": [x, y, width, height],
//                 "corner": "bottomRight", "inset": [horizontal, vertical],
//                 "aside": false}]}
// A frame was worked out in `area`, the screen as Pictrove sees it, from one
// of its corners; in the part KWin leaves to windows there (without the
// panels) it keeps its distances to that corner's edges, `inset`, so that a
// stack of them keeps its spacing however far it reaches. A window `aside`
// goes out of sight, left of every screen, without being unmapped (a
// capture is under way), and comes back to its frame when no longer aside.
// Pictrove knows the windows it keeps by their app id (KWin's
// desktopFileName), the mark and two numbers, which only Pictrove's code
// sets, never by a caption, which a file's or the person's text can be.
// Pictrove gives a window a new app id with each new frame or going aside,
// and the script asks again when an app id of Pictrove's changes or a
// window of its appears; it tells Pictrove (Placed) the app ids of the
// windows it put where they go. A window of Pictrove's that appears is put
// in its place, or out of sight until the place is known, before KWin
// first shows it: never where KWin would place a new window. Each start of Pictrove loads its own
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
// How long after it appears a window of ours still counts as just made.
var freshFor = 1500;
// The windows of ours that just appeared: their id, until when they count
// as new, and the window that had the keyboard as each appeared.
var fresh = {};
// Ids of the windows of ours seen so far.
var seen = {};
// Ids of windows that closed or hid: KWin activates the next window while
// one is going, and a window going can't take the keyboard (KWin 5.27
// crashes when it is handed it).
var gone = {};

function allWindows() { return workspace.windowList ? workspace.windowList() : workspace.clientList(); }
function activeWindow() { return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient; }
function activate(window) {
  if (workspace.activeWindow !== undefined) workspace.activeWindow = window;
  else workspace.activeClient = window;
}
function idOf(window) { return String(window.internalId); }
// The app id a window gave; KWin 5 and 6 have it as a string.
function appIdOf(window) { return window.desktopFileName ? String(window.desktopFileName) : ""; }
function same(a, b) { return !!a && !!b && idOf(a) === idOf(b); }

// Whether `window` is still there to take the keyboard: listed, shown, not
// going, not minimized.
function canTakeKeyboard(window) {
  if (!window || gone[idOf(window)] === true || window.deleted || window.minimized || window.hidden === true) return false;
  if (window.wantsInput === false || window.readyForPainting === false) return false;
  // Wrappers of one window needn't be the same object: compared by id.
  var id = idOf(window), windows = allWindows();
  for (var i = 0; i < windows.length; ++i)
    if (idOf(windows[i]) === id) return true;
  return false;
}

// A window's going is noted as soon as KWin says so, before it picks the
// next one to activate.
function watchGoing(window) {
  var id = idOf(window);
  if (gone[id] !== undefined) return;
  gone[id] = false;
  var going = function () {
    gone[id] = true;
    if (same(lastActive, window)) lastActive = null;
  };
  var signals = [window.closed, window.windowClosed, window.windowHidden];
  for (var i = 0; i < signals.length; ++i)
    if (signals[i]) signals[i].connect(going);
  if (window.minimizedChanged) window.minimizedChanged.connect(function () { if (window.minimized) going(); });
  if (window.hiddenChanged) window.hiddenChanged.connect(function () { if (window.hidden) going(); });
  if (window.windowShown) window.windowShown.connect(function () { gone[id] = false; });
}

// The window to hand the keyboard back to when `window`, one of ours, is
// activated: the one that had it as ours appeared, while ours is new and
// that one can still take it; else none, and KWin's choice stands. KWin may
// activate a new window more than once as it maps it.
function handBackFor(window) {
  var note = fresh[idOf(window)];
  if (!note) return null;
  if (Date.now() > note.until) {
    delete fresh[idOf(window)];
    return null;
  }
  if (same(note.back, window) || isKept(note.back)) return null;
  return canTakeKeyboard(note.back) ? note.back : null;
}

function placeFor(window) {
  if (!asked || !window || window.pid !== asked.pid) return null;
  for (var i = 0; i < asked.windows.length; ++i) {
    var place = asked.windows[i];
    if (place.id === appIdOf(window) && Array.isArray(place.frame) && Array.isArray(place.inset)) return place;
  }
  return null;
}

// A window of Pictrove's that is to be kept, whether or not its place is
// known yet: its app id is the mark and its numbers.
function isKept(window) {
  if (!asked || !window || window.pid !== asked.pid) return false;
  if (placeFor(window)) return true;
  var id = appIdOf(window);
  return id.indexOf(asked.mark) === 0 && /^[0-9]+\.[0-9]+$/.test(id.substring(asked.mark.length));
}

// From the corner's side edge and its top or bottom one: the far edges of
// the work area for a right or bottom corner.
function fromEdge(inset, length, far, workLow, workLength) {
  return far ? workLow + workLength - inset - length : workLow + inset;
}

// The part KWin leaves to windows on the screen under `point`; none where
// this KWin can't say without the window being there.
function workAreaAt(point) {
  if (!workspace.screenAt) return null;
  return workspace.clientArea(KWin.PlacementArea, workspace.screenAt(point), workspace.currentDesktop);
}

// Left of every screen, at the height it had.
function outOfSight(window) {
  var g = window.frameGeometry, all = workspace.virtualScreenGeometry;
  window.frameGeometry = {x: all.x - g.width - 1000, y: g.y, width: g.width, height: g.height};
}

function put(window, place) {
  var f = place.frame, c = String(place.corner), inset = place.inset;
  window.keepAbove = true;
  window.skipTaskbar = true;
  window.skipSwitcher = true;
  window.skipPager = true;
  if (place.aside === true) return outOfSight(window);
  // Within what the panels of the frame's screen leave, in one move.
  var work = workAreaAt({x: f[0] + f[2] / 2, y: f[1] + f[3] / 2});
  if (!work) {
    window.frameGeometry = {x: f[0], y: f[1], width: f[2], height: f[3]};
    work = workspace.clientArea(KWin.PlacementArea, window);
  }
  window.frameGeometry = {x: fromEdge(inset[0], f[2], c.indexOf("Right") >= 0, work.x, work.width),
                          y: fromEdge(inset[1], f[3], c.indexOf("bottom") === 0, work.y, work.height),
                          width: f[2], height: f[3]};
}

// Puts every window whose place is known, and tells Pictrove which.
function placeAll() {
  var windows = allWindows(), placed = [];
  for (var i = 0; i < windows.length; ++i) {
    var place = placeFor(windows[i]);
    if (!place) continue;
    put(windows[i], place);
    placed.push(place.id);
  }
  callDBus(service, path, iface, "Placed", JSON.stringify(placed));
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
    if (isKept(current)) {
      var back = handBackFor(current);
      if (back) activate(back);
    }
  });
}

// A window of ours seen for the first time, activated or added (KWin may
// tell either first).
function noteNew(window) {
  if (seen[idOf(window)]) return;
  seen[idOf(window)] = true;
  watchGoing(window);
  fresh[idOf(window)] = {until: Date.now() + freshFor, back: lastActive};
}

function activated(window) {
  if (!window) return;
  if (isKept(window)) {
    noteNew(window);
    var back = handBackFor(window);
    if (back) activate(back);
    return;
  }
  watchGoing(window);
  if (canTakeKeyboard(window)) lastActive = window;
}

function added(window) {
  if (!window) return;
  // Another program's, or an earlier start's: nothing to ask.
  if (asked && window.pid !== asked.pid) return;
  // Before KWin first shows it: where it goes, or out of sight until that
  // is known.
  var place = placeFor(window);
  if (place) put(window, place);
  else if (isKept(window)) outOfSight(window);
  noteNew(window);
  if (window === activeWindow()) activated(window);
  window.desktopFileNameChanged.connect(function () { if (asked && window.pid === asked.pid) ask(); });
  ask();
}

var removed = function (window) {
  if (!window) return;
  if (same(window, lastActive)) lastActive = null;
  delete fresh[idOf(window)];
  delete seen[idOf(window)];
  gone[idOf(window)] = true;
};
var current = activeWindow();
if (current && !isKept(current)) {
  watchGoing(current);
  lastActive = current;
}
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
