#include "harness/x11_windows.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvel::e2e {
namespace {

Display* as_display(void* d) {
  return static_cast<Display*>(d);
}

std::optional<long> cardinal_property(Display* d, Window w, const char* name) {
  const Atom atom = XInternAtom(d, name, True);
  if (atom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> value;
  if (XGetWindowProperty(d, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && count == 1) {
    value = *reinterpret_cast<long*>(data);
  }
  if (data) XFree(data);
  return value;
}

// A message about `window` of the given type, its data left to the caller.
XEvent client_message(Display* d, Window window, const char* type) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, type, False);
  event.xclient.format = 32;
  return event;
}

std::vector<Window> window_list_property(Display* d, Window w, const char* name) {
  std::vector<Window> windows;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* ids = reinterpret_cast<const Window*>(data);
    windows.assign(ids, ids + count);
  }
  if (data) XFree(data);
  return windows;
}

std::string title_of(Display* d, Window w) {
  const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

}  // namespace

XDisplay::XDisplay(const std::string& name) {
  // A window can close between listing and reading it; Xlib's default handler would end the test
  // process for that.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  display_ = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!display_) throw std::runtime_error("no X display: run the end-to-end tests under xvfb-run");
}

XDisplay::~XDisplay() {
  XCloseDisplay(as_display(display_));  // its windows go with it
}

std::optional<XWindowInfo> XDisplay::info(unsigned long id) {
  Display* d = as_display(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, id, &attributes)) return std::nullopt;
  XWindowInfo out;
  out.id = id;
  out.title = title_of(d, id);
  out.width = attributes.width;
  out.height = attributes.height;
  Window child = 0;
  XTranslateCoordinates(d, id, DefaultRootWindow(d), 0, 0, &out.x, &out.y, &child);
  out.mapped = attributes.map_state == IsViewable;
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(d, id, &hints, &supplied)) {
    if (hints.flags & PMinSize) {
      out.min_width = hints.min_width;
      out.min_height = hints.min_height;
    }
    if (hints.flags & PMaxSize) {
      out.max_width = hints.max_width;
      out.max_height = hints.max_height;
    }
  }
  return out;
}

std::optional<XWindowInfo> XDisplay::wait_for_window(int pid, std::chrono::milliseconds timeout,
                                                     std::optional<std::string> title) {
  return wait_for_window(pid, timeout, [&title](const XWindowInfo& found) {
    return !found.title.empty() && (!title || found.title == *title);
  });
}

std::optional<XWindowInfo> XDisplay::wait_for_window(
    int pid, std::chrono::milliseconds timeout,
    const std::function<bool(const XWindowInfo&)>& wanted) {
  Display* d = as_display(display_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync(d, False);
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
      std::vector<Window> windows(children, children + count);
      if (children) XFree(children);
      // A window manager puts the windows it manages into frames of its own and lists them.
      const auto managed = window_list_property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST");
      windows.insert(windows.end(), managed.begin(), managed.end());
      for (Window w : windows) {
        if (cardinal_property(d, w, "_NET_WM_PID") != pid) continue;
        auto found = info(w);
        if (found && found->mapped && wanted(*found)) return found;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> XDisplay::class_hint(unsigned long id) {
  XClassHint hint{};
  if (!XGetClassHint(as_display(display_), id, &hint)) return std::nullopt;
  std::pair<std::string, std::string> names(hint.res_name ? hint.res_name : "",
                                            hint.res_class ? hint.res_class : "");
  XFree(hint.res_name);
  XFree(hint.res_class);
  return names;
}

bool XDisplay::handled(unsigned long window, std::chrono::milliseconds timeout) {
  Display* d = as_display(display_);
  const Window root = DefaultRootWindow(d);
  // The answer goes to the root window, to those who listen for its children's changes.
  XWindowAttributes attributes{};
  XGetWindowAttributes(d, root, &attributes);
  XSelectInput(d, root, attributes.your_event_mask | SubstructureNotifyMask);
  const long token = ++pings_;
  XEvent ping = client_message(d, window, "WM_PROTOCOLS");
  ping.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "_NET_WM_PING", False));
  ping.xclient.data.l[1] = token;  // where the time goes; it comes back unchanged
  ping.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(d, window, False, NoEventMask, &ping);
  XFlush(d);
  struct Wanted {
    Window root;
    long token;
  } wanted{root, token};
  const auto is_answer = [](Display*, XEvent* event, XPointer data) -> Bool {
    const auto* w = reinterpret_cast<const Wanted*>(data);
    return event->type == ClientMessage && event->xclient.window == w->root &&
           event->xclient.data.l[1] == w->token;
  };
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool answered = false;
  XEvent event{};
  while (!(answered = XCheckIfEvent(d, &event, is_answer, reinterpret_cast<XPointer>(&wanted)))) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{.fd = ConnectionNumber(d), .events = POLLIN, .revents = 0};
    (void)::poll(&readable, 1, static_cast<int>(left.count()));
  }
  // What else the root told meanwhile is of no use here.
  XSelectInput(d, root, attributes.your_event_mask);
  while (XCheckWindowEvent(d, root, SubstructureNotifyMask, &event)) {
  }
  return answered;
}

