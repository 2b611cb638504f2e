// The whole program, headless, on a practice made of real Paradox tables and real letter files in
// a prefix folder: the database opened directly, "&Exécuter" clicked, the letters found in their
// patients' folders afterwards and the transcript as the user would have seen it.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/paradox/testing/ProductTables.h"
#include "engine/paradox/testing/TableWriter.h"

namespace px = classement::paradox;

namespace {

// One row of LETTERS and the file it may have. The two names may differ by case, as Windows
// allows.
struct Letter {
  int patient;
  QString file_name;  // as stored in LETTERS
  QString on_disk;    // the file's name in Letters\ before the run; empty: no file
};

// The folder must exist already. A failed QVERIFY here marks the test as failed but returns only
// from this helper, not from Run.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

// QTest carries data columns by meta-type, so the list must be declared as one.
Q_DECLARE_METATYPE(QList<Letter>)

class EndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void Run_data();
  void Run();
};

void EndToEndTest::Run_data() {
  QTest::addColumn<QList<Letter>>("letters");
  QTest::addColumn<QStringList>("messages");  // the message events' texts, in order
  QTest::addColumn<QStringList>("moved");     // files under Letters\ afterwards
  QTest::addColumn<QStringList>("outcomes");  // the report's "Résultat" column, a row a line

  const QString done = "La modification des courriers est terminée. Le programme va être fermé.";
  // The third letter is stored as "c.doc" but lies on disk as "C.DOC": it must be found whatever
  // the case and end as "7/c.doc", under the stored name.
  QTest::newRow("three letters, two patients")
      << QList<Letter>{{12, "a.doc", "a.doc"}, {12, "Été 2024.doc", "Été 2024.doc"}, {7, "c.doc", "C.DOC"}}
      << QStringList{done} << QStringList{"12/a.doc", "12/Été 2024.doc", "7/c.doc"}
      << QStringList{"déplacé", "déplacé", "déplacé"};
  // Patient 3's folder is expected even though the letter has no file; an empty folder is listed
  // by its name alone.
  QTest::newRow("a letter with no file") << QList<Letter>{{3, "gone.doc", ""}, {4, "b.doc", "b.doc"}}
                                         << QStringList{done} << QStringList{"3", "4/b.doc"}
                                         << QStringList{"introuvable", "déplacé"};
  QTest::newRow("no letters")
      << QList<Letter>{}
      << QStringList{"Aucun enregistrement a corriger n'a été trouvé. Le programme va être fermé."}
      << QStringList{} << QStringList{};
}

