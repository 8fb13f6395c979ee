/*
 * Checks the game's window, picture loading and drawing on the dummy display that the fixture
 * opens for each VideoTest, mostly by reading pixels back from the screen or from loaded surfaces.
 * Pictures come by full path, or by bare name from a scratch working directory that AssetDir
 * fills; it has to exist before load_assets runs, and it changes the directory of the whole
 * process. The screen and the four pictures are globals: load_assets sets the pictures and the
 * fixture's TearDown frees them, so a test frees only what it got from load_sprite itself.
 */
#include "platform/video.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "objects/ball.h"
#include "objects/block.h"
#include "objects/board.h"
#include "sdl_fixture.h"

namespace fs = std::filesystem;

namespace {
const std::string kAssets = KELVORA_ASSET_DIR;
const std::string kFixtures = KELVORA_FIXTURE_DIR;
constexpr Rgb kCyan{0, 255, 255};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch working directory holding copies of the pictures, for the
// loading cases that depend on what the game finds by bare name.
class AssetDir {
 public:
  AssetDir() : old_(fs::current_path()) {
    dir_ = fs::temp_directory_path() / ("kelvora-assets-" + std::to_string(getpid()));
    // copy_file fails on an existing target, so what an earlier run under the same process id left
    // has to go first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The build's list of the pictures, comma-separated.
    std::stringstream names(KELVORA_PICTURES);
    for (std::string name; std::getline(names, name, ',');) {
      fs::copy_file(kAssets + "/" + name, dir_ / name);
    }
    fs::current_path(dir_);
  }
  ~AssetDir() {
    // Leaves the directory before deleting it, or the process would stand in one that no longer
    // exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path path(const std::string& name) const { return dir_ / name; }

 private:
  fs::path old_;
  fs::path dir_;
};
}  // namespace

using VideoTest = DummyDisplay;

TEST_F(VideoTest, OpenWindowGivesTheGameWindow) {
  EXPECT_EQ(screen->w, kScreenWidth);
  EXPECT_EQ(screen->h, kScreenHeight);
  EXPECT_EQ(screen->format->BitsPerPixel, kScreenBpp);
  char* title = nullptr;
  char* icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, "Kelvora");
}

// The test script runs these tests twice, the second time switched onto
// sdl12-compat; make sure the switch really happened.
TEST(Runtime, IsTheOneTheTestRunAskedFor) {
  // This asks the library loaded at run time; the header's version would not show a switch.
  // sdl12-compat reports 1.2 with a patch level of 50 or more.
  const SDL_version* v = SDL_Linked_Version();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->major, 1);
  EXPECT_EQ(v->minor, 2);
  if (std::getenv("KELVORA_EXPECT_COMPAT") != nullptr) {
    EXPECT_GE(v->patch, 50) << "not sdl12-compat";
  } else {
    EXPECT_EQ(v->patch, 15) << "not classic SDL 1.2.15";
  }
}

TEST_F(VideoTest, NullSurfacesDrawNothing) {
  fill(screen, 1, 2, 3);
  blit_at(0, 0, nullptr, screen, nullptr);
  SDL_Surface* brick = load_sprite(kAssets + "/brick.png");
  ASSERT_NE(brick, nullptr);
  blit_at(0, 0, brick, nullptr, nullptr);
  EXPECT_EQ(pixel_at(screen, 0, 0), (Rgb{1, 2, 3}));
  SDL_FreeSurface(brick);
}

