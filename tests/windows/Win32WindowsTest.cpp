// The Win32 windows, driven under Wine on a virtual display: the controls' texts, states and
// places, the wizard from start to summary, a run started by a click on "Exécuter", the default
// error box, a close refused during a run, the real message boxes in French, and the gauge as it
// is painted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../app/FakeMachine.h"
#include "../app/ScriptedDialogs.h"
#include "app/AppTexts.h"
#include "app/Services.h"
#include "app/Shell.h"
#include "app/win32/Controls.h"
#include "app/win32/MainWindow.h"
#include "app/win32/MessageLoop.h"
#include "app/win32/ProgressWindow.h"
#include "app/win32/Win32Dialogs.h"
#include "platform/Errors.h"
#include "platform/windows/WideText.h"

namespace classement::win32 {
namespace {

using platform_windows::Narrow;
using platform_windows::Widen;
using testing::ScriptedDialogs;

// The length excludes the terminating NUL but GetWindowTextW counts it in the buffer size, hence
// one character more, cut off again before the conversion to UTF-8.
std::string TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return Narrow(text);
}

// The control's place in its parent's client area, in logical pixels (the tests run at 96 DPI).
RECT PlaceOf(HWND control) {
  // GetWindowRect answers in screen coordinates. MapWindowPoints takes the RECT as two POINTs and
  // moves both corners from the screen (nullptr) into the parent's client area.
  RECT area{};
  GetWindowRect(control, &area);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&area), 2);
  return area;
}

// Shown on the screen: itself and every parent visible.
bool Shown(HWND control) { return IsWindowVisible(control) != FALSE; }

// BM_CLICK is sent, so the button's handler, and a whole run with it, has finished before
// SendMessageW returns. The pump then handles what the click left posted.
void Click(HWND button) {
  SendMessageW(button, BM_CLICK, 0, 0);
  ProcessPendingMessages();
}

// A whole program on fakes, with real windows. The order of the members matters: the fakes exist
// before Services takes them, and the main window before its handle goes to the progress window.
// Destruction goes the other way round.
struct Rig {
  testing::FakeFileSystem files;
  testing::FakeSettingsFiles settings;
  testing::FakeRegistry registry;
  testing::FakeDatabaseContent content;
  testing::FakeEngine engine{content};
  ScriptedDialogs dialogs;
  ApplicationShell shell{app_texts::kApplicationTitle, dialogs};
  Services services{files, settings, registry, engine, dialogs, NumberFormat(','), "C:\\Prog\\", "pw"};
  MainWindow main{services, shell};
  ProgressWindow progress{main.Handle()};

  Rig() {
    main.Logic().SetProgressWindow(&progress);
    // Step 1 finds the base at once: the summary.
    main.Logic().SetLocateHostInstallation([this] {
      // These two texts are what the tests later read back in LSource, Label7 and Label8.
      Wizard& wizard = main.Logic();
      wizard.SetSourceCaption("C:\\Quorvane\\Base\\");
      wizard.SetDatabaseVersionText("4,3");
      wizard.Advance();
    });
  }
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. An unknown
  // name is therefore reported, and the test goes on with a null handle.
  HWND operator[](const char* name) const {
    HWND control = main.Control(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
};

// Show() is not called here, so the search for the base has not run and the controls still hold
// their initial prompts.
TEST(Win32MainWindow, ControlsBeforeTheFirstShow) {
  Rig rig;
  EXPECT_EQ(TextOf(rig.main.Handle()), "Classement des courriers des patients");
  RECT client{};
  GetClientRect(rig.main.Handle(), &client);
  EXPECT_EQ(client.right, 603);
  EXPECT_EQ(client.bottom, 496);
  const LONG_PTR style = GetWindowLongPtrW(rig.main.Handle(), GWL_STYLE);
  EXPECT_EQ(style & WS_THICKFRAME, 0) << "the window has a fixed size";
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);

  // The place is left, top, right, bottom, not a width and height: Button1 at {288, 15, 385, 48}
  // is 97 wide and 33 high. PTitre, PMain and PBottom stack at 0, 57 and 432 to fill the client
  // height of 496.
  struct Expected {
    const char* name;
    const char* text;
    RECT place;
  };
  const Expected table[] = {
      {"PTitre", "", {0, 0, 603, 57}},
      {"PBottom", "", {0, 432, 603, 496}},
      {"PMain", "", {0, 57, 603, 432}},
      {"PSelect", "", {0, 57, 603, 432}},
      {"Panel1", "", {48, 32, 497, 73}},
      {"SbRechercherSource", "Rechercher la base", {495, 32, 552, 73}},
      {"Label3", "", {48, 88, 537, 108}},
      {"Button1", "&Suivant >", {288, 15, 385, 48}},
      {"BtExecuter", "&Exécuter", {392, 15, 489, 48}},
      {"BtFermer", "&Fermer", {496, 15, 593, 48}},
      {"Animate1", "", {8, 0, 280, 60}},
      {"Memo2", app_texts::kSummaryExplanation, {5, 8, 590, 161}},
  };
  for (const Expected& row : table) {
    SCOPED_TRACE(row.name);
    HWND control = rig[row.name];
    std::string text = TextOf(control);
    // A copy, since its line breaks are rewritten. The search resumes two characters on, past the
    // "\n" just written; otherwise it would find that one again without end.
    std::string expected = row.text;
    // The explanation's line breaks as an edit control holds them.
    for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) expected.replace(at, 1, "\r\n");
    EXPECT_EQ(text, expected);
    const RECT place = PlaceOf(control);
    EXPECT_EQ(place.left, row.place.left);
    EXPECT_EQ(place.top, row.place.top);
    EXPECT_EQ(place.right, row.place.right);
    EXPECT_EQ(place.bottom, row.place.bottom);
  }
  EXPECT_EQ(TextOf(rig["LSource"]), "Sélectionner la base");
  EXPECT_EQ(TextOf(rig["Label7"]), "Veuillez sélectionner la base de données de Quorvane SQL");
  // With no base chosen yet, closing is the one button action open to the user.
  EXPECT_FALSE(IsWindowEnabled(rig["BtExecuter"]));
  EXPECT_TRUE(IsWindowEnabled(rig["BtFermer"]));
  EXPECT_FALSE(IsWindowEnabled(rig["Button1"]));
}

