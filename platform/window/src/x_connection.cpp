#include "x_connection.h"

#include <X11/extensions/XShm.h>

#if defined(__SANITIZE_ADDRESS__)
#define OV_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OV_HAVE_LSAN 1
#endif
#endif
#ifdef OV_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace ovwin {
namespace {

std::atomic<XConnection*> g_connection{nullptr};
std::mutex g_openMutex;

// Written only by the error handler, which Xlib calls on the thread that reads
// the error from the connection: always one holding the connection's mutex.
std::atomic<std::uint64_t> g_errorCount{0};
Display* g_display = nullptr;
XErrorHandler g_previousHandler = nullptr;
XIOErrorHandler g_previousIOHandler = nullptr;

int onXError(Display* display, XErrorEvent* event) {
    if (display == g_display) {
        g_errorCount.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    // another connection of the host: leave it to whoever handled it before us
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

// A broken connection (the X server gone) must not end the host process:
// Xlib's default I/O error handling prints and exits. The handler prints
// nothing for our display and the exit handler (libX11 1.7 and later) returns,
// after which Xlib keeps the display as a dead one whose calls do nothing.
int onXIOError(Display* display) {
    if (display == g_display) {
        return 0;
    }
    return g_previousIOHandler ? g_previousIOHandler(display) : 0;
}

void onXIOExit(Display*, void* connection) {
    static_cast<XConnection*>(connection)->markLost();
}

// Xlib wants XInitThreads before any other of its calls in the process; at
// load time is the earliest we can make it. get() calls it again in case the
// library was loaded in some other way.
__attribute__((constructor)) void initXlibThreads() {
    XInitThreads();
}

}  // namespace

XConnection* XConnection::get() {
    // a lost connection stays lost: windows fail from then on as without a display
    XConnection* connection = g_connection.load(std::memory_order_acquire);
    if (connection) {
        return connection->lost() ? nullptr : connection;
    }
    std::lock_guard<std::mutex> lock(g_openMutex);
    connection = g_connection.load(std::memory_order_relaxed);
    if (connection) {
        return connection->lost() ? nullptr : connection;
    }
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return nullptr;
    }
    g_display = display;
    g_previousHandler = XSetErrorHandler(onXError);
    bool shm = XShmQueryExtension(display) == True;
    // Kept open for the life of the process: painters may run on any thread
    // up to the very end, and the server releases everything when we exit.
    connection = new XConnection(display, shm);
    g_previousIOHandler = XSetIOErrorHandler(onXIOError);
    XSetIOErrorExitHandler(display, onXIOExit, connection);
    g_connection.store(connection, std::memory_order_release);
    return connection;
}

void abandonOnLostDisplay(const void* object) {
#ifdef OV_HAVE_LSAN
    if (object) {
        __lsan_ignore_object(object);
    }
#else
    (void)object;
#endif
}

XSession::XSession(XConnection& connection)
    : connection_(connection),
      lock_(connection.mutex()),
      errorsAtStart_(g_errorCount.load(std::memory_order_relaxed)) {}

XSession::~XSession() = default;

bool XSession::sync() {
    if (lost()) {
        return false;
    }
    XSync(connection_.display(), False);
    return !failed() && !lost();
}

std::uint64_t XSession::errorMark() const {
    return g_errorCount.load(std::memory_order_relaxed);
}

bool XSession::syncSince(std::uint64_t mark) {
    if (lost()) {
        return false;
    }
    XSync(connection_.display(), False);
    return g_errorCount.load(std::memory_order_relaxed) == mark && !lost();
}

bool XSession::failed() const {
    return g_errorCount.load(std::memory_order_relaxed) != errorsAtStart_;
}

}  // namespace ovwin