void XDisplay::request_close(unsigned long id) {
  Display* d = as_display(display_);
  XEvent event = client_message(d, id, "WM_PROTOCOLS");
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, id, False, NoEventMask, &event);
  XFlush(d);
}

std::vector<XWindowInfo> XDisplay::popups() {
  Display* d = as_display(display_);
  XSync(d, False);
  std::vector<XWindowInfo> out;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
  std::vector<Window> windows(children, children + count);
  if (children) XFree(children);
  for (Window w : windows) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, w, &attributes)) continue;
    // GTK keeps small helper windows off the screen; they are no menus.
    if (!attributes.override_redirect || attributes.map_state != IsViewable) continue;
    if (attributes.width < 4 || attributes.height < 4 || attributes.x < 0 || attributes.y < 0)
      continue;
    if (auto found = info(w)) out.push_back(*found);
  }
  return out;
}

std::optional<std::vector<XWindowInfo>> XDisplay::wait_for_popups(
    std::size_t count, std::chrono::milliseconds timeout,
    const std::function<bool(const std::vector<XWindowInfo>&)>& wanted) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto shown = popups();
    if (shown.size() == count && (!wanted || wanted(shown))) return shown;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<std::string> XDisplay::clipboard_text(std::chrono::milliseconds timeout) {
  Display* d = as_display(display_);
  const Window asker = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom target = XInternAtom(d, "ORVEL_E2E_CLIPBOARD", False);
  std::optional<std::string> text;
  // A copy takes the clipboard a moment after the input that asked for it: until the deadline, a
  // clipboard without an owner, or whose owner gives no text yet, is asked again.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool asked = false;
  while (!text && std::chrono::steady_clock::now() < deadline) {
    if (!asked) {
      if (XGetSelectionOwner(d, clipboard) == None) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      XConvertSelection(d, clipboard, utf8, target, asker, CurrentTime);
      XFlush(d);
      asked = true;
    }
    XEvent event{};
    if (!XCheckTypedWindowEvent(d, asker, SelectionNotify, &event)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    asked = false;
    if (event.xselection.property == None) {  // the owner gave no text
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, asker, target, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
      text.emplace(reinterpret_cast<char*>(data), items);
    }
    if (data) XFree(data);
  }
  XDestroyWindow(d, asker);
  XFlush(d);
  return text;
}

void XDisplay::resize(unsigned long id, int width, int height) {
  Display* d = as_display(display_);
  XResizeWindow(d, id, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(d, False);
}

}  // namespace orvel::e2e

namespace orvel::e2e {
namespace {

void press_modifiers(Display* d, unsigned modifiers, bool down) {
  const std::pair<unsigned, KeySym> keys[] = {
      {XDisplay::ctrl, XK_Control_L}, {XDisplay::shift, XK_Shift_L}, {XDisplay::alt, XK_Alt_L}};
  for (const auto& [flag, sym] : keys) {
    if (modifiers & flag)
      XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
  }
}

// Returns once the server has handled every request sent so far, the input among them.
void settle(Display* d) {
  XSync(d, False);
}

// Moves the pointer to (x, y) of the window's client area.
void point_at(Display* d, Window window, int x, int y) {
  int root_x = 0, root_y = 0;
  Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), root_x, root_y, CurrentTime);
  settle(d);
}

}  // namespace

void XDisplay::click(unsigned long window, int x, int y, unsigned modifiers) {
  Display* d = as_display(display_);
  point_at(d, window, x, y);
  // The server handles input in order: the button sees the modifiers held.
  press_modifiers(d, modifiers, true);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  press_modifiers(d, modifiers, false);
  settle(d);
}

void XDisplay::key(const std::string& keysym_name, unsigned modifiers) {
  Display* d = as_display(display_);
  const KeySym sym = XStringToKeysym(keysym_name.c_str());
  if (sym == NoSymbol) throw std::runtime_error("unknown key " + keysym_name);
  const KeyCode code = XKeysymToKeycode(d, sym);
  press_modifiers(d, modifiers, true);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  press_modifiers(d, modifiers, false);
  settle(d);
}

