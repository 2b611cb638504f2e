// The headless mode: the transcript's JSON, the answers, the prompts that stop the program, and
// whole runs of the program (with the fake machine) from the first show to the exit event.
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>
#include <map>
#include <sstream>

#include "app/Answers.h"
#include "app/ExitCodes.h"
#include "app/HeadlessDialogs.h"
#include "app/JsonLines.h"
#include "app/Program.h"

using namespace classement;

namespace {

// Thrown by the rig's stop callback, so that a stop unwinds to the test with its code instead of
// ending the test process.
struct Stopped {
  int code;
};

// Connects the headless dialogs to string streams, so a test supplies the answers as text and
// reads the events back. The order of the members matters: the streams must exist before the
// writer and the answer source that take them, and those before the dialogs.
struct DialogRig {
  std::ostringstream out;
  std::ostringstream errors;
  std::istringstream in;
  EventWriter events{out};
  AnswerSource answers{in};
  HeadlessDialogs dialogs{events, answers, errors, "Patch de classement des courriers",
                          [](int code) { throw Stopped{code}; }};
  explicit DialogRig(const std::string& answer_text) : in(answer_text) {}
  QStringList Lines() const {
    QStringList lines = QString::fromStdString(out.str()).split('\n');
    // The newline that ends the last event leaves one empty piece after the split. Just that one
    // is removed, so a stray blank line between events would still show. With no output the list
    // ends up empty.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
  }
};

}  // namespace

// The tests go from the parts to the whole: JSON text, answers, single dialogs, options and
// display detection in this process, then complete runs of the driver as a separate program.
class HeadlessTest : public QObject {
  Q_OBJECT

 private slots:
  void JsonStrings_data();
  void JsonStrings();
  void JsonObjectLine();
  void AnswersSkipBlanksAndLineEnds();
  void MessageBoxes_data();
  void MessageBoxes();
  void SetAsideTakesNoAnswer();
  void Prompts_data();
  void Prompts();
  void Options_data();
  void Options();
  void DisplayDetection_data();
  void DisplayDetection();
  void Transcripts_data();
  void Transcripts();
};

