// Writes the player, its skins and the pictures of the looks into a Players/ folder; run by
// the build. Usage: clipray-make-players FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "players/look_picture.h"
#include "players/looks.h"
#include "players/player_movie.h"

int main(int argc, char** argv) {
  using namespace clipray::players;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const Look& look : Looks()) {
      const std::string base = folder + "/" + look.name;
      if (look.name == "player") {
        WritePlayerMovie(look, base + ".swf");
      } else {
        WriteSkinMovie(look, base + ".swf");
      }
      SaveLookPicture(look, base + ".png");
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
