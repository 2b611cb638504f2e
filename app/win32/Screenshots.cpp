/*
 * Puts the application's windows into chosen states and copies them from the screen into PNG
 * files. WriteScreenshots prepares a window, Capture lets it paint and reads its rectangle off the
 * screen, and WriteFile stores the encoded bytes. A modal box holds up its caller until it closes,
 * so CaptureModal sets a timer whose callback takes the picture and dismisses the box; the two
 * share g_modal_shot. A failed picture does not stop the following ones, but it decides the exit
 * status.
 */
#include "app/win32/Screenshots.h"

#include <cstdio>
#include <iostream>
#include <vector>

#include "app/AppTexts.h"
#include "app/ExitCodes.h"
#include "app/Shell.h"
#include "app/win32/MainWindow.h"
#include "app/win32/MessageLoop.h"
#include "app/PngFile.h"
#include "app/win32/ProgressWindow.h"
#include "platform/windows/WideText.h"

namespace classement::win32 {
namespace {

using platform_windows::Widen;

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = _wfopen(Widen(path).c_str(), L"wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. It also flushes, so
  // its failure counts as a failed write.
  return std::fclose(file) == 0 && written;
}

// The window as the screen shows it, frame included.
bool Capture(HWND window, const std::string& path) {
  // The pixels come from the screen, where a covering window would end up in the picture, so this
  // one is raised first, without being moved or resized.
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Five rounds of 40 ms give the window about 200 ms to handle its messages and appear before the
  // copy.
  for (int i = 0; i < 5; ++i) {
    ProcessPendingMessages();
    Sleep(40);
  }
  RECT area{};
  GetWindowRect(window, &area);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down: its first row is the top one, as EncodePng takes
  // them.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap != nullptr && bits != nullptr;
  if (ok) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY) != 0;
    // GDI may hold the copy in a batch; it has to be carried out before the pixels are read
    // through bits.
    GdiFlush();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
      // A 32-bit pixel lies in memory as blue, green, red and an unused byte, so offsets 2, 1 and
      // 0 give RGB. Rows of four-byte pixels have no padding, which lets one index run over the
      // whole picture.
      rgb[i * 3] = pixels[i * 4 + 2];
      rgb[i * 3 + 1] = pixels[i * 4 + 1];
      rgb[i * 3 + 2] = pixels[i * 4];
    }
    ok = ok && WriteFile(path, EncodePng(width, height, rgb));
    // A bitmap still selected into a device context cannot be deleted, so the previous one goes
    // back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!ok) std::cerr << "classement-courriers : image impossible à écrire : " << path << '\n';
  return ok;
}

// A modal box or dialog of this thread is captured from a timer while its own loop runs, then
// closed.
struct ModalShot {
  std::string path;
  bool taken = false;
  bool ok = false;
};
// Points to the shot on CaptureModal's stack while show runs, and is null otherwise. The timer
// callback has no parameter that could carry it.
ModalShot* g_modal_shot = nullptr;

void CALLBACK ShootModal(HWND, UINT, UINT_PTR timer, DWORD) {
  if (g_modal_shot == nullptr || g_modal_shot->taken) return;
  HWND dialog = ShownDialogOfThisThread();
  if (dialog == nullptr) return;  // not up yet: the next tick
  KillTimer(nullptr, timer);
  // Set before Capture, which processes messages itself: a tick met there returns at once instead
  // of taking the picture again.
  g_modal_shot->taken = true;
  g_modal_shot->ok = Capture(dialog, g_modal_shot->path);
  // Dialogs differ in the commands that end them, so cancel, OK and close are all posted. Posting
  // lets this callback return before the dialog's own loop handles them.
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  PostMessageW(dialog, WM_CLOSE, 0, 0);
}

