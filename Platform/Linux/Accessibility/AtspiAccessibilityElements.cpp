#include "Platform/Linux/Accessibility/AtspiAccessibilityElements.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include <atspi/atspi.h>

#include "Core/Capture/ElementPicking.h"

namespace pictrove {

namespace {

// Frees what libatspi hands out, whatever the way out.
struct Ref {
  AtspiAccessible* p = nullptr;
  explicit Ref(AtspiAccessible* a = nullptr) : p(a) {}
  ~Ref() {
    if (p != nullptr) g_object_unref(p);
  }
  Ref(Ref&& o) noexcept : p(o.p) { o.p = nullptr; }
  Ref& operator=(Ref&& o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  explicit operator bool() const { return p != nullptr; }
};

struct Error {
  GError* e = nullptr;
  ~Error() { clear(); }
  void clear() {
    if (e != nullptr) g_error_free(e);
    e = nullptr;
  }
  GError** operator&() {
    clear();
    return &e;
  }
  explicit operator bool() const { return e != nullptr; }
};

// What libatspi may keep between our questions: states only. A program with
// a connection of its own (Firefox) sends its whole tree as the answer to the
// library's first question, and the library reads that answer inside the
// connection's dispatch; with no states kept it asks each object's states
// there, a call inside a dispatch of the same connection that libdbus never
// answers. Everything else is asked anew, and states we read are, too.
constexpr AtspiCache keptBetweenQuestions = ATSPI_CACHE_STATES;

// An element's states as it has them now, owned by the caller.
AtspiStateSet* freshStates(AtspiAccessible* element) {
  atspi_accessible_clear_cache(element);
  return atspi_accessible_get_state_set(element);
}

std::optional<std::string> text(gchar* value) {
  if (value == nullptr) return std::nullopt;
  std::string out(value);
  g_free(value);
  return out;
}

std::optional<Rect> extents(AtspiAccessible* element) {
  AtspiComponent* component = atspi_accessible_get_component_iface(element);
  if (component == nullptr) return std::nullopt;
  Error error;
  AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
  g_object_unref(component);
  if (error || r == nullptr) {
    if (r != nullptr) g_free(r);
    return std::nullopt;
  }
  Rect out(r->x, r->y, r->width, r->height);
  g_free(r);
  return out;
}

bool showing(AtspiAccessible* element) {
  AtspiStateSet* states = freshStates(element);
  if (states == nullptr) return false;
  bool out = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
  g_object_unref(states);
  return out;
}

// The child of `element` at the point, owned by the caller; null at the bottom.
Ref childAt(AtspiAccessible* element, Point point) {
  AtspiComponent* component = atspi_accessible_get_component_iface(element);
  if (component == nullptr) return Ref();
  Error error;
  AtspiAccessible* child = atspi_component_get_accessible_at_point(
      component, static_cast<gint>(point.x), static_cast<gint>(point.y), ATSPI_COORD_TYPE_SCREEN, &error);
  g_object_unref(component);
  if (error) {
    if (child != nullptr) g_object_unref(child);
    return Ref();
  }
  return Ref(child);
}

// One element as a node, and its parent (null when it has none).
std::pair<std::optional<AccessibilityNode>, Ref> read(AtspiAccessible* element) {
  Error error;
  Ref parent(atspi_accessible_get_parent(element, &error));
  if (error) parent = Ref();
  std::optional<std::string> roleName = text(atspi_accessible_get_role_name(element, &error));
  if (error || !roleName) return {std::nullopt, std::move(parent)};
  ElementPicking::MappedRole mapped = ElementPicking::mappedRole(*roleName);
  AccessibilityNode node;
  node.role = mapped.role;
  node.subrole = mapped.subrole;
  std::optional<std::string> name = text(atspi_accessible_get_name(element, &error));
  if (error) name.reset();
  if (name && !name->empty()) {
    node.name = name;
  } else {
    std::optional<std::string> description = text(atspi_accessible_get_description(element, &error));
    if (!error) node.name = description;
  }
  // An unreadable frame leaves an empty one; the node stays in the chain.
  node.frame = extents(element).value_or(Rect());
  return {std::move(node), std::move(parent)};
}

bool hasState(AtspiAccessible* element, AtspiStateType state) {
  AtspiStateSet* states = freshStates(element);
  if (states == nullptr) return false;
  bool out = atspi_state_set_contains(states, state);
  g_object_unref(states);
  return out;
}

std::optional<std::string> nameOf(AtspiAccessible* element) {
  Error error;
  std::optional<std::string> name = text(atspi_accessible_get_name(element, &error));
  if (error) return std::nullopt;
  return name;
}

// A field a person types one line into: an entry, editable one-line text,
// or an editable one-line combo box (Firefox's address bar is one, its
// suggestions the list below it).
bool isLineField(AtspiAccessible* element, AtspiRole role) {
  if (role != ATSPI_ROLE_ENTRY && role != ATSPI_ROLE_TEXT && role != ATSPI_ROLE_COMBO_BOX) return false;
  if (!hasState(element, ATSPI_STATE_EDITABLE)) return false;
  return role == ATSPI_ROLE_ENTRY || hasState(element, ATSPI_STATE_SINGLE_LINE);
}

// What never holds a browser's own address field: its menus and tabs, and
// the pages, whose own fields only cost time to look through.
bool holdsNoAddress(AtspiRole role) {
  return role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_MENU_BAR || role == ATSPI_ROLE_PAGE_TAB_LIST ||
         role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME;
}

std::optional<std::string> fieldText(AtspiAccessible* element) {
  AtspiText* field = atspi_accessible_get_text_iface(element);
  if (field == nullptr) return std::nullopt;
  Error error;
  gint count = atspi_text_get_character_count(field, &error);
  std::optional<std::string> out;
  if (!error && count > 0) {
    out = text(atspi_text_get_text(field, 0, count, &error));
    if (error) out.reset();
  }
  g_object_unref(field);
  return out;
}

bool speaksOfAddress(const std::optional<std::string>& name) {
  if (!name) return false;
  std::string lower = *name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower.find("address") != std::string::npos || lower.find("url") != std::string::npos ||
         lower.find("location") != std::string::npos;
}

}  // namespace

AtspiAccessibilityElements::AtspiAccessibilityElements() {
  // Without a bus libatspi must not be used at all: it aborts.
  int status = atspi_init();
  connected_ = status == 0 || status == 1;
  if (!connected_) return;
  atspi_set_timeout(timeoutMilliseconds, timeoutMilliseconds);
  // Programs not asked about yet take the desktop's rule.
  Ref desktop(atspi_get_desktop(0));
  if (desktop) atspi_accessible_set_cache_mask(desktop.p, keptBetweenQuestions);
}

void AtspiAccessibilityElements::dispatch() {
  // What came in since the last request: programs that came and went.
  for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

bool AtspiAccessibilityElements::allowed() {
  if (!connected_) return false;
  dispatch();
  Ref desktop(atspi_get_desktop(0));
  if (!desktop) return false;
  Error error;
  gint count = atspi_accessible_get_child_count(desktop.p, &error);
  return !error && count >= 0;
}

AtspiAccessible* AtspiAccessibilityElements::application(std::int32_t pid) {
  Ref desktop(atspi_get_desktop(0));
  if (!desktop) return nullptr;
  // Programs come and go: the list is asked anew.
  atspi_accessible_set_cache_mask(desktop.p, keptBetweenQuestions);
  Error error;
  gint count = atspi_accessible_get_child_count(desktop.p, &error);
  if (error) return nullptr;
  for (gint i = 0; i < count; ++i) {
    Ref app(atspi_accessible_get_child_at_index(desktop.p, i, &error));
    if (error || !app) continue;
    guint owner = atspi_accessible_get_process_id(app.p, &error);
    if (!error && static_cast<std::int32_t>(owner) == pid) {
      AtspiAccessible* out = app.p;
      app.p = nullptr;
      return out;
    }
  }
  return nullptr;
}

std::vector<AccessibilityNode> AtspiAccessibilityElements::chain(Point point, std::int32_t pid) {
  if (!connected_ || pid <= 0) return {};
  dispatch();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(chainMilliseconds);
  auto late = [&] { return Clock::now() >= deadline; };

  Ref app(application(pid));
  if (!app || late()) return {};
  // Names and frames change while the person points: nothing but states is
  // kept, and those are read anew.
  atspi_accessible_set_cache_mask(app.p, keptBetweenQuestions);

  // The top-level window under the point, unless the application answers
  // for the point itself.
  Ref deepest = childAt(app.p, point);
  if (!deepest) {
    Error error;
    gint count = atspi_accessible_get_child_count(app.p, &error);
    for (gint i = 0; !error && i < count && !deepest && !late(); ++i) {
      Ref window(atspi_accessible_get_child_at_index(app.p, i, &error));
      if (error || !window) continue;
      std::optional<Rect> frame = extents(window.p);
      if (frame && frame->contains(point) && showing(window.p)) deepest = std::move(window);
    }
  }
  if (!deepest) return {};
  // Downward while something deeper lies under the point.
  for (int depth = 0; depth < 64 && !late(); ++depth) {
    Ref child = childAt(deepest.p, point);
    if (!child || child.p == deepest.p) break;
    deepest = std::move(child);
  }

  std::vector<AccessibilityNode> out;
  Ref element = std::move(deepest);
  for (std::size_t count = 0; element && count < maximumChain && !late(); ++count) {
    auto [node, parent] = read(element.p);
    if (node) out.push_back(std::move(*node));
    element = std::move(parent);
  }
  return out;
}

SecureInput::FocusedField AtspiAccessibilityElements::focusedField(std::int32_t pid) {
  using Field = SecureInput::FocusedField;
  if (!connected_ || pid <= 0) return Field::unknown;
  dispatch();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(focusMilliseconds);
  Ref app(application(pid));
  if (!app) return Field::unknown;
  atspi_accessible_set_cache_mask(app.p, keptBetweenQuestions);
  // Depth first through what shows, to the one focused object; a tree too
  // big to read in time leaves the answer unknown.
  std::vector<Ref> pending;
  pending.push_back(std::move(app));
  std::size_t visited = 0;
  while (!pending.empty() && visited < maximumFocusSearch) {
    if (Clock::now() >= deadline) return Field::unknown;
    Ref element = std::move(pending.back());
    pending.pop_back();
    ++visited;
    AtspiStateSet* states = freshStates(element.p);
    if (states == nullptr) continue;
    const bool focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    const bool shown = visited == 1 || atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    if (focused) {
      Error error;
      AtspiRole role = atspi_accessible_get_role(element.p, &error);
      if (error) return Field::unknown;
      return role == ATSPI_ROLE_PASSWORD_TEXT ? Field::password : Field::other;
    }
    if (!shown) continue;
    Error error;
    gint count = atspi_accessible_get_child_count(element.p, &error);
    for (gint i = count - 1; !error && i >= 0; --i) {
      Ref child(atspi_accessible_get_child_at_index(element.p, i, &error));
      if (!error && child) pending.push_back(std::move(child));
    }
  }
  return Field::unknown;
}

std::optional<std::string> AtspiAccessibilityElements::addressField(const std::optional<std::string>& windowTitle) {
  if (!connected_) return std::nullopt;
  dispatch();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(addressMilliseconds);
  auto late = [&] { return Clock::now() >= deadline; };

  Ref desktop(atspi_get_desktop(0));
  if (!desktop) return std::nullopt;
  atspi_accessible_set_cache_mask(desktop.p, keptBetweenQuestions);
  Error error;
  gint apps = atspi_accessible_get_child_count(desktop.p, &error);
  if (error) return std::nullopt;

  // The window with the title, else the active one.
  Ref named, active;
  for (gint i = 0; i < apps && !named && !late(); ++i) {
    Ref app(atspi_accessible_get_child_at_index(desktop.p, i, &error));
    if (error || !app) continue;
    atspi_accessible_set_cache_mask(app.p, keptBetweenQuestions);
    gint windows = atspi_accessible_get_child_count(app.p, &error);
    for (gint j = 0; !error && j < windows && !named && !late(); ++j) {
      Ref window(atspi_accessible_get_child_at_index(app.p, j, &error));
      if (error || !window) continue;
      if (windowTitle && nameOf(window.p) == windowTitle) named = std::move(window);
      else if (!active && hasState(window.p, ATSPI_STATE_ACTIVE)) active = std::move(window);
    }
    error.clear();
  }
  Ref window = named ? std::move(named) : std::move(active);
  if (!window) return std::nullopt;

  // Breadth first: a browser's toolbar lies above its pages' own fields.
  constexpr std::size_t maximumVisits = 3000;
  std::deque<Ref> waiting;
  waiting.push_back(std::move(window));
  Ref first;
  for (std::size_t visits = 0; !waiting.empty() && visits < maximumVisits && !late(); ++visits) {
    Ref element = std::move(waiting.front());
    waiting.pop_front();
    AtspiRole role = atspi_accessible_get_role(element.p, &error);
    if (error) {
      error.clear();
      continue;
    }
    if (isLineField(element.p, role)) {
      if (speaksOfAddress(nameOf(element.p))) return fieldText(element.p);
      if (!first) first = std::move(element);
      continue;
    }
    if (holdsNoAddress(role)) continue;
    gint count = atspi_accessible_get_child_count(element.p, &error);
    for (gint i = 0; !error && i < count; ++i) {
      Ref child(atspi_accessible_get_child_at_index(element.p, i, &error));
      if (!error && child) waiting.push_back(std::move(child));
    }
    error.clear();
  }
  if (!first) return std::nullopt;
  return fieldText(first.p);
}

}  // namespace pictrove
