// The picture of a look for the player chooser: a small player showing a still with the play
// symbol over the look's bar, drawn from the look's description with the same figures as its
// movie (not by playing the movie).
#pragma once

#include <string>

#include "media/image.h"
#include "players/looks.h"

namespace clipray::players {

inline constexpr int kPictureWidth = 200;
inline constexpr int kPictureHeight = 150;

RgbImage LookPicture(const Look& look);
// The bar alone as the movie draws it `width` pixels wide, at `fraction` of the track, with
// the pause symbol while playing and the play symbol otherwise.
RgbImage BarPicture(const Look& look, int width, double fraction, bool playing);
// Raises PlatformError when the file cannot be written.
void SaveLookPicture(const Look& look, const std::string& path);

}  // namespace clipray::players