TEST_F(VideoTest, LoadsAllFourPicturesInTheDisplayFormat) {
  AssetDir dir;
  ASSERT_TRUE(load_assets());
  struct Expect {
    SDL_Surface* surface;
    int w;
    int h;
  };
  for (const Expect& e :
       {Expect{background, 480, 640}, Expect{ball_image, 20, 20}, Expect{brick_image, 80, 40}}) {
    EXPECT_EQ(e.surface->w, e.w);
    EXPECT_EQ(e.surface->h, e.h);
  }
  EXPECT_GE(board_image->w, 100);
  EXPECT_GE(board_image->h, 20);
  for (SDL_Surface* s : {background, board_image, ball_image, brick_image}) {
    EXPECT_EQ(s->format->BitsPerPixel, screen->format->BitsPerPixel);
    // No alpha mask: see-through pixels are marked by the cyan colour key alone.
    EXPECT_EQ(s->format->Amask, 0u);
    EXPECT_TRUE(s->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(s->format->colorkey, SDL_MapRGB(s->format, 0, 255, 255));
  }
}

TEST_F(VideoTest, DecodedBackgroundHasNoTransparentPixel) {
  // A JPEG is lossy: a pixel that decoded to exact cyan would be a hole.
  SDL_Surface* s = load_sprite(kAssets + "/universe.jpg");
  ASSERT_NE(s, nullptr);
  int cyan = 0;
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) {
      cyan += pixel_at(s, x, y) == kCyan;
    }
  }
  EXPECT_EQ(cyan, 0);
  SDL_FreeSurface(s);
}

TEST_F(VideoTest, BadPicturesGiveNull) {
  AssetDir dir;
  { std::ofstream(dir.path("empty.png")); }
  const std::string png = read_file(kAssets + "/brick.png");
  std::ofstream(dir.path("truncated.png"), std::ios::binary) << png.substr(0, png.size() / 2);
  std::ofstream(dir.path("truncated.jpg"), std::ios::binary)
      << read_file(kAssets + "/universe.jpg").substr(0, 200);
  std::ofstream(dir.path("text.png")) << "this is not a picture\n";
  for (const char* name :
       {"missing.png", "empty.png", "truncated.png", "truncated.jpg", "text.png"}) {
    SCOPED_TRACE(name);
    SDL_Surface* s = load_sprite(name);
    EXPECT_EQ(s, nullptr);
    SDL_FreeSurface(s);
  }
}

TEST_F(VideoTest, AFolderNamedLikeAPictureGivesNull) {
  AssetDir dir;
  fs::remove(dir.path("board.png"));
  fs::create_directory(dir.path("board.png"));
  EXPECT_EQ(load_sprite("board.png"), nullptr);
  // load_assets reports the failure but still loads other pictures, so after false a null global
  // may stand beside loaded ones.
  EXPECT_FALSE(load_assets());
  EXPECT_EQ(board_image, nullptr);
  EXPECT_NE(ball_image, nullptr);
}

TEST_F(VideoTest, MissingPictureLeavesTheOthersLoaded) {
  AssetDir dir;
  fs::remove(dir.path("board.png"));
  EXPECT_FALSE(load_assets());
  EXPECT_EQ(board_image, nullptr);
  EXPECT_NE(background, nullptr);
  EXPECT_NE(ball_image, nullptr);
  EXPECT_NE(brick_image, nullptr);
}

TEST_F(VideoTest, CyanPixelsOfTheBallAreNotDrawn) {
  SDL_Surface* ball = load_sprite(kAssets + "/ball.png");
  ASSERT_NE(ball, nullptr);
  fill(screen, 10, 20, 30);
  blit_at(100, 200, ball, screen, nullptr);
  EXPECT_EQ(pixel_at(screen, 100, 200), (Rgb{10, 20, 30}));  // corner: cyan in the picture
  // The picture is 20 by 20, so this is its far corner: 100 + 19, 200 + 19.
  EXPECT_EQ(pixel_at(screen, 119, 219), (Rgb{10, 20, 30}));
  EXPECT_NE(pixel_at(screen, 110, 210), (Rgb{10, 20, 30}));  // the ball itself
  SDL_FreeSurface(ball);
}

