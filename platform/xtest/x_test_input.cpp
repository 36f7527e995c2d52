#include "platform/xtest/x_test_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace plat::xtest {

namespace {

// The X key for a virtual-key code, or NoSymbol.
KeySym KeySymFor(int vk) {
  // Letters give the lowercase keysym: 'C' (67) becomes XK_a + 2, XK_c. Shift is a key of its own
  // that the caller presses and releases.
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 112 && vk <= 123) return XK_F1 + (vk - 112);
  switch (vk) {
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 13: return XK_Return;
    case 16: return XK_Shift_L;
    case 17: return XK_Control_L;
    case 18: return XK_Alt_L;
    case 27: return XK_Escape;
    case 32: return XK_space;
    case 33: return XK_Prior;
    case 34: return XK_Next;
    case 35: return XK_End;
    case 36: return XK_Home;
    case 37: return XK_Left;
    case 38: return XK_Up;
    case 39: return XK_Right;
    case 40: return XK_Down;
    case 45: return XK_Insert;
    case 46: return XK_Delete;
    default: return NoSymbol;
  }
}

// The client window of a top-level window: itself when it has WM_STATE (or
// no window manager has framed it), else the first window below it that
// has. A window manager's frame takes no keys for its client.
Window ClientOf(Display* d, Window top) {
  const Atom state = XInternAtom(d, "WM_STATE", True);
  if (state == None) return top;
  std::vector<Window> level{top};
  for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window w : level) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, w, state, 0, 0, False, AnyPropertyType, &type, &format, &items,
                             &after, &data) == Success &&
          data)
        XFree(data);
      if (type != None) return w;
      Window root = None, parent = None, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(d, w, &root, &parent, &children, &count)) continue;
      next.insert(next.end(), children, children + count);
      if (children) XFree(children);
    }
    level = std::move(next);
  }
  return top;
}

}  // namespace

struct TXDisplay::Impl {
  Display* d = nullptr;
  ~Impl() {
    if (d) XCloseDisplay(d);
  }
};

TXDisplay::TXDisplay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TXDisplay::~TXDisplay() = default;

std::unique_ptr<TXDisplay> TXDisplay::Open() {
  auto impl = std::make_unique<Impl>();
  impl->d = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  // The null test comes first because the query needs a live display. On failure impl's destructor
  // closes a connection that did open.
  if (!impl->d || !XTestQueryExtension(impl->d, &event, &error, &major, &minor)) return nullptr;
  return std::unique_ptr<TXDisplay>(new TXDisplay(std::move(impl)));
}

int TXDisplay::Width() const { return DisplayWidth(impl_->d, DefaultScreen(impl_->d)); }
int TXDisplay::Height() const { return DisplayHeight(impl_->d, DefaultScreen(impl_->d)); }

void TXDisplay::MovePointer(int x, int y) {
  XTestFakeMotionEvent(impl_->d, -1, x, y, CurrentTime);
  XSync(impl_->d, False);
}

void TXDisplay::Button(int button, bool down) {
  // X counts 1 left, 2 middle, 3 right, so 1 becomes 3 and any other value means left.
  XTestFakeButtonEvent(impl_->d, button == 1 ? 3 : 1, down ? True : False, CurrentTime);
  XSync(impl_->d, False);
}

void TXDisplay::FocusTopWindowAt(int x, int y) {
  const Window root = DefaultRootWindow(impl_->d);
  Window child = None;
  int cx = 0, cy = 0;
  if (!XTranslateCoordinates(impl_->d, root, root, x, y, &cx, &cy, &child) || child == None) return;
  XSetInputFocus(impl_->d, ClientOf(impl_->d, child), RevertToPointerRoot, CurrentTime);
  XSync(impl_->d, False);
}

bool TXDisplay::Key(int vk, bool down) {
  const KeySym sym = KeySymFor(vk);
  // X keycodes start at 8, so 0 can stand for both an unknown vk and a keysym missing from the
  // keyboard map.
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(impl_->d, sym);
  if (!code) return false;
  XTestFakeKeyEvent(impl_->d, code, down ? True : False, CurrentTime);
  XSync(impl_->d, False);
  return true;
}

std::vector<std::uint32_t> TXDisplay::Grab(int x, int y, int width, int height) {
  std::vector<std::uint32_t> pixels;
  if (width <= 0 || height <= 0) return pixels;
  XImage* image =
      XGetImage(impl_->d, DefaultRootWindow(impl_->d), x, y, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.resize(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    std::uint32_t* out = pixels.data() + static_cast<std::size_t>(row) * width;
    if (image->bits_per_pixel == 32) {
      const auto* in = reinterpret_cast<const std::uint32_t*>(
          image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line);
      for (int col = 0; col < width; ++col) out[col] = in[col] & 0xFFFFFF;
    } else {
      for (int col = 0; col < width; ++col)
        out[col] = static_cast<std::uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF;
    }
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace plat::xtest
