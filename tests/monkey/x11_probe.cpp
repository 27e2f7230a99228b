// Asks a window whether its program still handles events, the way a window
// manager does: a _NET_WM_PING that the program must send back. Also asks a
// window to close, as the window manager's close button does.
//   x11_probe ping WINDOW TIMEOUT_MS   exit 0: answered in time, 1: not answered
//   x11_probe close WINDOW             exit 0: asked
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long nowMs() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec * 1000L + tv.tv_usec / 1000;
}

void sendProtocol(Display* d, Window w, const char* protocol, long stamp) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, protocol, False));
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = static_cast<long>(w);
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// True when the window sends the ping back within timeout milliseconds.
bool ping(Display* d, Window w, long timeout) {
    const Window root = DefaultRootWindow(d);
    // The answer goes to the root window; ask to see it there.
    XSelectInput(d, root, StructureNotifyMask | SubstructureNotifyMask);
    const long stamp = (nowMs() & 0x3fffffffL) | 1;
    sendProtocol(d, w, "_NET_WM_PING", stamp);
    const Atom pingAtom = XInternAtom(d, "_NET_WM_PING", False);
    const long until = nowMs() + timeout;
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == pingAtom &&
                e.xclient.data.l[1] == stamp)
                return true;
        }
        const long left = until - nowMs();
        if (left <= 0) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    if (std::strcmp(argv[1], "close") == 0) {
        sendProtocol(d, w, "WM_DELETE_WINDOW", CurrentTime);
        XCloseDisplay(d);
        return 0;
    }
    if (std::strcmp(argv[1], "ping") != 0 || argc < 4) return 2;
    const int answered = ping(d, w, std::atol(argv[3]));
    XCloseDisplay(d);
    return answered ? 0 : 1;
}
