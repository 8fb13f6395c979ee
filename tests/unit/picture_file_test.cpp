// Pictures whose names lead to something other than a regular file: FIFOs,
// devices and links, which only a POSIX system makes on request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/video.h"
#include "sdl_fixture.h"

namespace fs = std::filesystem;

namespace {
const std::string kAssets = KELVORA_ASSET_DIR;

class Scratch {
 public:
  Scratch() {
    dir_ = fs::temp_directory_path() / ("kelvora-picture-files-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

// Whether anything opened the FIFO for reading while load ran. A writer that
// does not wait can open a FIFO only while a reader has it open; it then
// closes it at once, so that a reader which got that far reads the end of
// the file instead of waiting for ever.
template <typename Load>
bool fifo_was_opened(const std::string& fifo, Load load) {
  std::atomic<bool> done{false};
  std::atomic<bool> opened{false};
  std::thread writer([&] {
    while (!done) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        opened = true;
        close(fd);
      }
      std::this_thread::yield();
    }
  });
  load();
  done = true;
  writer.join();
  return opened;
}
}  // namespace

using PictureFileTest = DummyDisplay;

TEST_F(PictureFileTest, AFifoIsRefusedWithoutBeingOpened) {
  Scratch dir;
  const std::string fifo = dir.path("board.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  symlink(fifo.c_str(), dir.path("link.png").c_str());
  for (const std::string& name : {fifo, dir.path("link.png")}) {
    SCOPED_TRACE(name);
    SDL_Surface* s = nullptr;
    EXPECT_FALSE(fifo_was_opened(fifo, [&] { s = load_sprite(name); }));
    EXPECT_EQ(s, nullptr);
    SDL_FreeSurface(s);
  }
}

TEST_F(PictureFileTest, DevicesAndDanglingLinksGiveNull) {
  Scratch dir;
  symlink("/dev/zero", dir.path("zero.png").c_str());
  symlink(dir.path("nowhere.png").c_str(), dir.path("dangling.png").c_str());
  for (const std::string& name : {std::string("/dev/zero"), std::string("/dev/null"),
                                  dir.path("zero.png"), dir.path("dangling.png")}) {
    SCOPED_TRACE(name);
    SDL_Surface* s = load_sprite(name);
    EXPECT_EQ(s, nullptr);
    SDL_FreeSurface(s);
  }
}

TEST_F(PictureFileTest, LinksToPicturesLoadAsThePicturesDo) {
  Scratch dir;
  symlink((kAssets + "/brick.png").c_str(), dir.path("brick.png").c_str());
  symlink(dir.path("brick.png").c_str(), dir.path("again.png").c_str());
  for (const std::string& name : {dir.path("brick.png"), dir.path("again.png")}) {
    SCOPED_TRACE(name);
    SDL_Surface* s = load_sprite(name);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 80);
    EXPECT_EQ(s->h, 40);
    SDL_FreeSurface(s);
  }
}