// Show() leads to the locate callback of the Rig, whose Advance() brings the wizard to step 2
// without a click on Button1, which ends up hidden.
TEST(Win32MainWindow, StartReachesTheSummaryWithExecuteFocused) {
  Rig rig;
  rig.main.Show();
  ProcessPendingMessages();
  EXPECT_EQ(rig.main.Logic().CurrentStep(), 2);
  EXPECT_TRUE(Shown(rig.main.Handle()));
  EXPECT_FALSE(Shown(rig["PMain"]));
  EXPECT_TRUE(Shown(rig["PSelect"]));
  EXPECT_TRUE(Shown(rig["Label7"]));
  EXPECT_TRUE(Shown(rig["Label8"]));
  EXPECT_TRUE(Shown(rig["Image3"]));
  EXPECT_FALSE(Shown(rig["Button1"]));
  EXPECT_EQ(TextOf(rig["Label7"]), "Base sélectionnée : C:\\Quorvane\\Base\\");
  EXPECT_EQ(TextOf(rig["Label8"]), "Version : 4,3");
  EXPECT_EQ(TextOf(rig["LSource"]), "C:\\Quorvane\\Base\\");
  EXPECT_TRUE(IsWindowEnabled(rig["BtExecuter"]));
  // The focus lets Enter start the run at once; EnterPressesTheFocusedButton relies on it.
  EXPECT_EQ(GetFocus(), rig["BtExecuter"]);
  EXPECT_TRUE(rig.dialogs.shown.empty());
}

// The run is replaced by a lambda that drives the windows through RunComponents. The states that
// matter are noted inside it, because by the time Click returns the progress window is hidden and
// the main one enabled again.
TEST(Win32MainWindow, ExecuteRunsWithTheProgressWindowThenTheProgramEnds) {
  Rig rig;
  bool progress_shown_during_run = false;
  bool main_disabled_during_run = false;
  rig.main.Logic().SetReclassificationRun([&](const RunComponents& c) {
    c.main.SetEnabled(false);
    c.main.SetBusyCursor(true);
    c.progress.SetMaximum(4);
    c.progress.Show();
    for (int letter = 1; letter <= 4; ++letter) {
      c.progress.SetStatus("Gestion du courrier n°" + std::to_string(letter));
      // The last position, 4 of a maximum of 4, is what makes the gauge read 100 below.
      c.progress.SetPosition(letter);
      c.main.ProcessMessages();
    }
    progress_shown_during_run = Shown(rig.progress.Handle());
    main_disabled_during_run = !IsWindowEnabled(rig.main.Handle());
    EXPECT_EQ(TextOf(rig.progress.Status()), "Gestion du courrier n°4");
    EXPECT_EQ(GaugePercentageShown(rig.progress.Bar()), 100);
    c.progress.Hide();
    c.main.SetBusyCursor(false);
    c.main.SetEnabled(true);
    c.dialogs.ShowMessage(MessageKind::kInformation, "La modification des courriers est terminée.");
    // Closing from inside the run is what sets TerminateRequested, checked once the click has
    // returned.
    c.main.ClickClose();
  });
  rig.main.Show();
  Click(rig["BtExecuter"]);
  EXPECT_TRUE(progress_shown_during_run);
  EXPECT_TRUE(main_disabled_during_run);
  EXPECT_FALSE(Shown(rig.progress.Handle()));
  // ASSERT, because the next line would index an empty vector if no box had been recorded.
  ASSERT_EQ(rig.dialogs.shown.size(), 1u);
  EXPECT_EQ(rig.dialogs.shown[0].kind, "information");
  EXPECT_TRUE(rig.shell.TerminateRequested());
}

