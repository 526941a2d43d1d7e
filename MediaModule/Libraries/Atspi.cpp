// libatspi's functions that read other programs' elements, forwarded to it
// once they are first asked about (SystemLibrary.h).
#include <atspi/atspi.h>

#include "MediaModule/Libraries/SystemLibrary.h"

namespace {
// The soname fixes the ABI that has to match the atspi.h this is compiled against.
constexpr const char* atspiLibrary = "libatspi.so.0";
}

extern "C" {

// Without libatspi there is no accessibility bus to join, as without a bus.
int atspi_init() {
  // The one forward in this file that allows for a missing library, so it has to be called first,
  // and its result checked before any other function here is used.
  PICTROVE_FORWARD(atspiLibrary, atspi_init);
  // atspi_init gives 0 for success and 1 when it was already initialised, so 2 is read as a
  // failure by a caller that accepts both.
  return real == nullptr ? 2 : real();
}

// From here on the forwards require the library and don't test real. An accessible can only have
// come from libatspi, so by then it is loaded.
void atspi_accessible_clear_cache(AtspiAccessible* obj) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_clear_cache);
  real(obj);
}

// The child comes back exactly as libatspi made it, so it can be passed to the other forwards, and
// releasing it follows libatspi's own rules. The error pointer is passed through too, so failures
// are reported in GLib's usual way.
AtspiAccessible* atspi_accessible_get_child_at_index(AtspiAccessible* obj, gint childIndex, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_child_at_index);
  return real(obj, childIndex, error);
}

gint atspi_accessible_get_child_count(AtspiAccessible* obj, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_child_count);
  return real(obj, error);
}

// Not every element has a position on screen; the result is null for one without the component
// interface and has to be tested before it is used for extents.
AtspiComponent* atspi_accessible_get_component_iface(AtspiAccessible* obj) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_component_iface);
  return real(obj);
}

gchar* atspi_accessible_get_description(AtspiAccessible* obj, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_description);
  return real(obj, error);
}

// The string is libatspi's allocation, handed on without a copy; the caller frees it with g_free,
// as with the other gchar results here.
gchar* atspi_accessible_get_name(AtspiAccessible* obj, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_name);
  return real(obj, error);
}

AtspiAccessible* atspi_accessible_get_parent(AtspiAccessible* obj, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_parent);
  return real(obj, error);
}

guint atspi_accessible_get_process_id(AtspiAccessible* accessible, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_process_id);
  return real(accessible, error);
}

AtspiRole atspi_accessible_get_role(AtspiAccessible* obj, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_role);
  return real(obj, error);
}

gchar* atspi_accessible_get_role_name(AtspiAccessible* obj, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_role_name);
  return real(obj, error);
}

AtspiStateSet* atspi_accessible_get_state_set(AtspiAccessible* obj) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_state_set);
  return real(obj);
}

// Null for an element that offers no text interface, so test it before asking for a character
// count or text.
AtspiText* atspi_accessible_get_text_iface(AtspiAccessible* obj) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_get_text_iface);
  return real(obj);
}

void atspi_accessible_set_cache_mask(AtspiAccessible* accessible, AtspiCache mask) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_accessible_set_cache_mask);
  real(accessible, mask);
}

// The point is read in the coordinate system that ctype names, and nothing is converted here. Pass
// the same ctype to atspi_component_get_extents if the two are to be compared.
AtspiAccessible* atspi_component_get_accessible_at_point(AtspiComponent* obj, gint x, gint y, AtspiCoordType ctype,
                                                         GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_component_get_accessible_at_point);
  return real(obj, x, y, ctype, error);
}

AtspiRect* atspi_component_get_extents(AtspiComponent* obj, AtspiCoordType ctype, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_component_get_extents);
  return real(obj, ctype, error);
}

// Takes an index, not an object, so nothing in the call shows that libatspi is loaded. It relies
// on an earlier atspi_init that succeeded.
AtspiAccessible* atspi_get_desktop(gint i) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_get_desktop);
  return real(i);
}

// Also takes no object, so the same order holds: atspi_init first. Both values are in
// milliseconds.
void atspi_set_timeout(gint val, gint startupTime) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_set_timeout);
  real(val, startupTime);
}

// A gboolean is an int, so test it for zero or not zero rather than comparing it with true.
gboolean atspi_state_set_contains(AtspiStateSet* set, AtspiStateType state) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_state_set_contains);
  return real(set, state);
}

gint atspi_text_get_character_count(AtspiText* obj, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_text_get_character_count);
  return real(obj, error);
}

// Offsets count characters, not bytes, as atspi_text_get_character_count does. The returned text
// is UTF-8, so its byte length can be larger than endOffset - startOffset.
gchar* atspi_text_get_text(AtspiText* obj, gint startOffset, gint endOffset, GError** error) {
  PICTROVE_FORWARD_REQUIRED(atspiLibrary, atspi_text_get_text);
  return real(obj, startOffset, endOffset, error);
}

}  // extern "C"