void XDisplay::type_text(const std::string& text) {
  Display* d = as_display(display_);
  for (const char c : text) {
    const char name[2] = {c, 0};
    KeySym sym = XStringToKeysym(name);
    if (c == '/') sym = XK_slash;
    if (c == '.') sym = XK_period;
    if (c == '-') sym = XK_minus;
    if (c == '_') sym = XK_underscore;
    if (c == ' ') sym = XK_space;
    if (sym == NoSymbol) throw std::runtime_error(std::string("cannot type ") + c);
    const KeyCode code = XKeysymToKeycode(d, sym);
    // Characters that sit on the shifted level of their key need Shift.
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    press_modifiers(d, shifted ? shift : none, true);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    press_modifiers(d, shifted ? shift : none, false);
    XSync(d, False);
  }
  settle(d);
}

void XDisplay::focus(unsigned long window) {
  Display* d = as_display(display_);
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  settle(d);
}

void XDisplay::focus_root() {
  Display* d = as_display(display_);
  XSetInputFocus(d, DefaultRootWindow(d), RevertToNone, CurrentTime);
  settle(d);
}

}  // namespace orvel::e2e

namespace orvel::e2e {

void XDisplay::double_click(unsigned long window, int x, int y, const ClickSettings& settings) {
  Display* d = as_display(display_);
  // GTK takes a press for a third click when it comes within twice the double-click time of the
  // previous double click's first press, in the same window near the same point of it (the window
  // may have moved on the screen since: maximising moves it). The time kept here is taken after
  // the server had those presses, so it is never earlier than the toolkit's own.
  if (const auto& last = last_double_click_; last && last->window == window &&
                                             std::abs(last->x - x) <= settings.distance &&
                                             std::abs(last->y - y) <= settings.distance) {
    const auto free_at = last->server_time + static_cast<unsigned long>(2 * settings.time.count());
    const auto deadline =
        std::chrono::steady_clock::now() + 4 * settings.time + std::chrono::seconds(10);
    while (server_time() < free_at) {
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("the X server's clock did not move on");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  point_at(d, window, x, y);
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
  }
  // Read after the server has stamped the presses, so never earlier than their own times.
  last_double_click_ = Press{window, x, y, server_time()};
}

unsigned long XDisplay::server_time() {
  Display* d = as_display(display_);
  if (!clock_window_) {
    clock_window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, clock_window_, PropertyChangeMask);
  }
  // An empty append changes nothing but still makes the server send a notice with its time; once
  // the round trip is back, that notice is in the queue.
  const Atom tick = XInternAtom(d, "ORVEL_E2E_CLOCK", False);
  XChangeProperty(d, clock_window_, tick, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  XSync(d, False);
  unsigned long now = 0;
  XEvent event{};
  while (XCheckTypedWindowEvent(d, clock_window_, PropertyNotify, &event))
    now = event.xproperty.time;
  return now;
}

void XDisplay::move_pointer(int x, int y) {
  Display* d = as_display(display_);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  settle(d);
}

void XDisplay::move_window(unsigned long window, int x, int y) {
  Display* d = as_display(display_);
  // North-west gravity, x and y given, from a pager (source 2).
  XEvent event = client_message(d, window, "_NET_MOVERESIZE_WINDOW");
  event.xclient.data.l[0] = NorthWestGravity | (1 << 8) | (1 << 9) | (2 << 12);
  event.xclient.data.l[1] = x;
  event.xclient.data.l[2] = y;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  settle(d);
}

bool XDisplay::add_top_panel(int x, int width, int height, std::chrono::milliseconds timeout) {
  Display* d = as_display(display_);
  const Window panel =
      XCreateSimpleWindow(d, DefaultRootWindow(d), x, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0);
  const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(d, panel, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
  // left, right, top, bottom, then the start and end of each side's strip.
  const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, x, x + width - 1, 0, 0};
  XChangeProperty(d, panel, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
  XMapWindow(d, panel);
  settle(d);
  // Taken once the window manager lists the panel among the windows it manages and has left its
  // strip out of the desktop's work area (_NET_WORKAREA: x, y, width, height per desktop).
  const Window root = DefaultRootWindow(d);
  const Atom nudge = XInternAtom(d, "ORVEL_E2E_NUDGE", False);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto managed = window_list_property(d, root, "_NET_CLIENT_LIST");
    const bool listed = std::find(managed.begin(), managed.end(), panel) != managed.end();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long top = 0;
    if (XGetWindowProperty(d, root, XInternAtom(d, "_NET_WORKAREA", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 2) {
      top = reinterpret_cast<long*>(data)[1];
    }
    if (data) XFree(data);
    if (listed && top >= height) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // openbox can leave the panel unmanaged until another event reaches it: give it one (a change
    // of a property of ours on the root window, which it watches), then look again.
    XChangeProperty(d, root, nudge, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace orvel::e2e
