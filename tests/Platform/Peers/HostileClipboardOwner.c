/* Another X client that takes CLIPBOARD and answers for it as a hostile or
 * broken program would, for the tests of whoever reads it:
 *
 *   PictroveHostileClipboardOwner [drag WINDOW] MODE …
 *     with "drag", takes XdndSelection instead and drags what it offers
 *     over WINDOW: an XdndEnter and an XdndPosition at its middle are sent
 *     to it at once, "status 1" or "status 0" printed for each XdndStatus,
 *     and a line "drop" (or "position") on its input sends XdndDrop (or
 *     another XdndPosition); "finished 1" or "finished 0" tells of the
 *     XdndFinished. As Qt's drag source does, it answers only for the time
 *     of its last message, and the first time the offered type is asked
 *     before the drop the pointer moves on: that request is refused, a
 *     later XdndPosition sent. Nothing follows the drop, as with any source:
 *     a position after it would be another drag.
 *   PictroveHostileClipboardOwner files URI…
 *     offers a text/uri-list of those lines, answered whole at once.
 *   PictroveHostileClipboardOwner trickle TYPE [MILLISECONDS]
 *     offers TYPE and answers it in INCR pieces of 16 bytes, one every
 *     2.5 s (or as often as said), each inside a reader's silence, for
 *     ever; every piece is written to the requestor's property whether or
 *     not the reader took the one before, even after it has left.
 *   PictroveHostileClipboardOwner list MEGABYTES
 *     offers a text/uri-list of that many megabytes, quickly, in INCR pieces
 *     of a megabyte, each line naming a file that isn't there.
 *
 * TARGETS is answered at once. Prints "owner" once it holds the clipboard,
 * "asked TARGET" for each conversion asked of it and "lost" when another
 * client takes the clipboard; the transfers under way go on until it is
 * ended. */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { transfersAtMost = 64 };

typedef struct {
  int used;
  xcb_window_t requestor;
  xcb_atom_t property, type;
  uint64_t sent, total;
  int waitingForDelete; /* the reader hasn't taken the last piece yet */
  double nextAt;        /* when the next piece goes, once it has */
} Transfer;

static xcb_connection_t* c;
static xcb_window_t window;
static xcb_atom_t clipboard, targets, incr, offered;
static int trickle;
static char files[1 << 16];
static xcb_window_t dragTarget;
static xcb_timestamp_t toldAt;
static int movedOn, dropped;
static double period = 2.5;
static uint64_t listBytes;
static Transfer transfers[transfersAtMost];

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static xcb_atom_t atom(const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
  xcb_atom_t found = reply != NULL ? reply->atom : XCB_ATOM_NONE;
  free(reply);
  return found;
}

static void nameOf(xcb_atom_t a, char* out, size_t size) {
  xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), NULL);
  snprintf(out, size, "?");
  if (reply == NULL) return;
  int length = xcb_get_atom_name_name_length(reply);
  if ((size_t)length >= size) length = (int)size - 1;
  memcpy(out, xcb_get_atom_name_name(reply), (size_t)length);
  out[length] = '\0';
  free(reply);
}

/* The uri-list's bytes from `at`, made as they are sent: a line of 64 bytes
 * for each file. */
static void listPiece(uint64_t at, char* out, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint64_t line = (at + i) / 64, column = (at + i) % 64;
    char text[65];
    snprintf(text, sizeof text, "file:///nowhere/hostile/%035llu.png", (unsigned long long)line);
    size_t length = strlen(text);
    out[i] = column < length ? text[column] : column == 63 ? '\n' : 'x';
  }
}

static void notify(xcb_selection_request_event_t* request, xcb_atom_t property) {
  xcb_selection_notify_event_t event;
  memset(&event, 0, sizeof event);
  event.response_type = XCB_SELECTION_NOTIFY;
  event.time = request->time;
  event.requestor = request->requestor;
  event.selection = request->selection;
  event.target = request->target;
  event.property = property;
  xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, (const char*)&event);
}