void HeadlessTest::JsonStrings_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QByteArray>("json");
  QTest::newRow("plain") << QByteArray("abc") << QByteArray("\"abc\"");
  QTest::newRow("quote and backslash") << QByteArray("\"C:\\Q\"") << QByteArray("\"\\\"C:\\\\Q\\\"\"");
  QTest::newRow("carriage return") << QByteArray("a\rb") << QByteArray("\"a\\rb\"");
  QTest::newRow("line feed and tab") << QByteArray("a\n\tb") << QByteArray("\"a\\n\\tb\"");
  // The literal is split because a hexadecimal escape takes as many hex digits as follow it, and
  // "b" is one.
  QTest::newRow("other control") << QByteArray("a\x01" "b\x1f") << QByteArray("\"a\\u0001b\\u001f\"");
  // JSON allows this character unescaped; the writer is expected to escape it all the same.
  QTest::newRow("delete") << QByteArray("\x7f") << QByteArray("\"\\u007f\"");
  QTest::newRow("utf-8 kept") << QByteArray("Sélectionner n°") << QByteArray("\"Sélectionner n°\"");
  QTest::newRow("four-byte utf-8 kept") << QByteArray("\xF0\x9F\x93\x81") << QByteArray("\"\xF0\x9F\x93\x81\"");
  // Bytes that are not valid UTF-8 become U+FFFD, written EF BF BD, so the line stays valid UTF-8
  // whatever the text holds.
  QTest::newRow("latin-1 byte") << QByteArray("caf\xE9") << QByteArray("\"caf\xEF\xBF\xBD\"");
  QTest::newRow("truncated sequence") << QByteArray("a\xC3") << QByteArray("\"a\xEF\xBF\xBD\"");
  // Each rejected byte gets its own replacement character: two here, and three for the surrogate
  // below.
  QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << QByteArray("\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
  QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80")
                             << QByteArray("\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
  QTest::newRow("empty") << QByteArray("") << QByteArray("\"\"");
}

void HeadlessTest::JsonStrings() {
  QFETCH(QByteArray, text);
  QFETCH(QByteArray, json);
  // Compared as bytes, since a conversion to QString would itself replace invalid sequences and
  // could hide a difference.
  QCOMPARE(QByteArray::fromStdString(JsonString(text.toStdString())), json);
}

void HeadlessTest::JsonObjectLine() {
  // Fields appear in the order of the calls. An absent optional text is written as null, with its
  // name kept, so a reader finds the same fields in each event of a kind.
  const std::string line = JsonObject()
                               .Text("event", "idle")
                               .Number("step", -1)
                               .OptionalText("Label7", std::nullopt)
                               .OptionalText("Label8", std::string("Version : 4,3"))
                               .Boolean("BtExecuter", false)
                               .Line();
  QCOMPARE(QString::fromStdString(line),
           QString("{\"event\":\"idle\",\"step\":-1,\"Label7\":null,\"Label8\":\"Version : 4,3\","
                   "\"BtExecuter\":false}"));
}

void HeadlessTest::AnswersSkipBlanksAndLineEnds() {
  // The input mixes both line ends, an empty line, a line of spaces, spaces around an answer and a
  // last line without an end. Spaces inside the path must survive the trimming.
  std::istringstream in("yes\r\n\n   \n  open C:\\Base Q\\VANTROPE.VER \r\nno");
  AnswerSource answers(in);
  QCOMPARE(answers.Next(), std::optional<std::string>("yes"));
  QCOMPARE(answers.Next(), std::optional<std::string>("open C:\\Base Q\\VANTROPE.VER"));
  QCOMPARE(answers.Next(), std::optional<std::string>("no"));
  // The end of the input is an empty optional, distinct from any answer.
  QCOMPARE(answers.Next(), std::optional<std::string>());
}

void HeadlessTest::MessageBoxes_data() {
  QTest::addColumn<int>("kind");  // MessageKind, or -1 for the default error box
  QTest::addColumn<QString>("line");
  QTest::newRow("error") << int(MessageKind::kError)
                         << "{\"event\":\"message\",\"kind\":\"error\",\"caption\":\"Erreur\",\"text\":\"T\\r2\"}";
  QTest::newRow("warning") << int(MessageKind::kWarning)
                           << "{\"event\":\"message\",\"kind\":\"warning\",\"caption\":\"Avertissement\",\"text\":\"T\\r2\"}";
  QTest::newRow("information") << int(MessageKind::kInformation)
                               << "{\"event\":\"message\",\"kind\":\"information\",\"caption\":\"Information\",\"text\":\"T\\r2\"}";
  // A plain box has no caption of its own and takes the program title given to the rig, as does
  // the default error box below. The other kinds have fixed captions.
  QTest::newRow("plain") << int(MessageKind::kPlain)
                         << "{\"event\":\"message\",\"kind\":\"plain\",\"caption\":\"Patch de classement des courriers\",\"text\":\"T\\r2\"}";
  QTest::newRow("default error box") << -1
                                     << "{\"event\":\"message\",\"kind\":\"error\",\"caption\":\"Patch de classement des courriers\",\"text\":\"T\\r2\"}";
}

void HeadlessTest::MessageBoxes() {
  QFETCH(int, kind);
  QFETCH(QString, line);
  DialogRig rig("an answer nobody reads");
  // -1 is no MessageKind, so it selects the separate call for the default error box.
  if (kind < 0) {
    rig.dialogs.ShowApplicationError("T\r2");
  } else {
    rig.dialogs.ShowMessage(static_cast<MessageKind>(kind), "T\r2");
  }
  // Comparing the whole list also proves that one box writes one event. The carriage return in the
  // text must come out escaped, or it would reach the output raw.
  QCOMPARE(rig.Lines(), QStringList{line});
  // An OK box takes no answer.
  QCOMPARE(rig.answers.Next(), std::optional<std::string>("an answer nobody reads"));
}

// A file moved out of a letter's way is named in the transcript, and nothing is asked.
void HeadlessTest::SetAsideTakesNoAnswer() {
  DialogRig rig("an answer nobody reads");
  // Backslashes are doubled in the output while accented letters stay as they are.
  rig.dialogs.NoteSetAside("C:\\Base\\Letters\\12\\R.HED", "C:\\Base\\Courriers mis de côté\\2026-12-17 09h05\\12\\R.HED");
  QCOMPARE(rig.Lines(),
           QStringList{QString::fromUtf8(
               R"({"event":"set-aside","from":"C:\\Base\\Letters\\12\\R.HED","to":"C:\\Base\\Courriers mis de côté\\2026-12-17 09h05\\12\\R.HED"})")});
  QCOMPARE(rig.answers.Next(), std::optional<std::string>("an answer nobody reads"));
}

void HeadlessTest::Prompts_data() {
  QTest::addColumn<QString>("prompt");  // "confirm" or "open"
  QTest::addColumn<QString>("answers");
  QTest::addColumn<QString>("result");  // "true", "false", "cancel", a path, or "" when stopped
  QTest::addColumn<int>("stop_code");   // -1: not stopped
  QTest::addColumn<QString>("last_line");

  const QString confirm =
      "{\"event\":\"message\",\"kind\":\"confirmation\",\"caption\":\"Confirmation\",\"text\":\"Q ?\"}";
  const QString open =
      "{\"event\":\"open-dialog\",\"fileName\":\"Vantrope.ver\",\"filter\":\"Base Quorvane|vantrope.ver\","
      "\"initialDir\":\"C:\\\\Quorvane\\\\Base\"}";
  const QString no_answer = "{\"event\":\"no-answer\"}";
  QTest::newRow("yes") << "confirm" << "yes\n" << "true" << -1 << confirm;
  QTest::newRow("no") << "confirm" << "no\n" << "false" << -1 << confirm;
  // The prompt is written first and the no-answer event after it, so here the last line is not the
  // prompt.
  QTest::newRow("confirmation without answer") << "confirm" << "" << "" << kExitNoAnswer << no_answer;
  // An answer of the wrong sort stops with another code and adds no event, which leaves the prompt
  // as the last line. The explanation goes to the error stream.
  QTest::newRow("open at a confirmation") << "confirm" << "open C:\\x" << "" << kExitBadAnswer << confirm;
  QTest::newRow("open a file") << "open" << "open D:\\Données\\VANTROPE.VER" << "D:\\Données\\VANTROPE.VER"
                               << -1 << open;
  QTest::newRow("cancel") << "open" << "cancel" << "cancel" << -1 << open;
  // Blank lines are skipped, so this input counts as having no answer at all.
  QTest::newRow("dialog without answer") << "open" << "\n\n" << "" << kExitNoAnswer << no_answer;
  QTest::newRow("yes at a dialog") << "open" << "yes" << "" << kExitBadAnswer << open;
  // The word alone is a bad answer, not a cancellation.
  QTest::newRow("open without a path") << "open" << "open" << "" << kExitBadAnswer << open;
}

void HeadlessTest::Prompts() {
  QFETCH(QString, prompt);
  QFETCH(QString, answers);
  QFETCH(QString, result);
  QFETCH(int, stop_code);
  QFETCH(QString, last_line);
  DialogRig rig(answers.toStdString());
  // Stays at -1 when the prompt returns normally, which matches the value that the rows use for
  // "not stopped".
  int stopped = -1;
  QString got;
  try {
    if (prompt == "confirm") {
      got = rig.dialogs.Confirm("Q ?") ? "true" : "false";
    } else {
      std::optional<std::string> path = rig.dialogs.OpenFile(
          OpenDialogSettings{"Vantrope.ver", "Base Quorvane|vantrope.ver", "C:\\Quorvane\\Base"});
      got = path ? QString::fromStdString(*path) : QString("cancel");
    }
  } catch (const Stopped& stop) {
    stopped = stop.code;
  }
  QCOMPARE(stopped, stop_code);
  // After a stop the prompt returned nothing, so there is no result to compare.
  if (stop_code < 0) QCOMPARE(got, result);
  QCOMPARE(rig.Lines().back(), last_line);
  // The error stream must hold text for a bad answer and only then: running out of answers leaves
  // it empty.
  QCOMPARE(rig.errors.str().empty(), stop_code != kExitBadAnswer);
}

void HeadlessTest::Options_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("problem");  // empty: accepted
  // The fields are joined with "|", flags as 0 or 1 and absent values as nothing:
  // "1|a.txt|1|C:\B||0|0|0" is a headless run with answers, progress and a database, but no
  // screenshots.
  QTest::addColumn<QString>("summary");  // headless|answers|progress|database|screenshots|help|version|plan
  QTest::newRow("none") << QStringList{} << "" << "0||0|||0|0|0";
  QTest::newRow("all headless options")
      << QStringList{"--headless", "--answers", "a.txt", "--progress", "--database", "C:\\B"} << ""
      << "1|a.txt|1|C:\\B||0|0|0";
  // --plan turns the headless mode on by itself, which is why the next row may use --answers and
  // --progress without --headless.
  QTest::newRow("plan") << QStringList{"--plan"} << "" << "1||0|||0|0|1";
  QTest::newRow("plan with the headless options")
      << QStringList{"--plan", "--answers", "a.txt", "--progress", "--database", "C:\\B"} << ""
      << "1|a.txt|1|C:\\B||0|0|1";
  QTest::newRow("screenshots") << QStringList{"--screenshots", "out"} << "" << "0||0||out|0|0|0";
  QTest::newRow("help") << QStringList{"--help"} << "" << "0||0|||1|0|0";
  QTest::newRow("version") << QStringList{"--version"} << "" << "0||0|||0|1|0";
  QTest::newRow("help among others") << QStringList{"--headless", "--help"} << "" << "1||0|||1|0|0";
  // Both dependent options share one message, whichever of them was given.
  QTest::newRow("answers need headless") << QStringList{"--answers", "a.txt"}
                                         << "--answers et --progress demandent --headless" << "";
  QTest::newRow("progress needs headless") << QStringList{"--progress"}
                                           << "--answers et --progress demandent --headless" << "";
  QTest::newRow("missing value") << QStringList{"--headless", "--database"}
                                 << "--database demande une valeur" << "";
  // An empty value is refused just like a missing one.
  QTest::newRow("empty value") << QStringList{"--screenshots", ""} << "--screenshots demande une valeur" << "";
  QTest::newRow("unknown") << QStringList{"--headles"} << "option inconnue : --headles" << "";
  QTest::newRow("unknown help spelling") << QStringList{"-help"} << "option inconnue : -help" << "";
}

