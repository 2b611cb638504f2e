/*
 * Plays a small SQL Server on a loopback port, speaking enough TDS for a client driver to log in,
 * run a few queries and meet a scripted fault. The constructor listens and starts the accepting
 * thread; each client then gets a thread and a Session, which reads one whole message at a time,
 * answers it by type and lets FaultAt step in at the scripted point. Statements, the fault's time
 * and the session list are shared under `mutex_`. To stop, one byte is written to the stop pipe
 * and left unread, so every waiting poll sees it, and the destructor joins the threads before
 * closing the sockets.
 */
#include "tests/support/FakeTdsServer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/Utf8.h"

namespace classement::testing {
namespace {

// The few socket calls, on Winsock in the Windows build (its tests run under Wine, FreeTDS on the
// host's side). The header keeps sockets in ints: Windows' socket handles fit in 32 bits. The stop
// "pipe" is a connected pair of loopback sockets there, as Winsock polls nothing else.
#ifdef _WIN32
using PollEntry = WSAPOLLFD;
// The wait has no time limit; the stop pair among the entries is what ends it when the server goes
// away.
int PollSockets(PollEntry* entries, unsigned count) { return ::WSAPoll(entries, count, -1); }
// Winsock does not report signals through errno, so the retry branches of the callers do not apply
// here.
bool Interrupted() { return false; }
long ReceiveSome(int fd, char* into, std::size_t size) {
  return ::recv(static_cast<SOCKET>(fd), into, static_cast<int>(size), 0);
}
long SendSome(int fd, const char* from, std::size_t size) {
  return ::send(static_cast<SOCKET>(fd), from, static_cast<int>(size), 0);
}
void CloseSocket(int fd) { ::closesocket(static_cast<SOCKET>(fd)); }
void ShutdownSocket(int fd) { ::shutdown(static_cast<SOCKET>(fd), SD_BOTH); }
int NewListener() { return static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0)); }
int AcceptClient(int listener) { return static_cast<int>(::accept(static_cast<SOCKET>(listener), nullptr, nullptr)); }
std::string LastSocketError() { return "Winsock error " + std::to_string(::WSAGetLastError()); }

