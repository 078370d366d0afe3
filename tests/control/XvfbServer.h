#pragma once
// A private X server (Xvfb) for one test, on a display number it picks itself, and a second
// client connection that stands for another program: it holds grabs and sends keys with XTest.

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::testing {

class XvfbServer {
public:
    XvfbServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~XvfbServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Another program on the display.
class OtherClient {
public:
    explicit OtherClient(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) { }
    ~OtherClient()
    {
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    bool connected() const { return dpy_ != nullptr; }
    unsigned int keycode(KeySym sym) const { return XKeysymToKeycode(dpy_, sym); }

    // True when the grab went through (no other client held it).
    bool grab(KeySym sym, unsigned int modifiers)
    {
        s_refused = false;
        XErrorHandler previous = XSetErrorHandler(onError);
        XGrabKey(dpy_, static_cast<int>(keycode(sym)), modifiers, DefaultRootWindow(dpy_), False, GrabModeAsync,
                 GrabModeAsync);
        XSync(dpy_, False);
        XSetErrorHandler(previous);
        return !s_refused;
    }
    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(dpy_, keycode(sym), down ? True : False, 0);
        XSync(dpy_, False);
    }

private:
    static int onError(Display*, XErrorEvent* e)
    {
        if (e->request_code == X_GrabKey)
            s_refused = true;
        return 0;
    }
    static inline bool s_refused = false;
    Display* dpy_;
};

} // namespace orvane::testing