void HeadlessTest::Options() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, problem);
  QFETCH(QString, summary);
  std::vector<std::string> given;
  for (const QString& argument : arguments) given.push_back(argument.toStdString());
  // The result holds either the text of the problem or the options, so the alternative is checked
  // before it is read.
  const auto parsed = ParseOptions(given);
  if (!problem.isEmpty()) {
    QVERIFY(std::holds_alternative<std::string>(parsed));
    QCOMPARE(QString::fromStdString(std::get<std::string>(parsed)), problem);
    return;
  }
  QVERIFY(std::holds_alternative<ProgramOptions>(parsed));
  const ProgramOptions& o = std::get<ProgramOptions>(parsed);
  // Each arg call fills the lowest marker still left, so the calls must keep the order of the
  // summary. A value containing "%" and a digit would be taken for a marker; the rows have none.
  const QString got = QString("%1|%2|%3|%4|%5|%6|%7|%8")
                          .arg(o.headless)
                          .arg(QString::fromStdString(o.answers_file.value_or("")))
                          .arg(o.progress)
                          .arg(QString::fromStdString(o.database_folder.value_or("")))
                          .arg(QString::fromStdString(o.screenshots_dir.value_or("")))
                          .arg(o.help)
                          .arg(o.version)
                          .arg(o.plan);
  QCOMPARE(got, summary);
}