// WSAStartup has to come before any other Winsock call. The server's constructor calls this
// function first, so it also covers the listener, and the WSACleanup in CloseStopPair is its
// counterpart.
bool MakeStopPair(int pair[2]) {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  // The port was left at 0, so the system picks a free one; getsockname writes it back into
  // `address`, which the connect below uses.
  bool made = listener != INVALID_SOCKET &&
              ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(listener, 1) == 0 &&
              ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  SOCKET writer = INVALID_SOCKET, reader = INVALID_SOCKET;
  if (made) {
    writer = ::socket(AF_INET, SOCK_STREAM, 0);
    // The connection completes in the listener's backlog before accept is called, which is why one
    // thread can play both ends.
    made = writer != INVALID_SOCKET && ::connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  if (made) {
    reader = ::accept(listener, nullptr, nullptr);
    made = reader != INVALID_SOCKET;
  }
  if (listener != INVALID_SOCKET) ::closesocket(listener);
  // Reader first, writer second, the same order as pipe2 gives, so the code further down needs no
  // distinction.
  pair[0] = static_cast<int>(reader);
  pair[1] = static_cast<int>(writer);
  return made;
}
void SignalStop(int writer) {
  const char stop = 1;
  ::send(static_cast<SOCKET>(writer), &stop, 1, 0);
}
// WSACleanup comes last because closesocket still needs Winsock.
void CloseStopPair(int pair[2]) {
  CloseSocket(pair[0]);
  CloseSocket(pair[1]);
  ::WSACleanup();
}
#else
using PollEntry = pollfd;
int PollSockets(PollEntry* entries, unsigned count) { return ::poll(entries, count, -1); }
// Must be asked right after the failed call, before anything else can overwrite errno.
bool Interrupted() { return errno == EINTR; }
long ReceiveSome(int fd, char* into, std::size_t size) { return ::recv(fd, into, size, 0); }
// With MSG_NOSIGNAL, sending to a client that has gone returns an error instead of raising
// SIGPIPE, which would by default end the whole test program.
long SendSome(int fd, const char* from, std::size_t size) { return ::send(fd, from, size, MSG_NOSIGNAL); }
void CloseSocket(int fd) { ::close(fd); }
void ShutdownSocket(int fd) { ::shutdown(fd, SHUT_RDWR); }
// Close-on-exec keeps the socket out of programs started from the test process, where an inherited
// copy would hold it open.
int NewListener() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
int AcceptClient(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
std::string LastSocketError() { return std::strerror(errno); }

bool MakeStopPair(int pair[2]) { return ::pipe2(pair, O_CLOEXEC) == 0; }
void SignalStop(int writer) {
  const char stop = 1;
  (void)!::write(writer, &stop, 1);
}
void CloseStopPair(int pair[2]) {
  ::close(pair[0]);
  ::close(pair[1]);
}
#endif

// The descriptor is cast to the entry's own field type, which is SOCKET on Windows and int
// elsewhere.
PollEntry Watch(int fd, short events) {
  PollEntry entry{};
  entry.fd = static_cast<decltype(entry.fd)>(fd);
  entry.events = events;
  return entry;
}

// Packet types (MS-TDS 2.2.3.1.1).
constexpr std::uint8_t kSqlBatch = 0x01;
constexpr std::uint8_t kTabularResult = 0x04;
constexpr std::uint8_t kAttention = 0x06;
constexpr std::uint8_t kLogin7 = 0x10;
constexpr std::uint8_t kPreLogin = 0x12;
constexpr std::uint8_t kEndOfMessage = 0x01;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kPacketSize = 4096;  // what FreeTDS asks for at login

// Tokens (MS-TDS 2.2.7).
constexpr std::uint8_t kColMetadata = 0x81;
constexpr std::uint8_t kError = 0xAA;
constexpr std::uint8_t kLoginAck = 0xAD;
constexpr std::uint8_t kRow = 0xD1;
constexpr std::uint8_t kEnvChange = 0xE3;
constexpr std::uint8_t kDone = 0xFD;
constexpr std::uint16_t kDoneCount = 0x10;
constexpr std::uint16_t kDoneError = 0x02;
constexpr std::uint16_t kDoneAttention = 0x20;

// Data types.
constexpr std::uint8_t kIntN = 0x26;
constexpr std::uint8_t kNVarChar = 0xE7;
// French_CI_AS (LCID 0x040C, Windows-1252), the collation of a French installation.
constexpr std::uint8_t kCollation[5] = {0x0C, 0x04, 0xD0, 0x00, 0x00};

// Byte buffer with chained calls. Numbers go in little-endian, as TDS tokens want them; U16Be is
// for packet headers and pre-login offsets. U16(0x1234) appends 34 12, U16Be(0x1234) appends 12
// 34.
class Bytes {
 public:
  Bytes& U8(std::uint8_t v) { data_.push_back(static_cast<char>(v)); return *this; }
  Bytes& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  Bytes& U16Be(std::uint16_t v) { return U8(v >> 8).U8(v & 0xFF); }
  Bytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Bytes& U64(std::uint64_t v) { return U32(static_cast<std::uint32_t>(v)).U32(static_cast<std::uint32_t>(v >> 32)); }
  Bytes& Raw(const std::string& bytes) { data_ += bytes; return *this; }
  Bytes& Raw(const std::uint8_t* bytes, std::size_t size) {
    data_.append(reinterpret_cast<const char*>(bytes), size);
    return *this;
  }
  const std::string& str() const { return data_; }
  std::size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// UTF-8 to UTF-16LE bytes (what TDS calls UCS-2).
std::string Utf16(const std::string& utf8) {
  std::string out;
  auto unit = [&out](std::uint32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t c = b;
    std::size_t length = 1;
    // The lead byte gives the length and the top bits. For "é", C3 A9: C3 & 1F is 3, then (3 << 6)
    // | 29 gives E9.
    if (b >= 0xF0) { c = b & 0x07; length = 4; }
    else if (b >= 0xE0) { c = b & 0x0F; length = 3; }
    else if (b >= 0xC0) { c = b & 0x1F; length = 2; }
    // The second bound stops at the end of a text cut in the middle of a character.
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    if (c >= 0x10000) {
      // Above U+FFFF two units are needed: 1F600 becomes F600, whose upper part 3D gives D83D and
      // whose lower ten bits 200 give DE00.
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

// UTF-16LE bytes to UTF-8, so that a test sees the statement as the driver sent it; a lone
// surrogate becomes U+FFFD.
std::string Narrow(const std::string& utf16) {
  std::string out;
  const auto unit = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf16[i]) | (static_cast<unsigned char>(utf16[i + 1]) << 8));
  };
  // Takes two bytes at a time; an odd byte at the end is left out.
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
    char32_t code = unit(i);
    // The bound `i + 3` makes sure that both bytes of the second unit exist before it is read. A
    // valid pair is joined by the reverse of the sum in Utf16, and the extra step passes over its
    // second half.
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < utf16.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

// Changes ASCII letters only, which is enough to find SQL keywords and table names; bytes of
// accented characters stay as they are.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The one-byte prefix counts UTF-16 units, not bytes: "é" is two bytes in UTF-8 but counts as 1.
// The text must therefore stay within 255 units.
void BVarChar(Bytes& b, const std::string& utf8) {
  const std::string text = Utf16(utf8);
  b.U8(static_cast<std::uint8_t>(text.size() / 2)).Raw(text);
}

// As BVarChar, with a two-byte count of units.
void UsVarChar(Bytes& b, const std::string& utf8) {
  const std::string text = Utf16(utf8);
  b.U16(static_cast<std::uint16_t>(text.size() / 2)).Raw(text);
}

// Closes each answer. The row count is eight bytes wide, and it is meaningful to the client only
// when `status` carries kDoneCount.
void Done(Bytes& b, std::uint16_t status, std::uint16_t command, std::uint64_t rows) {
  b.U8(kDone).U16(status).U16(command).U64(rows);
}

struct Column {
  std::string name;
  bool text;
};

// Describes the columns and must come before any row; rows then have to give their values in this
// order and with these types, through TextValue or IntValue.
void Metadata(Bytes& b, const std::vector<Column>& columns) {
  b.U8(kColMetadata).U16(static_cast<std::uint16_t>(columns.size()));
  for (const Column& column : columns) {
    b.U32(0);       // user type
    b.U16(0x0001);  // nullable
    if (column.text) {
      // The maximum length is in bytes, so 8000 stands for 4000 UTF-16 units. A character type
      // also carries its collation, which an integer does not.
      b.U8(kNVarChar).U16(8000).Raw(kCollation, sizeof kCollation);
    } else {
      b.U8(kIntN).U8(4);
    }
    BVarChar(b, column.name);
  }
}

// A nullable integer has its length in front of it, here always 4, matching the size given in
// Metadata.
void IntValue(Bytes& b, long value) { b.U8(4).U32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value))); }

// Here the prefix counts bytes, unlike BVarChar and UsVarChar: "ab" gives 4.
void TextValue(Bytes& b, const std::string& utf8) {
  const std::string text = Utf16(utf8);
  b.U16(static_cast<std::uint16_t>(text.size())).Raw(text);
}

void ServerError(Bytes& b, const std::string& message) {
  // The body is built apart because its length has to be written in front of it.
  Bytes body;
  body.U32(10054).U8(1).U8(20);
  UsVarChar(body, message);
  BVarChar(body, "FAKESQL");
  BVarChar(body, "");
  body.U32(1);
  b.U8(kError).U16(static_cast<std::uint16_t>(body.size())).Raw(body.str());
}

}  // namespace

