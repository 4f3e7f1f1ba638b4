#include "platform/top_level_windows.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace corvane::platform {
namespace {

// xcb hands out replies allocated with malloc, so they need free rather than delete.
struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <class T> using XReply = std::unique_ptr<T, FreeDeleter>;

class XConnection {
public:
  explicit XConnection(const std::string& display)
      : connection_(xcb_connect(display.c_str(), &screen_)) {}
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection() { xcb_disconnect(connection_); } // also right for a failed connection

  bool ok() const { return connection_ != nullptr && xcb_connection_has_error(connection_) == 0; }
  xcb_connection_t* get() const { return connection_; }
  int screen() const { return screen_; }

private:
  // Declared before connection_ because members are initialized in this order: xcb_connect writes
  // the screen number here, and a later initialization to 0 would undo it.
  int screen_ = 0;
  xcb_connection_t* connection_;
};

class Ewmh {
public:
  explicit Ewmh(xcb_connection_t* connection) {
    // The atom requests are sent here and answered in the next call, which also frees the cookies.
    // The connection is only borrowed, so it must stay open as long as this object is used.
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &ewmh_);
    ok_ = xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr) != 0;
  }
  Ewmh(const Ewmh&) = delete;
  Ewmh& operator=(const Ewmh&) = delete;
  ~Ewmh() {
    if (ok_) xcb_ewmh_connection_wipe(&ewmh_);
  }

  bool ok() const { return ok_; }
  xcb_ewmh_connection_t* get() { return &ewmh_; }

private:
  xcb_ewmh_connection_t ewmh_{};
  bool ok_ = false;
};

// A failed request's error is ours to free.
void Discard(xcb_generic_error_t* error) {
  std::free(error);
}

// WM_NAME of type STRING is Latin-1; the program works in UTF-8.
std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      // Byte 0xE9 becomes C3 A9: its top two bits go into the lead byte and its low six into the
      // continuation byte.
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

// Property texts may carry a terminating zero; the title ends at the first one.
std::string UpToZero(const char* data, size_t length) {
  const std::string_view text(data, length);
  return std::string(text.substr(0, text.find('\0')));
}

// An empty client list is returned as such; the root's children are asked for only when the list
// cannot be read. If that query fails too, the result is empty.
std::vector<xcb_window_t> TopLevelWindowIds(Ewmh& ewmh, xcb_connection_t* connection, int screen) {
  std::vector<xcb_window_t> ids;
  xcb_ewmh_get_windows_reply_t clients{};
  xcb_generic_error_t* error = nullptr;
  if (xcb_ewmh_get_client_list_reply(ewmh.get(), xcb_ewmh_get_client_list(ewmh.get(), screen),
                                     &clients, &error) != 0) {
    // The array belongs to the reply, so the ids are copied before it is wiped.
    ids.assign(clients.windows, clients.windows + clients.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&clients);
    return ids;
  }
  Discard(error);
  // Without a window manager the top-level windows are the root window's children.
  const xcb_window_t root = ewmh.get()->screens[screen]->root;
  error = nullptr;
  XReply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, root), &error));
  Discard(error);
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    ids.assign(children, children + xcb_query_tree_children_length(tree.get()));
  }
  return ids;
}

