// Sample media as phones record it: the pictures stored one way and a display
// matrix in the container that tells players how to turn them.
#pragma once

#include <string>

#include "media/image.h"

namespace clipray::testing {

// A picture of `width` x `height` with a white block in its top left corner (a
// quarter of each side) on dark grey: made by the ffmpeg program's lavfi
// sources, 1 s at 25 frames a second, as H.264 in an MP4.
void MakeCornerClip(const std::string& output, int width, int height);

// Which corner of a picture is bright: "top left", "top right", "bottom left"
// or "bottom right"; "none" or "several" when it is not exactly one.
std::string BrightCorner(const RgbImage& picture);

// The first picture of `file` as the ffmpeg program decodes it (turned as a
// player turns it), by way of a PNG file at `png`.
RgbImage FirstPictureByFfmpeg(const std::string& file, const std::string& png);

// Copies the MP4 or MOV `source` to `output` (same container, streams copied
// as they are) with a display matrix on its video stream that turns the
// pictures `degrees` clockwise and then, when `mirrored`, mirrors them left to
// right. Fails the current test when the copy cannot be made.
void MakeTurnedCopy(const std::string& source, const std::string& output, double degrees,
                    bool mirrored = false);

}  // namespace clipray::testing
