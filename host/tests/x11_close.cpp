// Asks the visible window named argv[1] to close, as a window manager's close
// button does (WM_DELETE_WINDOW).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

// Searches the window tree depth first from the root for a viewable window whose name equals
// argv[1]. It then sends that window a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, the
// request a close button makes. Requiring a viewable map state skips unmapped windows with the
// same name. The exit status is 2 for a wrong argument count, 3 without a display, 4 when nothing
// matches, and 0 once the message is flushed.
static Window findByName(Display* display, Window window, const char* name) {
  char* title = nullptr;
  XWindowAttributes attributes{};
  if (XFetchName(display, window, &title) && title) {
    // GTK's hidden leader window carries the application name too.
    bool match = std::strcmp(title, name) == 0 && XGetWindowAttributes(display, window, &attributes) &&
                 attributes.map_state == IsViewable;
    XFree(title);
    if (match) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = findByName(display, children[i], name);
  if (children) XFree(children);
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 3;
  Window window = findByName(display, DefaultRootWindow(display), argv[1]);
  if (!window) {
    std::fprintf(stderr, "no window named %s\n", argv[1]);
    return 4;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes data.l hold the atom and time values.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // The flush pushes the event to the server before the display is closed.
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}