std::optional<std::vector<TopLevelWindow>> ListXWindows(const std::string& display) {
  XConnection connection(display);
  if (!connection.ok()) return std::nullopt;
  Ewmh ewmh(connection.get());
  // The screen number later indexes the table of screens, so it is checked against the table's
  // size first.
  if (!ewmh.ok() || connection.screen() < 0 || connection.screen() >= ewmh.get()->nb_screens) {
    return std::nullopt;
  }
  xcb_connection_t* x = connection.get();
  const std::vector<xcb_window_t> ids = TopLevelWindowIds(ewmh, x, connection.screen());

  // All questions go out before the first answer is read, so that a long window list
  // costs one round trip to the server rather than one per window and property.
  struct Questions {
    xcb_get_property_cookie_t netName, name, pid, state;
    xcb_get_window_attributes_cookie_t attributes;
  };
  std::vector<Questions> questions;
  questions.reserve(ids.size());
  for (xcb_window_t id : ids) {
    // The WM_NAME length counts four-byte units, so up to 16384 bytes of title come back.
    questions.push_back(
        {xcb_ewmh_get_wm_name(ewmh.get(), id),
         xcb_get_property(x, 0, id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
         xcb_ewmh_get_wm_pid(ewmh.get(), id), xcb_ewmh_get_wm_state(ewmh.get(), id),
         xcb_get_window_attributes(x, id)});
  }

  std::vector<TopLevelWindow> windows;
  windows.reserve(ids.size());
  // Answers are matched to windows by index, and all of a window's answers are taken before a
  // vanished one is skipped, so that none stays queued in the connection.
  for (size_t i = 0; i < ids.size(); ++i) {
    TopLevelWindow window;
    window.handle = ids[i];
    xcb_generic_error_t* error = nullptr;

    xcb_ewmh_get_utf8_strings_reply_t netName{};
    const bool hasNetName =
        xcb_ewmh_get_wm_name_reply(ewmh.get(), questions[i].netName, &netName, &error) != 0;
    // Exchanging for null keeps a freed error from being freed again below.
    Discard(std::exchange(error, nullptr));
    if (hasNetName) {
      window.title = UpToZero(netName.strings, netName.strings_len);
      xcb_ewmh_get_utf8_strings_reply_wipe(&netName);
    }

    XReply<xcb_get_property_reply_t> name(xcb_get_property_reply(x, questions[i].name, &error));
    Discard(std::exchange(error, nullptr));
    // WM_NAME counts only when _NET_WM_NAME is absent; one that is present but empty still wins. A
    // missing property has format 0, and 8 means the value is made of bytes.
    if (!hasNetName && name && name->format == 8) {
      const std::string text =
          UpToZero(static_cast<const char*>(xcb_get_property_value(name.get())),
                   static_cast<size_t>(xcb_get_property_value_length(name.get())));
      window.title = name->type == XCB_ATOM_STRING ? Latin1ToUtf8(text) : text;
    }

    uint32_t pid = 0;
    if (xcb_ewmh_get_wm_pid_reply(ewmh.get(), questions[i].pid, &pid, &error) != 0) {
      window.processId = static_cast<ProcessId>(pid);
    }
    Discard(std::exchange(error, nullptr));

    bool minimized = false;
    xcb_ewmh_get_atoms_reply_t state{};
    if (xcb_ewmh_get_wm_state_reply(ewmh.get(), questions[i].state, &state, &error) != 0) {
      for (uint32_t k = 0; k < state.atoms_len; ++k) {
        minimized = minimized || state.atoms[k] == ewmh.get()->_NET_WM_STATE_HIDDEN;
      }
      xcb_ewmh_get_atoms_reply_wipe(&state);
    }
    Discard(std::exchange(error, nullptr));

    XReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x, questions[i].attributes, &error));
    Discard(std::exchange(error, nullptr));
    // A window that closed while we asked is left out.
    if (!attributes) continue;
    // A window manager may unmap a minimized window, whose map state alone would then report it
    // invisible.
    window.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE || minimized;
    windows.push_back(std::move(window));
  }
  return windows;
}

} // namespace

std::vector<TopLevelWindow> StandInWindows(const std::vector<ProcessEntry>& processes) {
  std::vector<TopLevelWindow> windows;
  windows.reserve(processes.size());
  for (const auto& process : processes) {
    windows.push_back(TopLevelWindow{static_cast<std::uint64_t>(process.id), process.name,
                                     process.id, process.name, true});
  }
  return windows;
}

Result<std::vector<TopLevelWindow>> ListTopLevelWindows() {
  const char* display = std::getenv("DISPLAY");
  return ListTopLevelWindows(display != nullptr ? display : "");
}

Result<std::vector<TopLevelWindow>> ListTopLevelWindows(std::string_view display) {
  // A failed snapshot is not fatal yet: when the display answers, its windows are still returned,
  // just without process names.
  auto processes = TakeProcessSnapshot();
  std::optional<std::vector<TopLevelWindow>> windows;
  if (!display.empty()) windows = ListXWindows(std::string(display));
  if (!windows) {
    if (!processes) return processes.error();
    return StandInWindows(*processes);
  }
  if (processes) {
    // The map points into the snapshot, which outlives it. A window whose owner is not found there
    // keeps an empty process name.
    std::unordered_map<ProcessId, const std::string*> names;
    for (const auto& process : *processes)
      names.emplace(process.id, &process.name);
    for (auto& window : *windows) {
      if (auto found = names.find(window.processId); found != names.end()) {
        window.processName = *found->second;
      }
    }
  }
  return std::move(*windows);
}

} // namespace corvane::platform