template <typename Show>
bool CaptureModal(const std::string& path, Show show) {
  ModalShot shot{path};
  g_modal_shot = &shot;
  // Without a window, the timer's messages go to this thread's queue, where the modal loop inside
  // show dispatches them. The system chooses the identifier, which the callback gets for
  // KillTimer.
  SetTimer(nullptr, 0, 300, ShootModal);
  show();
  g_modal_shot = nullptr;
  return shot.taken && shot.ok;
}

}  // namespace

int WriteScreenshots(const Services& services, Win32Dialogs& dialogs, const std::string& folder) {
  CreateDirectoryW(Widen(folder).c_str(), nullptr);
  const std::string out = folder + "\\";
  ApplicationShell shell(app_texts::kApplicationTitle, services.dialogs);
  bool ok = true;
  {  // Step 0 leaves the selection panel with an empty header.
    MainWindow main(services, shell);
    ShowWindow(main.Handle(), SW_SHOW);
    // Capture stands before ok in the condition: the other way round, one failure would skip the
    // pictures after it.
    ok = Capture(main.Handle(), out + "step0.png") && ok;
  }
  {  // Step 1 as a selection that found nothing leaves it: the prompt shown.
    MainWindow main(services, shell);
    Wizard& wizard = main.Logic();
    wizard.SetLocateHostInstallation([&wizard] { wizard.SetPromptVisible(true); });
    main.Show();
    ok = Capture(main.Handle(), out + "step1.png") && ok;
  }
  {  // Step 2, the summary; then the same window during a run, over it the progress window.
    MainWindow main(services, shell);
    Wizard& wizard = main.Logic();
    wizard.SetLocateHostInstallation([&wizard, &services] {
      wizard.SetSourceCaption("C:\\Quorvane\\Base\\");
      wizard.SetDatabaseVersionText(services.numbers.Format(4.3));
      wizard.Advance();
    });
    main.Show();
    ok = Capture(main.Handle(), out + "step2.png") && ok;
    wizard.StartAnimation();
    for (int i = 0; i < 8; ++i) {
      ProcessPendingMessages();
      Sleep(60);
    }
    wizard.SetEnabled(false);
    ok = Capture(main.Handle(), out + "run.png") && ok;
    wizard.StopAnimation();
    wizard.SetEnabled(true);

    // Declared after main and so destroyed before it; destroying the owner first would destroy
    // this window along with it.
    ProgressWindow progress(main.Handle());
    progress.SetStatus("Gestion du courrier n°1234 (412/800)");
    progress.SetMaximum(800);
    progress.SetPosition(412);
    progress.Show();
    ok = Capture(progress.Handle(), out + "progress.png") && ok;
    progress.SetStatus("Gestion du courrier n°72 (72/800)");
    // 72 of 800 is 9 percent and 480 of 800 is 60 percent, as the file names say.
    progress.SetPosition(72);
    ok = Capture(progress.Handle(), out + "progress-9.png") && ok;
    progress.SetStatus("Gestion du courrier n°480 (480/800)");
    progress.SetPosition(480);
    ok = Capture(progress.Handle(), out + "progress-60.png") && ok;
    progress.Hide();

    dialogs.SetOwner(main.Handle());
    ok = CaptureModal(out + "message.png", [&dialogs] {
           dialogs.ShowMessage(MessageKind::kInformation,
                               "La modification des courriers est terminée. Le programme va être fermé.");
         }) && ok;
    ok = CaptureModal(out + "confirmation.png", [&dialogs] {
           dialogs.Confirm("\"Vantrope.exe\" a été trouvé dans \"C:\\Quorvane\".\r"
                           "Voulez-vous l'utiliser ?");
         }) && ok;
    ok = CaptureModal(out + "open-dialog.png", [&dialogs, &wizard] { dialogs.OpenFile(wizard.OpenDialog()); }) && ok;
    // The dialogs object outlives main, whose window goes at the end of this block.
    dialogs.SetOwner(nullptr);
  }
  return ok ? kExitOk : kExitStartFailure;
}

}  // namespace classement::win32