// One client connection: reads whole messages, answers them, plays the fault.
class FakeTdsServer::Session {
 public:
  // The session uses `fd` without owning it; Serve closes it after Run has returned.
  Session(FakeTdsServer& server, int fd, int stop_fd, bool faulty)
      : server_(server), fd_(fd), stop_fd_(stop_fd), faulty_(faulty) {}

  // Ends when the link closes, the server stops, or Answer asks for the end.
  void Run() {
    std::uint8_t type = 0;
    std::string message;
    while (ReadMessage(type, message)) {
      if (silent_) continue;  // a silent server reads and drops whatever comes
      if (!Answer(type, message)) return;
    }
  }

 private:
  // False when the link closed or the server is stopping.
  bool WaitFor(short events) {
    for (;;) {
      PollEntry fds[2] = {Watch(fd_, events), Watch(stop_fd_, POLLIN)};
      if (PollSockets(fds, 2) < 0) {
        if (Interrupted()) continue;
        return false;
      }
      // The stop is looked at first, so a client that keeps sending cannot hold up the destructor.
      if (fds[1].revents != 0) return false;
      // A hang-up or error also counts as ready; the receive or send that follows then reports it.
      if (fds[0].revents != 0) return true;
    }
  }

  // TCP may deliver a message in pieces of any size, so reading goes on until `size` bytes have
  // come.
  bool ReadExactly(char* into, std::size_t size) {
    while (size > 0) {
      if (!WaitFor(POLLIN)) return false;
      const long got = ReceiveSome(fd_, into, size);
      // Zero means that the client closed its side; only a negative result can be an interrupted
      // call worth repeating.
      if (got <= 0) {
        if (got < 0 && Interrupted()) continue;
        return false;
      }
      into += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }

  // Joins the payloads of successive packets until one carries the end-of-message bit, so that
  // Answer sees whole messages only.
  bool ReadMessage(std::uint8_t& type, std::string& message) {
    message.clear();
    for (;;) {
      char header[kHeaderSize];
      if (!ReadExactly(header, sizeof header)) return false;
      // The length is big-endian and includes the header: 10 00 is 4096, which leaves 4088 bytes
      // of payload.
      const std::size_t length =
          (static_cast<std::size_t>(static_cast<unsigned char>(header[2])) << 8) | static_cast<unsigned char>(header[3]);
      // A smaller value would make the subtraction below wrap round to a huge size.
      if (length < kHeaderSize) return false;
      std::string payload(length - kHeaderSize, '\0');
      if (!ReadExactly(payload.data(), payload.size())) return false;
      type = static_cast<std::uint8_t>(header[0]);
      message += payload;
      if ((static_cast<unsigned char>(header[1]) & kEndOfMessage) != 0) return true;
    }
  }

  bool WriteAll(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      if (!WaitFor(POLLOUT)) return false;
      const long put = SendSome(fd_, bytes.data() + sent, bytes.size() - sent);
      if (put < 0) {
        if (Interrupted()) continue;
        return false;
      }
      sent += static_cast<std::size_t>(put);
    }
    return true;
  }

