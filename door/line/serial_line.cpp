#include "door/line/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <cstring>

#include "door/line/telnet_line.h"

namespace kavel {

namespace {

bool ParseFd(std::string_view text, int& fd) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
  return ec == std::errc() && end == text.data() + text.size() && fd >= 0;
}

bool FdIsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

void StoreTermios(ExternalState& ext, const termios& t) {
  ext.SavedTermios.assign(reinterpret_cast<const char*>(&t), sizeof t);
  ext.TermiosSaved = true;
}

// Raw bytes both ways, one byte satisfies a read; speed, character size,
// parity, stop bits and CLOCAL stay as the host set them. RTS/CTS does the
// receive flow control the DOS driver did by hand. HUPCL off: closing the
// line, or the door's exit, must not drop DTR under the host.
void MakeRaw(termios& t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CRTSCTS;
  t.c_cflag &= ~HUPCL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

speed_t SpeedCode(uint32_t speed) {
  // The highest standard rate not above the one asked for.
  static constexpr struct { uint32_t bps; speed_t code; } Rates[] = {
      {115200, B115200}, {57600, B57600}, {38400, B38400}, {19200, B19200}, {9600, B9600},
      {4800, B4800},     {2400, B2400},   {1800, B1800},   {1200, B1200},   {600, B600},
      {300, B300},       {200, B200},     {150, B150},     {134, B134},     {110, B110},
      {75, B75},         {50, B50}};
  for (const auto& r : Rates)
    if (speed >= r.bps) return r.code;
  return B50;
}

// The errors of a line whose other side has gone: a pseudo-terminal's
// device disappears with its master, and its tty calls fail with EIO.
bool LineWentAway(int err) { return err == ENOENT || err == ENXIO || err == ENODEV || err == EIO; }

short PollOnce(int fd, short events) {
  pollfd p{fd, events, 0};
  int r;
  do r = poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  return r > 0 ? p.revents : 0;
}

}  // namespace

void NoteLineHangup(ExternalState& ext) {
  ext.CarrierLost = true;
  // Nothing queued can reach the caller any more.
  ext.Transmit.Head = ext.Transmit.Tail = 0;
  ext.Telnet.Out.clear();
  ext.Telnet.OutSent = 0;
}

long SendToLine(int fd, bool socket, const char* data, size_t n) {
  short ev = PollOnce(fd, POLLOUT);
  if (ev & (POLLERR | POLLHUP)) return -1;
  if (!(ev & POLLOUT)) return 0;
  ssize_t w = socket ? send(fd, data, n, MSG_DONTWAIT | MSG_NOSIGNAL) : write(fd, data, n);
  if (w >= 0) return w;
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  return -1;  // EPIPE, ECONNRESET, EIO: the other side is gone
}

long ReceiveFromLine(int fd, bool socket, char* data, size_t n) {
  short ev = PollOnce(fd, POLLIN);
  if (!(ev & (POLLIN | POLLHUP | POLLERR))) return 0;
  ssize_t r = socket ? recv(fd, data, n, MSG_DONTWAIT) : read(fd, data, n);
  if (r > 0) return r;
  if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return -1;  // end of file; EIO: a pseudo-terminal whose other side closed
}

LineSpec ParseLineName(std::string_view value) {
  LineSpec line;
  constexpr std::string_view TelnetPrefix = "telnet:";
  if (value.substr(0, TelnetPrefix.size()) == TelnetPrefix) {
    // Only a line the door is handed as a descriptor can speak telnet.
    line = ParseLineName(value.substr(TelnetPrefix.size()));
    if (line.Telnet || (line.Kind != LineKind::Descriptor && line.Kind != LineKind::Stdio)) return LineSpec{};
    line.Telnet = true;
  } else if (value == "stdio") {
    line.Kind = LineKind::Stdio;
    line.ReadFd = 0;
    line.WriteFd = 1;
  } else if (value.substr(0, 3) == "fd:") {
    std::string_view rest = value.substr(3);
    size_t comma = rest.find(',');
    int r = -1, w = -1;
    bool ok = comma == std::string_view::npos
                  ? ParseFd(rest, r) && ParseFd(rest, w)
                  : ParseFd(rest.substr(0, comma), r) && ParseFd(rest.substr(comma + 1), w);
    if (ok) {
      line.Kind = LineKind::Descriptor;
      line.ReadFd = r;
      line.WriteFd = w;
    }
  } else if (!value.empty()) {
    line.Kind = LineKind::Device;
    line.Path = std::string(value);
  }
  return line;
}

PortResult AttachLine(ExternalState& ext, const LineSpec& line) {
  int readFd = line.ReadFd, writeFd = line.WriteFd;
  if (line.Kind == LineKind::None) return PortNotResponding;
  if (line.Kind == LineKind::Device) {
    // Without O_NONBLOCK the open would wait for carrier on a modem line.
    readFd = open(line.Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (readFd < 0) {
      if (LineWentAway(errno)) ext.CarrierLost = true;
      return PortNotResponding;
    }
    if (!isatty(readFd)) {
      close(readFd);
      return PortNotResponding;
    }
    int flags = fcntl(readFd, F_GETFL);
    if (flags == -1 || fcntl(readFd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
      close(readFd);
      return PortProgramError;
    }
    writeFd = readFd;
  } else if (!FdIsOpen(readFd) || !FdIsOpen(writeFd)) {
    return PortNotResponding;
  }

  ext.Line = line.Kind;
  ext.ReadFd = readFd;
  ext.WriteFd = writeFd;
  ext.LineIsSocket = IsSocket(readFd);
  ext.LineIsTty = isatty(readFd);
  ext.LineHasModemLines = false;
  ext.LineIsTelnet = line.Telnet;
  ext.TermiosSaved = false;
  if (ext.LineIsTty) {
    termios t{};
    auto fail = [&ext] {
      const bool gone = LineWentAway(errno);
      DetachLine(ext, false);
      if (gone) ext.CarrierLost = true;
      return PortProgramError;
    };
    if (tcgetattr(readFd, &t) != 0) return fail();
    StoreTermios(ext, t);
    bool local = (t.c_cflag & CLOCAL) != 0;
    MakeRaw(t);
    if (tcsetattr(readFd, TCSANOW, &t) != 0) return fail();
    // A pseudo-terminal has no modem lines; CLOCAL says the host ignores them.
    int bits = 0;
    ext.LineHasModemLines = !local && ioctl(readFd, TIOCMGET, &bits) == 0;
  }
  if (ext.LineIsTelnet) StartTelnet(ext);
  return PortOpened;
}

std::string HoldLineRaw(int fd) {
  termios t{};
  if (fd < 0 || !isatty(fd) || tcgetattr(fd, &t) != 0) return {};
  std::string saved(reinterpret_cast<const char*>(&t), sizeof t);
  MakeRaw(t);
  if (tcsetattr(fd, TCSANOW, &t) != 0) return {};
  return saved;
}

void RestoreLineSettings(int fd, const std::string& saved) {
  termios t{};
  if (fd < 0 || saved.size() != sizeof t) return;
  std::memcpy(&t, saved.data(), sizeof t);
  t.c_cflag &= ~HUPCL;
  tcsetattr(fd, TCSANOW, &t);
}

void ApplyLineFormat(ExternalState& ext, uint32_t speed, int dataBits, int stopBits,
                     char parity) {
  if (!ext.LineIsTty || (speed == 0 && dataBits == 0)) return;
  termios t{};
  if (tcgetattr(ext.ReadFd, &t) != 0) return;
  if (speed != 0) {
    cfsetispeed(&t, SpeedCode(speed));
    cfsetospeed(&t, SpeedCode(speed));
  }
  if (dataBits != 0) {
    static constexpr tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= Sizes[dataBits - 5];
    if (stopBits == 2) t.c_cflag |= CSTOPB;
    switch (parity) {
      case 'E': t.c_cflag |= PARENB; break;
      case 'O': t.c_cflag |= PARENB | PARODD; break;
      case '1': t.c_cflag |= PARENB | CMSPAR | PARODD; break;  // mark
      case '0': t.c_cflag |= PARENB | CMSPAR; break;           // space
      default: break;
    }
  }
  tcsetattr(ext.ReadFd, TCSANOW, &t);
}

void DetachLine(ExternalState& ext, bool hangUp) {
  if (ext.ReadFd < 0) return;
  if (ext.LineIsTty) {
    if (ext.TermiosSaved) RestoreLineSettings(ext.ReadFd, ext.SavedTermios);
    if (hangUp) {
      int dtr = TIOCM_DTR;
      ioctl(ext.ReadFd, TIOCMBIC, &dtr);
    }
  }
  if (hangUp && ext.LineIsSocket) {
    // The host holds the socket too: only shutdown() ends the connection.
    shutdown(ext.ReadFd, SHUT_RDWR);
  } else if (hangUp && !ext.LineIsTty && ext.Line != LineKind::Device) {
    // A pipe ends when its holders close it; give up the door's ends.
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, ext.ReadFd);
      if (ext.WriteFd != ext.ReadFd) dup2(null, ext.WriteFd);
      close(null);
    }
  }
  if (ext.Line == LineKind::Device) close(ext.ReadFd);
  ext.ReadFd = ext.WriteFd = -1;
  ext.TermiosSaved = false;
}

void PumpTransmit(ExternalState& ext) {
  if (ext.LineIsTelnet) return PumpTelnetTransmit(ext);
  ByteQueue& q = ext.Transmit;
  while (!q.Empty() && ext.WriteFd >= 0 && !ext.CarrierLost) {
    // Contiguous bytes from the tail; small enough that a tty or pipe
    // reporting room takes them without blocking.
    size_t end = q.Head >= q.Tail ? q.Head : q.Size();
    size_t n = std::min<size_t>(end - q.Tail, 256);
    long w = SendToLine(ext.WriteFd, ext.LineIsSocket, &q.Data[q.Tail], n);
    if (w < 0) NoteLineHangup(ext);
    if (w <= 0) return;
    q.Tail = (q.Tail + static_cast<size_t>(w)) % q.Size();
  }
}

void PumpReceive(ExternalState& ext) {
  if (ext.LineIsTelnet) return PumpTelnetReceive(ext);
  ByteQueue& q = ext.Receive;
  if (ext.ReadFd < 0 || ext.CarrierLost || q.Room() == 0) return;
  size_t end = q.Head >= q.Tail ? q.Size() : q.Tail;
  size_t n = std::min(end - q.Head, q.Room());
  if (n == 0) return;
  long r = ReceiveFromLine(ext.ReadFd, ext.LineIsSocket, &q.Data[q.Head], n);
  if (r < 0) NoteLineHangup(ext);
  if (r <= 0) return;
  q.Head = (q.Head + static_cast<size_t>(r)) % q.Size();
}

size_t KernelInputCount(const ExternalState& ext) {
  int n = 0;
  if (ext.ReadFd < 0 || ioctl(ext.ReadFd, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

size_t KernelOutputCount(const ExternalState& ext) {
  int n = 0;
  if (ext.WriteFd < 0) return 0;
  // TIOCOUTQ is SIOCOUTQ for sockets; a pipe reports its unread bytes.
  unsigned long req = (ext.LineIsTty || ext.LineIsSocket) ? TIOCOUTQ : FIONREAD;
  if (ioctl(ext.WriteFd, req, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

void FlushKernelOutput(const ExternalState& ext) {
  if (ext.LineIsTty && ext.WriteFd >= 0) tcflush(ext.WriteFd, TCOFLUSH);
}

bool ProbeCarrier(ExternalState& ext) {
  if (ext.CarrierLost || ext.ReadFd < 0) return false;
  if (ext.LineHasModemLines) {
    int bits = 0;
    if (ioctl(ext.ReadFd, TIOCMGET, &bits) != 0 || !(bits & TIOCM_CAR)) NoteLineHangup(ext);
    return !ext.CarrierLost;
  }
  short ev = PollOnce(ext.ReadFd, ext.LineIsSocket ? POLLIN | POLLRDHUP : POLLIN);
  if (ev & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) NoteLineHangup(ext);
  if (ext.WriteFd != ext.ReadFd && !ext.CarrierLost) {
    ev = PollOnce(ext.WriteFd, 0);
    if (ev & (POLLHUP | POLLERR | POLLNVAL)) NoteLineHangup(ext);
  }
  return !ext.CarrierLost;
}

void WaitWritable(const ExternalState& ext, int ms) {
  if (ext.WriteFd < 0) return;
  pollfd p{ext.WriteFd, POLLOUT, 0};
  poll(&p, 1, ms);
}

}  // namespace kavel
