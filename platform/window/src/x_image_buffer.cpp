/*
 * Keeps one XImage that fits a window's visual, depth and size, backed either by a System V
 * shared-memory segment attached to the X server or by a plain byte vector, and draws it onto a
 * drawable. ensure reuses the current image when nothing changed; otherwise it releases it and
 * tries shared memory before plain memory, and both paths end in adopt, which records what the
 * image fits. release needs a held session and must run before destruction.
 */
#include "x_image_buffer.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cassert>

namespace ovwin {

XImageBuffer::~XImageBuffer() {
    // No image may be left here: freeing a shared one needs a session, which the destructor does
    // not have.
    assert(!image_);
}

bool XImageBuffer::ensure(XSession& session, Visual* visual, int depth, int width, int height) {
    // When all four keys match, no request is sent to the server.
    if (image_ && visual == visual_ && depth == depth_ && width == width_ && height == height_) {
        return true;
    }
    release(session);
    // Once one attach has failed, shmUsable stays false, so later calls go straight to plain
    // images.
    if (session.connection().shmUsable() && createShm(session, visual, depth, width, height)) {
        return true;
    }
    return createPlain(session, visual, depth, width, height);
}

bool XImageBuffer::createShm(XSession& session, Visual* visual, int depth, int width, int height) {
    Display* display = session.display();
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shmInfo_,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) {
        return false;
    }
    // The segment holds every line with its padding: e.g. 2560 bytes a line and 480 lines need
    // 1228800 bytes.
    size_t size = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
    shmInfo_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmInfo_.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* address = shmat(shmInfo_.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    shmInfo_.shmaddr = image->data = static_cast<char*>(address);
    shmInfo_.readOnly = True;
    // Marked here so that only the attach's own errors count, not errors the session had already
    // received.
    std::uint64_t mark = session.errorMark();
    XShmAttach(display, &shmInfo_);
    bool attached = session.syncSince(mark);
    // marked for removal now, so the segment goes away with the last detach
    // even when the process dies
    shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
    if (!attached) {
        // a server on another host cannot see our memory; use plain images from now on
        session.connection().disableShm();
        shmdt(address);
        XDestroyImage(image);  // frees only the structure for shared-memory images
        return false;
    }
    adopt(image, true, visual, depth, width, height);
    return true;
}

bool XImageBuffer::createPlain(XSession& session, Visual* visual, int depth, int width, int height) {
    XImage* image = XCreateImage(session.display(), visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) {
        return false;
    }
    // The zero-filled vector owns the pixels and is not resized until release, so image->data
    // stays valid.
    plain_.assign(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height), 0);
    image->data = plain_.data();
    adopt(image, false, visual, depth, width, height);
    return true;
}

void XImageBuffer::adopt(XImage* image, bool shm, Visual* visual, int depth, int width, int height) {
    image_ = image;
    shm_ = shm;
    visual_ = visual;
    depth_ = depth;
    width_ = width;
    height_ = height;
}

void XImageBuffer::release(XSession& session) {
    if (!image_) {
        return;
    }
    if (shm_) {
        // On a lost connection the detach is skipped, because such calls can wait for ever, but
        // the local mapping is still removed.
        if (!session.lost()) {
            XShmDetach(session.display(), &shmInfo_);
            // the server must have let go of the segment before we unmap it
            session.sync();
        }
        XDestroyImage(image_);
        shmdt(shmInfo_.shmaddr);
        shmInfo_ = XShmSegmentInfo{};
    } else {
        image_->data = nullptr;  // ours, not Xlib's to free
        XDestroyImage(image_);
        plain_.clear();
        plain_.shrink_to_fit();
    }
    image_ = nullptr;
    width_ = height_ = 0;
}

// Without an image this does nothing, so a failed ensure leaves the drawable as it was.
void XImageBuffer::put(XSession& session, Drawable drawable, GC gc) {
    if (!image_) {
        return;
    }
    if (shm_) {
        XShmPutImage(session.display(), drawable, gc, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                     static_cast<unsigned>(height_), False);
    } else {
        XPutImage(session.display(), drawable, gc, image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                  static_cast<unsigned>(height_));
    }
}

}  // namespace ovwin