  // The payload cut into packets; the last one ends the message only when `last` is set.
  bool Send(const std::string& payload, bool last = true) {
    std::string out;
    std::size_t at = 0;
    // The test comes at the end of the loop so that an empty payload still leaves as one packet,
    // made of its header alone.
    do {
      // Each packet holds at most 4096 - 8 = 4088 bytes of payload: 5000 bytes leave as 4088 and
      // 912.
      const std::size_t chunk = std::min(kPacketSize - kHeaderSize, payload.size() - at);
      const bool final_packet = last && at + chunk == payload.size();
      Bytes header;
      header.U8(kTabularResult).U8(final_packet ? kEndOfMessage : 0).U16Be(static_cast<std::uint16_t>(chunk + kHeaderSize));
      // The number runs on through the whole session and is cut to one byte, so 0 follows 255.
      header.U16Be(0).U8(static_cast<std::uint8_t>(++packet_number_)).U8(0);
      out += header.str();
      out.append(payload, at, chunk);
      at += chunk;
    } while (at < payload.size());
    return WriteAll(out);
  }

  // Plays the fault when the session has reached `point`; true when it did (the caller then
  // answers nothing more).
  bool FaultAt(FakeTdsScript::Point point) {
    const FakeTdsScript& script = server_.script_;
    if (!faulty_ || script.point != point) return false;
    // Noted before the fault is played, so the recorded time is not later than what the client
    // sees of it.
    server_.NoteFault();
    switch (script.fault) {
      case FakeTdsScript::Fault::kSilence:
        // Nothing is sent and the link stays open; from the next message on, Run drops whatever
        // arrives.
        silent_ = true;
        break;
      case FakeTdsScript::Fault::kClose:
        // The socket is shut down but not closed: its number stays taken until Serve closes it, so
        // no new connection can receive the same one meanwhile.
        ShutdownSocket(fd_);
        closed_ = true;
        break;
      case FakeTdsScript::Fault::kError: {
        Bytes b;
        ServerError(b, "TCP Provider: An existing connection was forcibly closed by the remote host.");
        Done(b, kDoneError, 0, 0);
        // The link stays open after the error, and a later message that reaches the same point
        // gets the error again.
        Send(b.str());
        break;
      }
    }
    return true;
  }

