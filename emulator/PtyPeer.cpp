/*
 * Emulates the far end of a serial line on a pseudo-terminal. Start opens the master, the slave
 * and a wake pipe, then starts a thread running Run. Run reads what is written to the line, passes
 * it to the camera model with the line's baud rate, and writes each answer back once its delay has
 * passed. mutex_ guards camera_, which the thread, WithCamera and ReleaseLateAnswers share. Vanish
 * stops the thread through the wake pipe before it closes any descriptor.
 */
#include "emulator/PtyPeer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace emu {
namespace {

// Maps the termios speed constants to bits per second. Any speed not listed gives 0, which
// LineBaud passes on as is.
int RateOfSpeed(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

/// Writes to the non-blocking master until done, the terminal fails, or `wake` says stop
/// (a line that is not raw can echo answers back for ever and fill the terminal).
void WriteAll(int fd, int wake, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put > 0) {
            data += put;
            size -= static_cast<std::size_t>(put);
            continue;
        }
        // EAGAIN comes from the non-blocking master. The poll waits for room or for a wake byte.
        // The wake byte is never read, so once stop is signalled, this and Run's poll both return
        // at once.
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
            continue;
        }
        return;
    }
}

// Uses the steady clock, so answer deadlines do not move when the wall clock is changed.
std::uint64_t NowMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

PtyPeer::PtyPeer() = default;

PtyPeer::~PtyPeer() { Vanish(); }

bool PtyPeer::Start()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    // On a failed step, descriptors already opened stay in their members and are closed by Vanish
    // from the destructor.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error_ = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error_ = std::string("ptsname: ") + std::strerror(errno);
        return false;
    }
    slavePath_ = name;
    // The slave is kept open here so that LineBaud, LineRaw and ReleaseLateAnswers can read the
    // line's settings and its input queue.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        error_ = std::string("open slave: ") + std::strerror(errno);
        return false;
    }
    // The thread starts only once every descriptor has been opened.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtyPeer::StopThread()
{
    if (thread_.joinable()) {
        const char byte = 0;
        // One byte makes wake_[0] readable, which ends Run. The join means descriptors are closed
        // only after the thread has stopped using them.
        [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
}

void PtyPeer::Vanish()
{
    StopThread();
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void PtyPeer::WithCamera(const std::function<void(CameraModel&)>& fn)
{
    std::lock_guard lock(mutex_);
    fn(camera_);
}

bool PtyPeer::ReleaseLateAnswers()
{
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(mutex_);
        // Late answers are taken under the lock but written without it, so Run's Receive is not
        // held up while they are written.
        for (const Answer& answer : camera_.TakeLateAnswers())
            bytes.insert(bytes.end(), answer.bytes.begin(), answer.bytes.end());
    }
    if (bytes.empty() || master_ < 0)
        return true;
    int waiting = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &waiting) != 0)
        return false;
    // For example, 3 bytes already waiting plus 10 released gives 13. The loop below returns true
    // once FIONREAD on the slave reports 13, or false after 5 seconds.
    const int expected = waiting + static_cast<int>(bytes.size());
    WriteAll(master_, wake_[0], bytes.data(), bytes.size());
    // The terminal passes bytes on from a work queue; wait until they reached the input queue.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::ioctl(slave_, FIONREAD, &waiting) == 0 && waiting < expected) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int PtyPeer::LineBaud() const
{
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0)
        return 0;
    return RateOfSpeed(::cfgetospeed(&tio));
}

bool PtyPeer::LineRaw() const
{
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0)
        return false;
    // The line counts as raw only with no canonical mode, echo or signals, no output processing,
    // no input translation or software flow control, and 8 data bits, no parity, one stop bit and
    // no hardware flow control.
    return !(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(tio.c_oflag & OPOST) &&
           !(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF)) && (tio.c_cflag & CSIZE) == CS8 &&
           !(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
}

void PtyPeer::Run()
{
    std::vector<std::uint8_t> buffer(256);
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        // Reads take at most 256 bytes, so a longer write reaches Receive in several pieces.
        const ssize_t got = ::read(master_, buffer.data(), buffer.size());
        if (got <= 0)
            continue;
        std::vector<Answer> answers;
        const std::uint64_t receivedAt = NowMs();
        {
            std::lock_guard lock(mutex_);
            // The baud rate is read for each piece, so a speed change made on the slave side
            // applies to the next bytes received.
            camera_.Receive(buffer.data(), static_cast<std::size_t>(got), LineBaud(), answers, receivedAt);
        }
        // Each answer's delay counts from the frames' arrival (the camera lines them up).
        for (const Answer& answer : answers) {
            // A negative delay counts as 0. For example, received at 1000 ms with delay 50, the
            // answer is due at 1050; if earlier answers ran until 1070, it is written at once.
            // This sleep does not watch the wake pipe.
            const std::uint64_t due = receivedAt + static_cast<std::uint64_t>(std::max(answer.delayMs, 0));
            if (const std::uint64_t now = NowMs(); due > now)
                std::this_thread::sleep_for(std::chrono::milliseconds(due - now));
            WriteAll(master_, wake_[0], answer.bytes.data(), answer.bytes.size());
        }
    }
}

}  // namespace emu