// Whether the windows have a display, from the environment the toolkit reads.
void HeadlessTest::DisplayDetection_data() {
  QTest::addColumn<QStringList>("environment");  // NAME=value
  QTest::addColumn<bool>("missing");
  QTest::newRow("nothing") << QStringList{} << true;
  // A variable that is set but empty counts as not set.
  QTest::newRow("empty DISPLAY") << QStringList{"DISPLAY="} << true;
  QTest::newRow("X display") << QStringList{"DISPLAY=:0"} << false;
  QTest::newRow("Wayland display") << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false;
  // A platform named outright decides which variable matters: xcb needs DISPLAY, and a Wayland
  // display does not help it. Two rows below it is the other way round.
  QTest::newRow("xcb asked, no X display")
      << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0"} << true;
  // What follows the colon is options for the platform and must not keep its name from being
  // recognised.
  QTest::newRow("xcb with options") << QStringList{"QT_QPA_PLATFORM=xcb:x=1", "DISPLAY=:1"} << false;
  QTest::newRow("wayland asked, X only") << QStringList{"QT_QPA_PLATFORM=wayland", "DISPLAY=:0"} << true;
  // This platform and vnc draw without a local display, so neither variable is needed.
  QTest::newRow("offscreen") << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
  QTest::newRow("vnc") << QStringList{"QT_QPA_PLATFORM=vnc"} << false;
}