// Builds a practice on disk, runs the program on it as a separate process, then checks what it
// left: its event lines, its report, its journal and the folder tree.
void EndToEndTest::Run() {
  QFETCH(QList<Letter>, letters);
  QFETCH(QStringList, messages);
  QFETCH(QStringList, moved);
  QFETCH(QStringList, outcomes);

  QTemporaryDir prefix;
  QVERIFY(prefix.isValid());
  // This native folder is what the program is given as "C:\Quorvane\Base".
  const QString base = prefix.path() + "/drive_c/Quorvane/Base";
  QVERIFY(QDir().mkpath(base + "/Letters"));
  px::WriteVersionTable(base.toStdString(), {{"DATABASE", 430}});
  {
    // The block ends the writer's life before the program opens the table.
    auto table = px::TableWriter::Create((base + "/LETTERS.DB").toStdString(), px::LettersColumns());
    for (const Letter& letter : letters) {
      std::vector<px::Cell> cells(px::LettersColumns().size());
      cells[px::kPatientsIdColumn] = std::to_string(letter.patient);
      cells[px::kFileNameColumn] = letter.file_name.toStdString();
      table->AddRow(cells);
      if (!letter.on_disk.isEmpty()) {
        WriteFile(base + "/Letters/" + letter.on_disk, letter.file_name.toUtf8());
      }
    }
    table->Finish();
  }

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("CLASSEMENT_PREFIX", prefix.path());
  // The machine running the test must not influence the result: an engine configuration set there
  // is removed, and the locale is fixed.
  environment.remove("CLASSEMENT_ENGINE_CONFIG");
  environment.insert("LC_ALL", "C");
  program.setProcessEnvironment(environment);
  program.start(CLASSEMENT_PROGRAM,
                {"--headless", "--progress", "--database", "C:\\Quorvane\\Base"});
  QVERIFY(program.waitForStarted());
  program.write("click BtExecuter\n");
  program.closeWriteChannel();
  QVERIFY2(program.waitForFinished(120000), "the program did not end");
  // Read before the check so that the program's own error text becomes the failure message.
  const QByteArray errors = program.readAllStandardError();
  QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
           errors.constData());

  QStringList shown;
  QStringList progress;
  QString idle;
  QString last;
  QStringList reports;
  QStringList journals;
  for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
    if (line.isEmpty()) continue;
    const QJsonObject event = QJsonDocument::fromJson(line).object();
    // A line that is not a JSON object parses to an empty one, so stray output fails the test.
    QVERIFY2(!event.isEmpty(), line.constData());
    const QString kind = event["event"].toString();
    if (kind == "message") shown << event["text"].toString();
    if (kind == "progress") progress << event["text"].toString();
    if (kind == "report") reports << event["path"].toString();
    if (kind == "journal") journals << event["path"].toString();
    QVERIFY2(kind != "report-problem", line.constData());
    // Only the first idle event is checked: the database is open, the 430 written in the version
    // table shows as "4.3", and the button is enabled.
    if (kind == "idle" && idle.isEmpty()) {
      QCOMPARE(event["step"].toInt(), 2);
      QCOMPARE(event["LSource"].toString(), QString("C:\\Quorvane\\Base\\"));
      QCOMPARE(event["Label8"].toString(), QString("Version : 4.3"));
      QVERIFY(event["BtExecuter"].toBool());
      idle = line;
    }
    last = line;
  }
  QVERIFY(!idle.isEmpty());
  QCOMPARE(shown, messages);
  QCOMPARE(last, QString("{\"event\":\"exit\",\"code\":0}"));
  QCOMPARE(progress.value(0), QString("Recherche des courriers créés..."));
  if (!letters.isEmpty()) {
    QCOMPARE(progress.last(), QString("Gestion du courrier n°%1 (%1/%1)").arg(letters.size()));
  }

  // The run's report, in the prefix's report folder: a line a row, then the totals.
  QCOMPARE(reports.size(), 1);
  QCOMPARE(QFileInfo(reports[0]).absolutePath(), QDir(prefix.path() + "/Rapports").absolutePath());
  QFile report(reports[0]);
  QVERIFY(report.open(QIODevice::ReadOnly));
  const QByteArray report_bytes = report.readAll();
  QVERIFY(report_bytes.startsWith("\xEF\xBB\xBFLigne;LETTERS_ID;Patients_ID;FileName;"));
  const QStringList report_lines = QString::fromUtf8(report_bytes).split("\r\n");
  QStringList report_outcomes;
  for (qsizetype i = 1; i < report_lines.size() && !report_lines[i].isEmpty(); ++i) {
    const QStringList fields = report_lines[i].split(';');
    QCOMPARE(fields.size(), 8);
    QCOMPARE(fields[0], QString::number(i));
    QCOMPARE(fields[3], letters[i - 1].file_name);
    report_outcomes << fields[6];
  }
  QCOMPARE(report_outcomes, outcomes);
  QVERIFY(report_bytes.endsWith("Traitement;terminé\r\n"));
  QVERIFY(report_bytes.contains(QString("Total;lignes traitées;%1\r\n").arg(letters.size()).toUtf8()));

  // The journal beside it: an intention a row, a move a letter moved, synced to its end.
  QCOMPARE(journals.size(), 1);
  QCOMPARE(journals[0], reports[0].chopped(4) + ".journal.csv");
  QFile journal(journals[0]);
  QVERIFY(journal.open(QIODevice::ReadOnly));
  const QString journal_text = QString::fromUtf8(journal.readAll());
  // Splitting gives one piece more than there are matches, and the leading line break makes only
  // line starts count. In the case with a missing file there are two intentions but one move.
  QCOMPARE(journal_text.split("\r\nintention;").size() - 1, letters.size());
  QCOMPARE(journal_text.split("\r\ndéplacement;").size() - 1, outcomes.count("déplacé"));
  QVERIFY(journal_text.endsWith(QString("fin;%1;terminé\r\n").arg(letters.size())));

  QStringList found;
  QDir letters_dir(base + "/Letters");
  for (const QString& entry : letters_dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
    const QStringList inside = QDir(letters_dir.filePath(entry)).entryList(QDir::Files, QDir::Name);
    if (QFileInfo(letters_dir.filePath(entry)).isDir()) {
      if (inside.isEmpty()) found << entry;
      for (const QString& name : inside) found << entry + "/" + name;
    } else {
      found << entry;
    }
  }
  QStringList expected = moved;
  expected.sort();
  found.sort();
  QCOMPARE(found, expected);
}

QTEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