// The exception leaves the run and ends as a box of the "application-error" kind. Its message has
// no final full stop, and the box's text has one added.
TEST(Win32MainWindow, AnErrorEscapingAClickReachesTheDefaultBoxWithAFullStop) {
  Rig rig;
  rig.main.Logic().SetReclassificationRun(
      [](const RunComponents&) { throw EDatabaseError("Table LETTERS introuvable"); });
  rig.main.Show();
  Click(rig["BtExecuter"]);
  ASSERT_EQ(rig.dialogs.shown.size(), 1u);
  EXPECT_EQ(rig.dialogs.shown[0].kind, "application-error");
  EXPECT_EQ(rig.dialogs.shown[0].text, "Table LETTERS introuvable.");
  EXPECT_FALSE(rig.shell.TerminateRequested());
  EXPECT_TRUE(IsWindowEnabled(rig["BtExecuter"])) << "the program goes on where it was";
}

TEST(Win32MainWindow, CloseIsRefusedDuringARunAndEndsTheProgramAfter) {
  Rig rig;
  // Starts as true so that the test also fails if the run is not called.
  bool terminated_during_run = true;
  rig.main.Logic().SetReclassificationRun([&](const RunComponents& c) {
    c.main.SetEnabled(false);
    // Disabling a window blocks mouse and keyboard input, not sent messages, so WM_CLOSE still
    // arrives and the refusal must come from the program itself.
    SendMessageW(rig.main.Handle(), WM_CLOSE, 0, 0);
    c.main.ProcessMessages();
    terminated_during_run = rig.shell.TerminateRequested();
    EXPECT_TRUE(IsWindow(rig.main.Handle()));
    c.main.SetEnabled(true);
  });
  rig.main.Show();
  Click(rig["BtExecuter"]);
  EXPECT_FALSE(terminated_during_run);
  // The same message as during the run, now accepted: the refusal lasts no longer than the run.
  SendMessageW(rig.main.Handle(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(rig.shell.TerminateRequested());
}

TEST(Win32MainWindow, EnterPressesTheFocusedButton) {
  Rig rig;
  int runs = 0;
  rig.main.Logic().SetReclassificationRun([&](const RunComponents&) { ++runs; });
  rig.main.Show();
  ASSERT_EQ(GetFocus(), rig["BtExecuter"]);
  // Posted, not sent: a sent message would go straight to the button's window procedure, bypassing
  // the message loop that ProcessPendingMessages runs.
  PostMessageW(rig["BtExecuter"], WM_KEYDOWN, VK_RETURN, 0);
  ProcessPendingMessages();
  EXPECT_EQ(runs, 1);
}

// The real message boxes: a timer of this thread reads the box while it is up, then answers it.
struct BoxSeen {
  std::string caption;
  std::vector<std::string> buttons;
  // The identifier of the button to press; each case sets it before its box opens.
  int answer = IDNO;
};
// A timer callback has no parameter for the caller's data, so the test passes its BoxSeen through
// this pointer. It points to a local of the test, which must reset it to null before returning.
BoxSeen* g_box = nullptr;

// Hidden buttons are left out, so the list holds what the user sees. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CollectButton(HWND child, LPARAM) {
  wchar_t name[16] = {};
  GetClassNameW(child, name, 16);
  if (lstrcmpiW(name, L"Button") == 0 && IsWindowVisible(child)) g_box->buttons.push_back(TextOf(child));
  return TRUE;
}

// Called from the box's own modal loop while the test is blocked in the dialog call. If the box is
// not up yet, the timer is left running and the next tick tries again; once it is found, the timer
// is stopped first. The answer is posted, so the box handles it after this callback has returned.
void CALLBACK ReadAndAnswerBox(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = ShownDialogOfThisThread();
  if (box == nullptr || g_box == nullptr) return;
  KillTimer(nullptr, timer);
  g_box->caption = TextOf(box);
  EnumChildWindows(box, CollectButton, 0);
  PostMessageW(box, WM_COMMAND, g_box->answer, 0);
}

TEST(Win32Dialogs, BoxesSpeakFrenchWhateverTheSystemLanguage) {
  Win32Dialogs dialogs(app_texts::kApplicationTitle);
  BoxSeen seen;
  g_box = &seen;
  seen.answer = IDYES;
  // Set before the call that blocks. Without a window the given id is ignored, and the system's
  // own id reaches the callback, which uses it to stop the timer.
  SetTimer(nullptr, 0, 100, ReadAndAnswerBox);
  EXPECT_TRUE(dialogs.Confirm("Voulez-vous continuer ?"));
  EXPECT_EQ(seen.caption, "Confirmation");
  EXPECT_EQ(seen.buttons, (std::vector<std::string>{"&Oui", "&Non"}));

  // Reset in place: g_box still points here, and the buttons of the previous box would otherwise
  // stay in the list.
  seen = BoxSeen{};
  seen.answer = IDOK;
  SetTimer(nullptr, 0, 100, ReadAndAnswerBox);
  dialogs.ShowMessage(MessageKind::kWarning, "Attention");
  EXPECT_EQ(seen.caption, "Avertissement");
  EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK"}));

  seen = BoxSeen{};
  seen.answer = IDOK;
  SetTimer(nullptr, 0, 100, ReadAndAnswerBox);
  dialogs.ShowApplicationError("Erreur inattendue.");
  EXPECT_EQ(seen.caption, "Patch de classement des courriers");
  g_box = nullptr;
}

TEST(Win32Dialogs, FilterAndChosenFile) {
  // The explicit lengths keep the embedded NULs, at which a plain literal would be cut. Here 13 +
  // 1 + 12 + 1 characters, and a final NUL, make 28.
  EXPECT_EQ(OpenDialogFilter("Base Quorvane|vantrope.ver"), std::wstring(L"Base Quorvane\0vantrope.ver\0\0", 28));
  EXPECT_EQ(FirstChosenFile(std::wstring(L"C:\\Base\\Vantrope.ver\0\0", 22)), L"C:\\Base\\Vantrope.ver");
  // With several files chosen the buffer holds the folder, then the bare names, so the first name
  // is joined to the folder. A root such as "C:\" already ends in a backslash and gets no second
  // one.
  EXPECT_EQ(FirstChosenFile(std::wstring(L"C:\\Base\0a.ver\0b.ver\0\0", 21)), L"C:\\Base\\a.ver");
  EXPECT_EQ(FirstChosenFile(std::wstring(L"C:\\\0a.ver\0b.ver\0\0", 17)), L"C:\\a.ver");
}

// The gauge as painted: the fill's colour left of the share done, the face's right of it, and the
// percentage's pixels in the inverse of each.
TEST(Win32Gauge, PaintsTheShareDoneAndItsPercentage) {
  // The windows are not shown here: WM_PRINTCLIENT makes the bar paint into a bitmap in memory.
  // 400 of 800 puts the edge of the fill at half the width, in the middle of the "50%".
  Rig rig;
  HWND bar = rig.progress.Bar();
  rig.progress.SetMaximum(800);
  rig.progress.SetPosition(400);
  RECT area{};
  GetClientRect(bar, &area);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a monochrome bitmap and
  // would give a monochrome one.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, area.right, area.bottom);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  // Both samples lie near the ends, away from the centred percentage.
  EXPECT_EQ(GetPixel(memory, 2, area.bottom / 2), kGaugeFillColour);
  EXPECT_EQ(GetPixel(memory, area.right - 3, area.bottom / 2), ButtonFaceColour());
  bool inverse_of_fill = false;
  bool inverse_of_face = false;
  const COLORREF face = ButtonFaceColour();
  const COLORREF on_fill = RGB(255 - GetRValue(kGaugeFillColour), 255 - GetGValue(kGaugeFillColour),
                               255 - GetBValue(kGaugeFillColour));
  const COLORREF on_face = RGB(255 - GetRValue(face), 255 - GetGValue(face), 255 - GetBValue(face));
  for (int x = 0; x < area.right; ++x) {
    for (int y = 0; y < area.bottom; ++y) {
      const COLORREF pixel = GetPixel(memory, x, y);
      if (x < area.right / 2 && pixel == on_fill) inverse_of_fill = true;
      if (x >= area.right / 2 && pixel == on_face) inverse_of_face = true;
    }
  }
  EXPECT_TRUE(inverse_of_fill) << "the part of \"50%\" over the fill";
  EXPECT_TRUE(inverse_of_face) << "the part of \"50%\" over the rest";
  // The bitmap must be out of the context before it can be deleted. A created context is deleted,
  // one obtained with GetDC is released.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace classement::win32