void HeadlessTest::DisplayDetection() {
  QFETCH(QStringList, environment);
  QFETCH(bool, missing);
  std::map<std::string, std::string> values;
  for (const QString& entry : environment) {
    // Cut at the first "=" only, so "QT_QPA_PLATFORM=xcb:x=1" keeps "xcb:x=1" as its value.
    const qsizetype equals = entry.indexOf('=');
    values[entry.left(equals).toStdString()] = entry.mid(equals + 1).toStdString();
  }
  // Behaves like getenv: null for a variable that is not set, an empty string for "DISPLAY=". The
  // pointers stay valid because the map no longer changes.
  const auto get = [&values](const char* name) -> const char* {
    const auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  };
  QCOMPARE(DisplayMissing(get), missing);
}

// Whole runs of the program with the fake machine.
void HeadlessTest::Transcripts_data() {
  // Each row gives the command line, the scene and version handed over in the environment, the
  // text for standard input, and the exit code and complete standard output expected in return.
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("scene");
  QTest::addColumn<QString>("version");
  QTest::addColumn<QString>("answers");
  QTest::addColumn<int>("exit_code");
  QTest::addColumn<QStringList>("lines");

  // The state at the first step as the driver leaves it without a scene: no prompt, no version,
  // and the run button disabled.
  const QString idle1 =
      "{\"event\":\"idle\",\"step\":1,\"LSource\":\"Sélectionner la base\",\"Label7\":null,"
      "\"Label8\":null,\"BtExecuter\":false}";
  const QString open_dialog =
      "{\"event\":\"open-dialog\",\"fileName\":\"Vantrope.ver\",\"filter\":\"Base Quorvane|vantrope.ver\","
      "\"initialDir\":\"C:\\\\Quorvane\\\\Base\"}";
  const QString confirmation =
      "{\"event\":\"message\",\"kind\":\"confirmation\",\"caption\":\"Confirmation\",\"text\":"
      "\"\\\"Vantrope.exe\\\" a été trouvé dans \\\"C:\\\\Quorvane\\\".\\rOui ?\"}";
  const QString exit0 = "{\"event\":\"exit\",\"code\":0}";
  const QString final_message =
      "{\"event\":\"message\",\"kind\":\"information\",\"caption\":\"Information\",\"text\":"
      "\"La modification des courriers est terminée. Le programme va être fermé.\"}";
  const QStringList headless{"--headless"};

  // Running out of answers at idle is a normal end with code 0. At an open prompt, as in "prompt
  // without answer" below, it stops the program with code 3.
  QTest::newRow("no answer at idle closes the window")
      << headless << "" << "" << "" << 0 << QStringList{idle1, exit0};
  // The second answer is left unread, since the program ends at the first.
  QTest::newRow("close at idle") << headless << "" << "" << "close\nclick BtFermer" << 0
                                 << QStringList{idle1, exit0};
  QTest::newRow("Fermer at step 1") << headless << "" << "" << "click BtFermer" << 0
                                    << QStringList{idle1, exit0};
  // Clicking a disabled button is treated as a bad answer, not ignored.
  QTest::newRow("Exécuter is disabled at step 1")
      << headless << "" << "" << "click BtExecuter" << kExitBadAnswer
      << QStringList{idle1, "{\"event\":\"exit\",\"code\":2}"};
  QTest::newRow("unknown idle answer") << headless << "" << "" << "yes" << kExitBadAnswer
                                       << QStringList{idle1, "{\"event\":\"exit\",\"code\":2}"};
  QTest::newRow("prompt without answer")
      << headless << "prompts" << "" << "" << kExitNoAnswer
      << QStringList{confirmation, "{\"event\":\"no-answer\"}", "{\"event\":\"exit\",\"code\":3}"};
  // "no" brings the warning, and "cancel" the beep and the idle state at step 1, now with its
  // prompt visible. The browse click opens the dialog again, and the chosen file's folder leads to
  // step 2. The run click plays the progress texts and the final message, which takes no answer,
  // and then closes the window. The quotes in the folder name check the escaping.
  QTest::newRow("cancel, browse, choose, run")
      << QStringList{"--headless", "--progress"} << "prompts" << ""
      << "no\ncancel\nclick SbRechercherSource\nopen D:\\Base \"Q\"\\VANTROPE.VER\nclick BtExecuter"
      << 0
      << QStringList{
             confirmation,
             "{\"event\":\"message\",\"kind\":\"warning\",\"caption\":\"Avertissement\",\"text\":\"Réponse non\"}",
             open_dialog,
             "{\"event\":\"beep\"}",
             "{\"event\":\"idle\",\"step\":1,\"LSource\":\"Sélectionner la base\",\"Label7\":"
             "\"Veuillez sélectionner la base de données de Quorvane SQL\",\"Label8\":null,\"BtExecuter\":false}",
             open_dialog,
             "{\"event\":\"idle\",\"step\":2,\"LSource\":\"D:\\\\Base \\\"Q\\\"\\\\\",\"Label7\":"
             "\"Base sélectionnée : D:\\\\Base \\\"Q\\\"\\\\\",\"Label8\":\"Version : 4,3\",\"BtExecuter\":true}",
             "{\"event\":\"progress\",\"text\":\"Recherche des courriers créés...\"}",
             "{\"event\":\"progress\",\"text\":\"Gestion du courrier n°7 (1/1)\"}",
             final_message,
             exit0};
  // The run sets the same two status texts as above, but without --progress they leave no trace.
  // Answering "yes" covers the other branch of the confirmation, with a tab in its message.
  QTest::newRow("progress events only when asked")
      << headless << "prompts" << "" << "yes\nopen C:\\B\\x.ver\nclick BtExecuter" << 0
      << QStringList{confirmation,
                     "{\"event\":\"message\",\"kind\":\"information\",\"caption\":\"Information\",\"text\":\"Réponse\\toui\"}",
                     open_dialog,
                     "{\"event\":\"idle\",\"step\":2,\"LSource\":\"C:\\\\B\\\\\",\"Label7\":"
                     "\"Base sélectionnée : C:\\\\B\\\\\",\"Label8\":\"Version : 4,3\",\"BtExecuter\":true}",
                     final_message, exit0};
  // The exception ends step 1 but not the program: the box shows its text with a full stop added,
  // the idle state follows, and the exit code is 0.
  QTest::newRow("error in step 1 reaches the default box")
      << headless << "throw" << "" << "" << 0
      << QStringList{"{\"event\":\"message\",\"kind\":\"error\",\"caption\":\"Patch de classement des "
                     "courriers\",\"text\":\"Table VERSION introuvable.\"}",
                     idle1, exit0};
  // The version comes from the table here, where "430" is shown as "4,3". The folder is given
  // without its final backslash and appears with one.
  QTest::newRow("database opened directly")
      << QStringList{"--headless", "--database", "C:\\Quorvane\\Base"} << "" << "430" << "" << 0
      << QStringList{"{\"event\":\"idle\",\"step\":2,\"LSource\":\"C:\\\\Quorvane\\\\Base\\\\\",\"Label7\":"
                     "\"Base sélectionnée : C:\\\\Quorvane\\\\Base\\\\\",\"Label8\":\"Version : 4,3\","
                     "\"BtExecuter\":true}",
                     exit0};
  // Usage errors are found before the window is first shown, so the exit event is the only line.
  const QString exit2 = "{\"event\":\"exit\",\"code\":2}";
  QTest::newRow("bad option") << QStringList{"--headless", "--bogus"} << "" << "" << "" << kExitUsage
                              << QStringList{exit2};
  // A build whose parts cannot make a plan's machine says so and ends as for a bad command line.
  QTest::newRow("plan without planning parts") << QStringList{"--plan"} << "" << "" << "" << kExitUsage
                                               << QStringList{exit2};
  // An answers file that cannot be opened counts as a usage error, not as a run without answers.
  QTest::newRow("answers file missing")
      << QStringList{"--headless", "--answers", "/nonexistent/answers.txt"} << "" << "" << "" << kExitUsage
      << QStringList{exit2};
}