  // False when the link is to be closed.
  bool Answer(std::uint8_t type, const std::string& message) {
    switch (type) {
      case kPreLogin: return Send(PreLoginAnswer());
      case kLogin7:
        // Of the three faults only kClose ends the session; after silence or an error, `closed_`
        // is false and Run goes on reading.
        if (FaultAt(FakeTdsScript::Point::kLogin)) return !closed_;
        return Send(LoginAnswer());
      // The client cancels a request this way and waits for a DONE with the attention bit before
      // it uses the link again.
      case kAttention: {
        Bytes b;
        Done(b, kDoneAttention, 0, 0);
        return Send(b.str());
      }
      case kSqlBatch: return Batch(message);
      default: return false;
    }
  }

  static std::string PreLoginAnswer() {
    // Options VERSION, ENCRYPTION (not supported), INSTOPT, THREADID (empty), MARS (off).
    Bytes b;
    // Offsets count from the start of the payload. Five entries of 5 bytes and the terminator take
    // 26, so the version starts there; its 6 bytes put encryption at 32, the instance option at
    // 33, and both the empty thread id and MARS at 34.
    const std::uint16_t data = 5 * 5 + 1;
    b.U8(0x00).U16Be(data).U16Be(6);
    b.U8(0x01).U16Be(data + 6).U16Be(1);
    b.U8(0x02).U16Be(data + 7).U16Be(1);
    b.U8(0x03).U16Be(data + 8).U16Be(0);
    b.U8(0x04).U16Be(data + 8).U16Be(1);
    b.U8(0xFF);
    b.U8(15).U8(0).U16Be(2000).U16(0);  // 15.0.2000, sub-build 0
    b.U8(0x02).U8(0x00).U8(0x00);
    return b.str();
  }

  // The changes of database, collation and packet size come first, then the acknowledgement, and
  // the DONE that ends the login.
  static std::string LoginAnswer() {
    Bytes b;
    {
      Bytes change;
      change.U8(1);  // database
      BVarChar(change, "Quorvane");
      BVarChar(change, "master");
      b.U8(kEnvChange).U16(static_cast<std::uint16_t>(change.size())).Raw(change.str());
    }
    {
      Bytes change;
      change.U8(7).U8(sizeof kCollation).Raw(kCollation, sizeof kCollation).U8(0);  // SQL collation
      b.U8(kEnvChange).U16(static_cast<std::uint16_t>(change.size())).Raw(change.str());
    }
    {
      Bytes change;
      change.U8(4);  // packet size
      // New and old value are the same, and must agree with the size at which Send cuts its
      // packets.
      BVarChar(change, std::to_string(kPacketSize));
      BVarChar(change, std::to_string(kPacketSize));
      b.U8(kEnvChange).U16(static_cast<std::uint16_t>(change.size())).Raw(change.str());
    }
    Bytes ack;
    ack.U8(1).U8(0x74).U8(0x00).U8(0x00).U8(0x04);  // SQL_TSQL, TDS 7.4
    BVarChar(ack, "Microsoft SQL Server");
    // 0x07 0xD0 is 2000, so this is the same version as in the pre-login answer.
    ack.U8(15).U8(0).U8(0x07).U8(0xD0);
    b.U8(kLoginAck).U16(static_cast<std::uint16_t>(ack.size())).Raw(ack.str());
    Done(b, 0, 0, 0);
    return b.str();
  }

