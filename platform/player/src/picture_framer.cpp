/*
 * Picks the framer for the port's framing: DHAV gets a DhavFramer, and any other framing gets a
 * PsFramer.
 */
#include "picture_framer.h"

#include "dhav_framer.h"
#include "ps_framer.h"

namespace ovplay {

std::unique_ptr<PictureFramer> MakePictureFramer(Framing framing, PictureFramer::PictureFn onPicture) {
    if (framing == Framing::Dhav) {
        return std::unique_ptr<PictureFramer>(new DhavFramer(std::move(onPicture)));
    }
    return std::unique_ptr<PictureFramer>(new PsFramer(std::move(onPicture)));
}

}  // namespace ovplay