void HeadlessTest::Transcripts() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, scene);
  QFETCH(QString, version);
  QFETCH(QString, answers);
  QFETCH(int, exit_code);
  QFETCH(QStringList, lines);

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // For most rows the scene and version are empty strings. The driver treats a variable that is
  // set but empty like an unset one.
  environment.insert("CLASSEMENT_TEST_SCENE", scene);
  environment.insert("CLASSEMENT_TEST_VERSION", version);
  environment.remove("QT_QPA_PLATFORM");  // the headless mode must choose offscreen by itself
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  program.setProcessEnvironment(environment);
  program.start(CLASSEMENT_HEADLESS_DRIVER, arguments);
  QVERIFY(program.waitForStarted());
  // All answers are sent in advance, and closing the channel marks their end. Without that the
  // program would wait for more input at its last idle state until the time limit.
  program.write(answers.toUtf8());
  program.closeWriteChannel();
  QVERIFY2(program.waitForFinished(60000), "the program did not end");
  const QByteArray errors = program.readAllStandardError();
  // Checked before the exit code, because the code means nothing after a crash.
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  // On a mismatch this prints the program's own error output, which says more than the two codes
  // would.
  QVERIFY2(program.exitCode() == exit_code, errors.constData());
  QStringList got = QString::fromUtf8(program.readAllStandardOutput()).split('\n');
  if (!got.isEmpty() && got.back().isEmpty()) got.removeLast();
  // Compares the complete output, so an extra, missing or misplaced event fails the row.
  QCOMPARE(got, lines);
  // A refused answer or command line must be explained on the error stream, since the transcript
  // itself shows only the exit code.
  if (exit_code == kExitBadAnswer || exit_code == kExitUsage) QVERIFY(!errors.isEmpty());
}

QTEST_MAIN(HeadlessTest)
#include "HeadlessTest.moc"
