// The Xlib calls of the X11 display (display/x11.cpp), through libX11 loaded on the first of them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/display/host_libraries.h"

#define X11_CALL(result, name, params, args) HOST_CALL(X11Library(), result, name, params, args)

X11_CALL(int, XBell, (Display * display, int percent), (display, percent))
X11_CALL(int, XChangeProperty,
         (Display * display, Window w, Atom property, Atom type, int format, int mode, const unsigned char* data,
          int elements),
         (display, w, property, type, format, mode, data, elements))
X11_CALL(Cursor, XCreateFontCursor, (Display * display, unsigned int shape), (display, shape))
X11_CALL(int, XDefineCursor, (Display * display, Window w, Cursor cursor), (display, w, cursor))
X11_CALL(int, XFreeCursor, (Display * display, Cursor cursor), (display, cursor))
X11_CALL(int, XPeekEvent, (Display * display, XEvent* event), (display, event))
X11_CALL(int, XPending, (Display * display), (display))
X11_CALL(int, XUndefineCursor, (Display * display, Window w), (display, w))
X11_CALL(int, XCloseDisplay, (Display * display), (display))
X11_CALL(GC, XCreateGC, (Display * display, Drawable d, unsigned long mask, XGCValues* values),
         (display, d, mask, values))
X11_CALL(XImage*, XCreateImage,
         (Display * display, Visual* visual, unsigned int depth, int format, int offset, char* data,
          unsigned int width, unsigned int height, int pad, int bytesPerLine),
         (display, visual, depth, format, offset, data, width, height, pad, bytesPerLine))
X11_CALL(Window, XCreateSimpleWindow,
         (Display * display, Window parent, int x, int y, unsigned int width, unsigned int height,
          unsigned int borderWidth, unsigned long border, unsigned long background),
         (display, parent, x, y, width, height, borderWidth, border, background))
X11_CALL(int, XDestroyWindow, (Display * display, Window w), (display, w))
X11_CALL(int, XFlush, (Display * display), (display))
X11_CALL(int, XFreeGC, (Display * display, GC gc), (display, gc))
X11_CALL(Atom, XInternAtom, (Display * display, const char* name, Bool onlyIfExists), (display, name, onlyIfExists))
X11_CALL(int, XLookupString, (XKeyEvent * event, char* buffer, int bytes, KeySym* keysym, XComposeStatus* status),
         (event, buffer, bytes, keysym, status))
X11_CALL(int, XMapWindow, (Display * display, Window w), (display, w))
X11_CALL(int, XNextEvent, (Display * display, XEvent* event), (display, event))
X11_CALL(Display*, XOpenDisplay, (const char* name), (name))
X11_CALL(int, XPutImage,
         (Display * display, Drawable d, GC gc, XImage* image, int srcX, int srcY, int destX, int destY,
          unsigned int width, unsigned int height),
         (display, d, gc, image, srcX, srcY, destX, destY, width, height))
X11_CALL(int, XSelectInput, (Display * display, Window w, long mask), (display, w, mask))
X11_CALL(XIOErrorHandler, XSetIOErrorHandler, (XIOErrorHandler handler), (handler))
X11_CALL(void, XSetWMNormalHints, (Display * display, Window w, XSizeHints* hints), (display, w, hints))
X11_CALL(Status, XSetWMProtocols, (Display * display, Window w, Atom* protocols, int count),
         (display, w, protocols, count))
X11_CALL(int, XStoreName, (Display * display, Window w, const char* name), (display, w, name))