static void sendPiece(Transfer* t) {
  static char buffer[1 << 20];
  uint64_t left = t->total - t->sent;
  size_t size = trickle ? 16 : sizeof buffer;
  if (left < size) size = (size_t)left;
  if (trickle) memset(buffer, 'p', size);
  else listPiece(t->sent, buffer, size);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, t->requestor, t->property, t->type, 8, (uint32_t)size, buffer);
  t->sent += size;
  t->waitingForDelete = 1;
  /* The empty piece that ends it has gone: done. */
  if (size == 0) t->used = 0;
}

static void sendPosition(void);

static void answer(xcb_selection_request_event_t* request) {
  char name[256];
  nameOf(request->target, name, sizeof name);
  printf("asked %s\n", name);
  fflush(stdout);
  xcb_atom_t property = request->property != XCB_ATOM_NONE ? request->property : request->target;
  if (request->target == targets) {
    xcb_atom_t list[2] = {targets, offered};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32, 2, list);
    return notify(request, property);
  }
  if (request->target != offered) return notify(request, XCB_ATOM_NONE);
  if (dragTarget != 0 && !movedOn && !dropped) {
    movedOn = 1;
    ++toldAt;
    sendPosition();
  }
  if (dragTarget != 0 && request->time != toldAt) return notify(request, XCB_ATOM_NONE);
  if (files[0] != '\0') {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, offered, 8, (uint32_t)strlen(files),
                        files);
    return notify(request, property);
  }
  Transfer* t = NULL;
  for (int i = 0; i < transfersAtMost && t == NULL; ++i)
    if (!transfers[i].used) t = &transfers[i];
  if (t == NULL) return notify(request, XCB_ATOM_NONE);
  memset(t, 0, sizeof *t);
  t->used = 1;
  t->requestor = request->requestor;
  t->property = property;
  t->type = offered;
  t->total = trickle ? (uint64_t)1 << 20 : listBytes;
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
  uint32_t size = (uint32_t)(t->total > 0xffffffffu ? 0xffffffffu : t->total);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, incr, 32, 1, &size);
  t->waitingForDelete = 1;
  notify(request, property);
}

static void deleted(xcb_property_notify_event_t* event) {
  for (int i = 0; i < transfersAtMost; ++i) {
    Transfer* t = &transfers[i];
    if (!t->used || !t->waitingForDelete || t->requestor != event->window || t->property != event->atom) continue;
    t->waitingForDelete = 0;
    if (trickle) t->nextAt = now() + period;
    else sendPiece(t);
  }
}

static void sendToTarget(const char* type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
  xcb_client_message_event_t message;
  memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.window = dragTarget;
  message.format = 32;
  message.type = atom(type);
  message.data.data32[0] = window;
  message.data.data32[1] = d1;
  message.data.data32[2] = d2;
  message.data.data32[3] = d3;
  message.data.data32[4] = d4;
  xcb_send_event(c, 0, dragTarget, XCB_EVENT_MASK_NO_EVENT, (const char*)&message);
  xcb_flush(c);
}

/* An XdndPosition at the middle of the target, in root coordinates. */
static void sendPosition(void) {
  xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, dragTarget), NULL);
  if (size == NULL) return;
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, dragTarget, size->root, (int16_t)(size->width / 2), (int16_t)(size->height / 2)),
      NULL);
  free(size);
  if (at == NULL) return;
  sendToTarget("XdndPosition", 0, ((uint32_t)(uint16_t)at->dst_x << 16) | (uint16_t)at->dst_y, toldAt,
               atom("XdndActionCopy"));
  free(at);
}

/* The commands on the input, a line each: "drop" or "position". Read
 * straight from the descriptor, all that came, so none waits in a buffer
 * that poll doesn't see. */
static void commands(void) {
  static char pending[256];
  static size_t held;
  ssize_t got = read(0, pending + held, sizeof pending - 1 - held);
  if (got <= 0) {
    dragTarget = 0;
    return;
  }
  held += (size_t)got;
  pending[held] = '\0';
  char* line = pending;
  for (char* end; (end = strchr(line, '\n')) != NULL; line = end + 1) {
    *end = '\0';
    if (dropped) continue;
    if (strcmp(line, "drop") == 0) dropped = 1, sendToTarget("XdndDrop", 0, ++toldAt, 0, 0);
    else if (strcmp(line, "position") == 0) ++toldAt, sendPosition();
  }
  held = strlen(line);
  memmove(pending, line, held + 1);
}