TEST_F(VideoTest, AlphaIsIgnoredAndOnlyCyanIsTransparent) {
  SDL_Surface* s = load_sprite(kFixtures + "/alpha.png");
  ASSERT_NE(s, nullptr);
  // Blue under red makes blending visible: a half transparent red pixel blended here would give
  // about (128, 0, 100) instead of (255, 0, 0).
  fill(screen, 0, 0, 200);
  blit_at(0, 0, s, screen, nullptr);
  EXPECT_EQ(pixel_at(screen, 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel_at(screen, 1, 0), (Rgb{255, 0, 0}));  // half transparent: drawn opaque
  EXPECT_EQ(pixel_at(screen, 2, 0), (Rgb{255, 0, 0}));  // fully transparent: drawn opaque
  EXPECT_EQ(pixel_at(screen, 3, 0), (Rgb{0, 0, 200}));  // cyan: not drawn
  SDL_FreeSurface(s);
}

TEST_F(VideoTest, BlitAtPositionsAndClips) {
  SDL_Surface* brick = load_sprite(kAssets + "/brick.png");
  ASSERT_NE(brick, nullptr);
  const Rgb bg{1, 2, 3};
  const Rgb inner = pixel_at(brick, 40, 20);

  // A clip larger than the source draws only the source's pixels.
  fill(screen, 1, 2, 3);
  SDL_Rect clip{0, 0, 200, 200};
  blit_at(10, 10, brick, screen, &clip);
  // (50, 30) less the (10, 10) offset is the brick's own (40, 20), the pixel kept in inner. The
  // brick is 80 by 40, so x 90 and y 50 are the first beyond it.
  EXPECT_EQ(pixel_at(screen, 50, 30), inner);
  EXPECT_EQ(pixel_at(screen, 10 + 80, 30), bg);
  EXPECT_EQ(pixel_at(screen, 50, 10 + 40), bg);

  // Partly outside the window: the visible part is drawn.
  fill(screen, 1, 2, 3);
  blit_at(-40, 620, brick, screen, nullptr);
  // Screen (0, 639) shows brick (40, 19), as 0 + 40 and 639 - 620; the brick's last column, 79,
  // lands at x 39.
  EXPECT_EQ(pixel_at(screen, 0, 639), pixel_at(brick, 40, 19));
  EXPECT_EQ(pixel_at(screen, 40, 630), bg);

  // Far outside SDL's 16-bit range: nothing, not a wrapped copy in view.
  struct Far {
    int x;
    int y;
  };
  // Cut to 16 bits, 65636 and -65436 both become 100, which would put a brick in plain view. 32768
  // and -32769 are the first values past either end of the range.
  for (const Far& far : {Far{65536 + 100, 100}, Far{100, 65536 + 100}, Far{-65536 + 100, 100},
                         Far{100, 32768}, Far{100, -32769}}) {
    fill(screen, 1, 2, 3);
    blit_at(far.x, far.y, brick, screen, nullptr);
    int changed = 0;
    // Every fourth pixel is enough: a stray brick of 80 by 40 in full view would cover 200 of the
    // samples.
    for (int y = 0; y < kScreenHeight; y += 4) {
      for (int x = 0; x < kScreenWidth; x += 4) {
        changed += pixel_at(screen, x, y) != bg;
      }
    }
    EXPECT_EQ(changed, 0) << far.x << "," << far.y;
  }
  SDL_FreeSurface(brick);
}

TEST_F(VideoTest, ObjectsDrawThemselvesAtTheirPlaces) {
  AssetDir dir;
  ASSERT_TRUE(load_assets());
  fill(screen, 1, 2, 3);
  const Rgb bg{1, 2, 3};
  Ball().draw();  // top-left corner at the centre less the radius
  // The ball's picture starts at (230, 560), so screen (240, 570) is its own (10, 10).
  EXPECT_EQ(pixel_at(screen, 240, 570), pixel_at(ball_image, 10, 10));
  EXPECT_EQ(pixel_at(screen, 230, 560), bg);  // a cyan corner
  Board().draw();
  EXPECT_EQ(pixel_at(screen, 190, 580), pixel_at(board_image, 0, 0));
  EXPECT_EQ(pixel_at(screen, 289, 599), pixel_at(board_image, 99, 19));
  // The board picture may be wider than 100, but drawing stops at 190 + 99.
  EXPECT_EQ(pixel_at(screen, 290, 590), bg);
  Block{160, 300, 0, 0}.draw();  // the whole picture, whatever w and h say
  EXPECT_EQ(pixel_at(screen, 160, 300), pixel_at(brick_image, 0, 0));
  EXPECT_EQ(pixel_at(screen, 239, 339), pixel_at(brick_image, 79, 39));
  EXPECT_EQ(pixel_at(screen, 240, 339), bg);
}