  bool Batch(const std::string& message) {
    // ALL_HEADERS first: its total length, then the statement in UTF-16LE.
    if (message.size() < 4) return false;
    // The length is little-endian and includes its own four bytes, which is why a value below 4 is
    // refused just after.
    const std::size_t headers = static_cast<unsigned char>(message[0]) | (static_cast<unsigned char>(message[1]) << 8) |
                                (static_cast<std::size_t>(static_cast<unsigned char>(message[2])) << 16) |
                                (static_cast<std::size_t>(static_cast<unsigned char>(message[3])) << 24);
    if (headers < 4 || headers > message.size()) return false;
    const std::string text = Narrow(message.substr(headers));
    // Noted before any fault check, so the statement that meets the fault is among those a test
    // can read back.
    server_.NoteStatement(text);
    const std::string upper = Upper(text);
    const FakeTdsScript& script = server_.script_;
    const bool letters = upper.find("LETTERS") != std::string::npos;
    Bytes b;
    // Asked before the plain SELECT branches, because a count of the letters also begins with
    // SELECT and names LETTERS.
    if (upper.find("COUNT(*)") != std::string::npos) {
      if (FaultAt(letters ? FakeTdsScript::Point::kLettersCount : FakeTdsScript::Point::kVersionCount)) return !closed_;
      const long count = letters ? static_cast<long>(script.letters.size()) : (script.has_version ? 1 : 0);
      Metadata(b, {{"", false}});
      b.U8(kRow);
      IntValue(b, count);
      Done(b, kDoneCount, 0xC1, 1);
      return Send(b.str());
    }
    // Statements are matched by words, not parsed: a SELECT naming LETTERS gets all the scripted
    // rows, whatever its conditions.
    if (upper.rfind("SELECT", 0) == 0 && letters) {
      if (FaultAt(FakeTdsScript::Point::kLettersSelect)) return !closed_;
      return SendLetters();
    }
    if (upper.rfind("SELECT", 0) == 0 && upper.find("FROM VERSION") != std::string::npos) {
      if (FaultAt(FakeTdsScript::Point::kVersionSelect)) return !closed_;
      Metadata(b, {{"VERSION", false}});
      // Without a version the client still gets the column and a count of 0, which is an empty
      // result and not an error.
      if (script.has_version) {
        b.U8(kRow);
        IntValue(b, script.version);
      }
      Done(b, kDoneCount, 0xC1, script.has_version ? 1 : 0);
      return Send(b.str());
    }
    // A SET statement can meet the session setup fault. Otherwise it gets a bare DONE, as does any
    // statement not recognised above.
    if (upper.rfind("SET ", 0) == 0 && FaultAt(FakeTdsScript::Point::kSessionSetup)) return !closed_;
    Done(b, 0, 0, 0);
    return Send(b.str());
  }

