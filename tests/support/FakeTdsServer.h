// A stand-in SQL Server on the loopback for the tests: it speaks just enough of the TDS 7.4
// protocol for the FreeTDS ODBC driver to log in and read the product's VERSION and LETTERS
// tables, and it can fall silent, drop the link or report an error at the point a test chooses.
//
// What it answers (every text batch; anything it does not recognise gets an empty "done"):
//   a batch with COUNT(*) over LETTERS or VERSION   one row, the count;
//   SELECT ... FROM VERSION                          one column VERSION, one row (none when the
//                                                    script gives no version);
//   SELECT ... FROM LETTERS                          LETTERS_ID, Patients_ID, FileName, row by row.
// The pre-login answer refuses encryption, any login is accepted, and a cancel ("attention") is
// acknowledged unless the connection has fallen silent. Written from Microsoft's published
// description of the protocol (MS-TDS): packet header, PRELOGIN, LOGIN7, SQL batch, LOGINACK,
// ENVCHANGE, COLMETADATA, ROW, ERROR and DONE.
//
// Every connection is served by a thread of its own; the destructor stops and joins them all,
// whatever state the driver left its sockets in, so a test never hangs on the server.
// It builds on Winsock as well, for the Windows build's tests under Wine (tests/odbc-text).
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace classement::testing {

struct FakeLetterRow {
  long letters_id = 0;
  std::string patient_id;  // UTF-8; sent as NVARCHAR
  std::string file_name;
};

struct FakeTdsScript {
  // Where the server stops behaving: before answering the statement of that moment, or after
  // `rows_before_fault` rows of the LETTERS select.
  enum class Point {
    kNever,
    kLogin,           // the LOGIN7 request
    kSessionSetup,    // the first statement that is neither a count nor a select of a table
    kVersionCount,
    kVersionSelect,
    kLettersCount,
    kLettersSelect,   // before the select's column descriptions
    kLettersRows,     // in the middle of the rows: after rows_before_fault of them
  };
  enum class Fault {
    kSilence,  // reads and drops everything from then on, answers nothing, keeps the link open
    kClose,    // closes the link
    kError,    // sends a server error ("Transport-level error" text) and ends the answer there
  };

  std::vector<FakeLetterRow> letters;
  int version = 430;         // the DATABASE row of VERSION
  bool has_version = true;   // false: VERSION has no DATABASE row
  Point point = Point::kNever;
  Fault fault = Fault::kSilence;
  std::size_t rows_before_fault = 0;
  int faulty_connections = 1 << 30;  // the fault applies to the first N connections only
};

class FakeTdsServer {
 public:
  // Listens on 127.0.0.1 on a free port. Throws std::runtime_error when it cannot.
  explicit FakeTdsServer(FakeTdsScript script);
  ~FakeTdsServer();
  FakeTdsServer(const FakeTdsServer&) = delete;
  FakeTdsServer& operator=(const FakeTdsServer&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1,<port>", as a server name in the product's version file.
  std::string ServerName() const;

  // What happened so far: the connections accepted, the statements received (in order, all
  // connections together), whether a fault has been played and when.
  int Connections() const { return connections_.load(); }
  std::vector<std::string> Statements() const;
  bool FaultPlayed() const { return fault_played_.load(); }
  std::chrono::steady_clock::time_point FaultTime() const;

 private:
  class Session;
  void AcceptLoop();
  void Serve(int client, int number);
  void NoteStatement(const std::string& text);
  void NoteFault();

  const FakeTdsScript script_;
  int listener_ = -1;
  int port_ = 0;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<int> connections_{0};
  std::atomic<bool> fault_played_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> statements_;
  std::chrono::steady_clock::time_point fault_time_;
  std::vector<std::thread> sessions_;  // guarded by mutex_
  std::thread acceptor_;
};

}  // namespace classement::testing
