// The Windows program's start and end around the game's main, which SDL's
// start-up module calls (the program links with --wrap=SDL_main, so that
// the module's call comes here first). Nothing on Windows plays the part of
// the Linux launcher: started from a console, the Run box or a shortcut made
// by hand, the game would look for its pictures in whatever folder it was
// given. So it starts in its own program's folder, and a failure is told in
// a message box in the launcher's words, since a program with a window has
// no terminal to print to. The exit status stays the game's.
#include <SDL.h>
#include <windows.h>

#include <string>

extern "C" int __real_SDL_main(int argc, char* argv[]);

namespace {
// The folder that holds this program, or empty if Windows cannot say.
std::wstring program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  size_t end = path.find_last_of(L"\\/");
  if (end == std::wstring::npos) {
    return {};
  }
  // A drive's top folder keeps its backslash: "C:" alone is a drive's
  // current folder, not its top.
  if (end == 2 && path[1] == L':') {
    ++end;
  }
  return path.substr(0, end);
}

std::wstring current_folder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, folder.data());
  folder.resize(length < size ? length : 0);
  return folder;
}

// The launcher's line for each failing status, as the build writes them
// from the game's table of exit statuses; {folder} stands for the folder
// the pictures are read from.
struct FailureLine {
  int status;
  const wchar_t* words;
};
constexpr FailureLine kFailureLines[] = {
#include "exit_lines.inc"
};

std::wstring failure_text(int status) {
  for (const FailureLine& line : kFailureLines) {
    if (line.status == status) {
      std::wstring words = line.words;
      const std::wstring folder = L"{folder}";
      const size_t at = words.find(folder);
      if (at != std::wstring::npos) {
        words.replace(at, folder.size(), current_folder());
      }
      return L"kelvora: " + words;
    }
  }
  return L"kelvora: ended with status " + std::to_wstring(status);
}
}  // namespace

extern "C" int __wrap_SDL_main(int argc, char* argv[]) {
  const std::wstring folder = program_folder();
  if (!folder.empty()) {
    SetCurrentDirectoryW(folder.c_str());
  }
  const int status = __real_SDL_main(argc, argv);
  if (status != 0) {
    // The game's window goes first, so that the box is not left beside a
    // window that no longer draws; SDL's own shut-down at exit then finds
    // nothing left to do.
    SDL_Quit();
    MessageBoxW(nullptr, failure_text(status).c_str(), L"Kelvora",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  return status;
}