  bool SendLetters() {
    const FakeTdsScript& script = server_.script_;
    Bytes b;
    Metadata(b, {{"LETTERS_ID", false}, {"Patients_ID", true}, {"FileName", true}});
    for (std::size_t i = 0; i < script.letters.size(); ++i) {
      // The condition repeats FaultAt's own, because the rows gathered so far must leave before
      // the fault is played. With `rows_before_fault` at 2, rows 0 and 1 go out and the fault
      // takes the place of row 2; a value not below the number of letters lets all rows through.
      if (i == script.rows_before_fault && faulty_ && script.point == FakeTdsScript::Point::kLettersRows) {
        // The rows so far leave as a message not yet ended, then the fault.
        if (!Send(b.str(), false)) return false;
        FaultAt(FakeTdsScript::Point::kLettersRows);
        return !closed_;
      }
      const FakeLetterRow& row = script.letters[i];
      b.U8(kRow);
      IntValue(b, row.letters_id);
      TextValue(b, row.patient_id);
      TextValue(b, row.file_name);
    }
    Done(b, kDoneCount, 0xC1, script.letters.size());
    return Send(b.str());
  }

  // Stays valid for the session's whole life, as the server's destructor joins every session
  // thread.
  FakeTdsServer& server_;
  int fd_;
  int stop_fd_;
  bool faulty_;
  bool silent_ = false;
  bool closed_ = false;
  unsigned packet_number_ = 0;
};

FakeTdsServer::FakeTdsServer(FakeTdsScript script) : script_(std::move(script)) {
  // Comes first, since on Windows it also starts Winsock, which the listener needs.
  if (!MakeStopPair(stop_pipe_)) throw std::runtime_error("cannot make the stop pipe: " + LastSocketError());
  listener_ = NewListener();
  if (listener_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0) {
    throw std::runtime_error("cannot listen on the loopback: " + LastSocketError());
  }
  // The bind used port 0, so the system's choice is read back here; ServerName hands it to the
  // client.
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, once the listener, the stop pipe and the port that the threads may use are in
  // place.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

FakeTdsServer::~FakeTdsServer() {
  SignalStop(stop_pipe_[1]);
  // Once the accepting thread has ended, no session can be added, so the list taken below is
  // complete.
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> sessions;
  {
    std::lock_guard lock(mutex_);
    // The threads are joined outside the lock, because a session may still need `mutex_` in
    // NoteStatement or NoteFault before it can end.
    sessions.swap(sessions_);
  }
  for (std::thread& session : sessions) session.join();
  CloseSocket(listener_);
  CloseStopPair(stop_pipe_);
}

// The address and port are joined by a comma, as SQL Server clients write them.
std::string FakeTdsServer::ServerName() const { return "127.0.0.1," + std::to_string(port_); }

// Returns a copy made under the lock, so a test can read it while sessions go on adding
// statements.
std::vector<std::string> FakeTdsServer::Statements() const {
  std::lock_guard lock(mutex_);
  return statements_;
}

std::chrono::steady_clock::time_point FakeTdsServer::FaultTime() const {
  std::lock_guard lock(mutex_);
  return fault_time_;
}

void FakeTdsServer::AcceptLoop() {
  for (;;) {
    PollEntry fds[2] = {Watch(listener_, POLLIN), Watch(stop_pipe_[0], POLLIN)};
    if (PollSockets(fds, 2) < 0) {
      if (Interrupted()) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const int client = AcceptClient(listener_);
    if (client < 0) continue;
    const int number = ++connections_;
    // The lock covers the list against the destructor; a new session that notes a statement at
    // once merely waits for its release.
    std::lock_guard lock(mutex_);
    sessions_.emplace_back([this, client, number] { Serve(client, number); });
  }
}

void FakeTdsServer::Serve(int client, int number) {
  // Connections are numbered from 1 in order of arrival. With `faulty_connections` at 1, the first
  // one meets the fault and the second works, as a test of reconnecting needs.
  Session(*this, client, stop_pipe_[0], number <= script_.faulty_connections).Run();
  CloseSocket(client);
}

void FakeTdsServer::NoteStatement(const std::string& text) {
  std::lock_guard lock(mutex_);
  statements_.push_back(text);
}

void FakeTdsServer::NoteFault() {
  std::lock_guard lock(mutex_);
  // Only the first fault sets the time; later ones, on the same or another connection, leave it as
  // it is.
  if (!fault_played_) fault_time_ = std::chrono::steady_clock::now();
  fault_played_ = true;
}

}  // namespace classement::testing
