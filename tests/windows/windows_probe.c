/* What a player sees of a Windows program's windows, read through the
 * windows themselves, and the buttons a player presses, for the Windows
 * tests under Wine:
 *
 *   windows_probe texts TITLE          every text in the visible window
 *                                      titled TITLE, one line each
 *   windows_probe click TITLE BUTTON   presses the button or ticks the box
 *                                      whose text is BUTTON (without &)
 *   windows_probe check TITLE BUTTON   prints 1 if that box is ticked, 0 if not
 *   windows_probe answer TITLE SECONDS waits for a message box titled TITLE,
 *                                      prints its text and presses its button
 *   windows_probe run PROGRAM [ARG...] runs PROGRAM (its arguments given
 *                                      unquoted), waits for its end and
 *                                      prints "status N", its exit status,
 *                                      then ends with it
 *
 * Exits 0 when done, 1 when the window or the button is not there (after
 * SECONDS, for answer), 2 on a wrong command line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

struct search {
  const wchar_t* title;
  const wchar_t* text;
  int dialog_only;
  HWND found;
};

static void print_utf8(const wchar_t* text) {
  char out[4096];
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
  fputs(n > 0 ? out : "?", stdout);
}

static void text_of(HWND window, wchar_t* text, int size) {
  text[0] = 0;
  /* WM_GETTEXT reads another process's controls, as GetWindowText does not. */
  SendMessageTimeoutW(window, WM_GETTEXT, (WPARAM)size, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, NULL);
}

/* A button's text as shown, without the & that marks its access key. */
static void shown(const wchar_t* text, wchar_t* out, size_t size) {
  size_t n = 0;
  for (; *text && n + 1 < size; ++text) {
    if (*text != L'&') {
      out[n++] = *text;
    }
  }
  out[n] = 0;
}

static BOOL CALLBACK find_top(HWND window, LPARAM data) {
  struct search* s = (struct search*)data;
  wchar_t title[512];
  wchar_t class_name[64];
  if (!IsWindowVisible(window)) {
    return TRUE;
  }
  GetClassNameW(window, class_name, 64);
  if (s->dialog_only && wcscmp(class_name, L"#32770") != 0) {
    return TRUE;
  }
  text_of(window, title, 512);
  /* Pages may pad a title with a space. */
  for (size_t n = wcslen(title); n > 0 && title[n - 1] == L' '; --n) {
    title[n - 1] = 0;
  }
  if (wcscmp(title, s->title) == 0) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

static HWND top_window(const wchar_t* title, int dialog_only) {
  struct search s = {title, NULL, dialog_only, NULL};
  EnumWindows(find_top, (LPARAM)&s);
  return s.found;
}

/* Every visible window's text; with data set, only those of static
 * controls, the words of a message box. */
static BOOL CALLBACK print_child(HWND window, LPARAM data) {
  wchar_t text[2048];
  wchar_t class_name[64];
  GetClassNameW(window, class_name, 64);
  if (!IsWindowVisible(window) || (data && _wcsicmp(class_name, L"Static") != 0)) {
    return TRUE;
  }
  text_of(window, text, 2048);
  if (text[0]) {
    print_utf8(text);
    fputs("\n", stdout);
  }
  return TRUE;
}

static BOOL CALLBACK find_child(HWND window, LPARAM data) {
  struct search* s = (struct search*)data;
  wchar_t text[512];
  wchar_t bare[512];
  wchar_t class_name[64];
  GetClassNameW(window, class_name, 64);
  if (!IsWindowVisible(window) || _wcsicmp(class_name, L"Button") != 0) {
    return TRUE;
  }
  text_of(window, text, 512);
  shown(text, bare, 512);
  if (wcscmp(bare, s->text) == 0) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

static HWND button(HWND top, const wchar_t* text) {
  struct search s = {NULL, text, 0, NULL};
  EnumChildWindows(top, find_child, (LPARAM)&s);
  return s.found;
}

static BOOL CALLBACK first_button(HWND window, LPARAM data) {
  wchar_t class_name[64];
  GetClassNameW(window, class_name, 64);
  if (IsWindowVisible(window) && _wcsicmp(class_name, L"Button") == 0) {
    *(HWND*)data = window;
    return FALSE;
  }
  return TRUE;
}

int wmain(int argc, wchar_t* argv[]) {
  if (argc == 3 && wcscmp(argv[1], L"texts") == 0) {
    HWND top = top_window(argv[2], 0);
    if (top == NULL) {
      return 1;
    }
    print_child(top, 0);
    EnumChildWindows(top, print_child, 0);
    return 0;
  }
  if (argc == 4 && (wcscmp(argv[1], L"click") == 0 || wcscmp(argv[1], L"check") == 0)) {
    HWND top = top_window(argv[2], 0);
    HWND target = top != NULL ? button(top, argv[3]) : NULL;
    if (target == NULL) {
      return 1;
    }
    if (wcscmp(argv[1], L"check") == 0) {
      printf("%d\n", SendMessageW(target, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    } else {
      /* As a click: the button's owner hears of it and acts. */
      PostMessageW(target, BM_CLICK, 0, 0);
    }
    return 0;
  }
  if (argc == 4 && wcscmp(argv[1], L"answer") == 0) {
    const DWORD until = GetTickCount() + (DWORD)(_wtof(argv[3]) * 1000);
    for (;;) {
      HWND box = top_window(argv[2], 1);
      if (box != NULL) {
        HWND ok = NULL;
        EnumChildWindows(box, print_child, 1);
        EnumChildWindows(box, first_button, (LPARAM)&ok);
        if (ok != NULL) {
          fflush(stdout);
          PostMessageW(ok, BM_CLICK, 0, 0);
          return 0;
        }
      }
      if ((LONG)(GetTickCount() - until) >= 0) {
        return 1;
      }
      Sleep(50);
    }
  }
  if (argc >= 3 && wcscmp(argv[1], L"run") == 0) {
    /* The program's name quoted, and its arguments as they are, unquoted,
     * as an uninstaller's "_?=FOLDER" must be. A bare name is the current
     * folder's program: CreateProcess would look in this probe's first. */
    wchar_t line[32768];
    swprintf(line, 32768, L"\"%ls%ls\"", wcspbrk(argv[2], L"\\/:") ? L"" : L".\\", argv[2]);
    for (int i = 3; i < argc; ++i) {
      wcsncat(line, L" ", 32767 - wcslen(line));
      wcsncat(line, argv[i], 32767 - wcslen(line));
    }
    STARTUPINFOW start;
    PROCESS_INFORMATION process;
    DWORD status = 0;
    memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    /* Now and then, on a busy machine, Wine's start of a process fails
     * before the program has run at all: the new process died while Wine
     * set it up, which CreateProcess tells as ERROR_INTERNAL_ERROR. Such a
     * start says so and is made again, a few times; any other error ends
     * the run at once. */
    BOOL started = FALSE;
    for (int attempt = 1; !started; ++attempt) {
      started = CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process);
      if (!started) {
        const DWORD error = GetLastError();
        fprintf(stderr, "windows_probe: cannot start %ls (error %lu)\n", line, error);
        if (error != ERROR_INTERNAL_ERROR || attempt == 3) {
          return 1;
        }
        Sleep(500);
      }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    printf("status %lu\n", status);
    fflush(stdout);
    return (int)status;
  }
  fputs(
      "usage: windows_probe texts TITLE | click TITLE BUTTON | check TITLE BUTTON | "
      "answer TITLE SECONDS | run PROGRAM [ARG...]\n",
      stderr);
  return 2;
}