static void told(xcb_client_message_event_t* message) {
  if (message->type == atom("XdndStatus")) printf("status %u\n", message->data.data32[1] & 1);
  else if (message->type == atom("XdndFinished")) printf("finished %u\n", message->data.data32[1] & 1);
  fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc > 3 && strcmp(argv[1], "drag") == 0) {
    dragTarget = (xcb_window_t)strtoul(argv[2], NULL, 0);
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) return fprintf(stderr, "usage: [drag WINDOW] trickle TYPE [MILLISECONDS] | list MEGABYTES | files URI...\n"), 2;
  trickle = strcmp(argv[1], "trickle") == 0;
  if (strcmp(argv[1], "files") == 0) {
    for (int i = 2; i < argc; ++i) {
      if (strlen(files) + strlen(argv[i]) + 3 > sizeof files) return fprintf(stderr, "too many files\n"), 2;
      strcat(files, argv[i]);
      strcat(files, "\r\n");
    }
  } else if (!trickle && strcmp(argv[1], "list") != 0) return fprintf(stderr, "no such mode: %s\n", argv[1]), 2;
  c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return fprintf(stderr, "no X server\n"), 2;
  if (!trickle && files[0] == '\0') listBytes = (uint64_t)strtoull(argv[2], NULL, 10) << 20;
  if (trickle && argc > 3) period = strtod(argv[3], NULL) / 1000;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  window = xcb_generate_id(c);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  clipboard = atom(dragTarget != 0 ? "XdndSelection" : "CLIPBOARD");
  targets = atom("TARGETS");
  incr = atom("INCR");
  offered = atom(trickle ? argv[2] : "text/uri-list");
  /* The selection is taken with a server time, which an empty append gives. */
  xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, NULL);
  xcb_flush(c);
  xcb_timestamp_t time = XCB_CURRENT_TIME;
  xcb_generic_event_t* event;
  while ((event = xcb_wait_for_event(c)) != NULL) {
    int stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
    if (stamped) time = ((xcb_property_notify_event_t*)event)->time;
    free(event);
    if (stamped) break;
  }
  xcb_set_selection_owner(c, window, clipboard, time);
  xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), NULL);
  int holds = owner != NULL && owner->owner == window;
  free(owner);
  if (!holds) return fprintf(stderr, "didn't get the clipboard\n"), 1;
  toldAt = time;
  puts("owner");
  fflush(stdout);
  if (dragTarget != 0) {
    sendToTarget("XdndEnter", 5u << 24, offered, 0, 0);
    sendPosition();
  }

  for (;;) {
    while ((event = xcb_poll_for_event(c)) != NULL) {
      uint8_t type = event->response_type & 0x7f;
      if (type == XCB_SELECTION_REQUEST) answer((xcb_selection_request_event_t*)event);
      else if (type == XCB_CLIENT_MESSAGE) told((xcb_client_message_event_t*)event);
      else if (type == XCB_PROPERTY_NOTIFY && ((xcb_property_notify_event_t*)event)->state == XCB_PROPERTY_DELETE)
        deleted((xcb_property_notify_event_t*)event);
      free(event);
      if (type == XCB_SELECTION_CLEAR) {
        puts("lost");
        fflush(stdout);
      }
    }
    if (xcb_connection_has_error(c)) return 1;
    /* The trickle's next pieces, deleted or not by a reader still there. */
    double at = now(), next = at + 1;
    for (int i = 0; i < transfersAtMost; ++i) {
      Transfer* t = &transfers[i];
      if (!t->used || !trickle) continue;
      if (t->nextAt == 0) t->nextAt = at + period;
      if (at >= t->nextAt) {
        sendPiece(t);
        t->nextAt = at + period;
      }
      if (t->used && t->nextAt < next) next = t->nextAt;
    }
    xcb_flush(c);
    struct pollfd ready[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
    int wait = (int)((next - now()) * 1000);
    if (poll(ready, dragTarget != 0 ? 2 : 1, wait < 1 ? 1 : wait) > 0 && (ready[1].revents & (POLLIN | POLLHUP)))
      commands();
  }
}
