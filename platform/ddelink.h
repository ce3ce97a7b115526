// The local link that stands in for DDE conversations and for the data object's class factory.
//
// Every service listens on a local socket in one per-user folder ($XDG_RUNTIME_DIR/tarlon, or
// TARLON_LINK_DIR): the program's service "TARLON", the host's "SrvrDDE". The socket is
// reachable by its owner only, and a server also checks the user id of every peer through the
// kernel's peer credentials, so a peer of another user is refused before it says anything.
//
// On the socket travel frames: a little-endian uint32 length, then that many bytes:
//   uint8 type, uint8 length + text a, uint8 length + text b, uint32 x, uint32 y, data (the rest).
// Texts are service, topic and item names (compared exactly) and class ids.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace platform {

// The clipboard format of plain text.
constexpr std::uint32_t CF_TEXT = 1;

enum class LinkType : std::uint8_t {
    // A conversation (client to server).
    Connect = 1,     // a = service, b = topic            -> Ack x = 1 accepted, 0 refused
    Request = 2,     // a = item, x = format              -> Data, or Ack x = 0 (no data; y below)
    AdvStart = 3,    // a = item, x = format              -> Ack x = result
    AdvStop = 4,     // a = item, x = format              -> Ack x = result
    Poke = 5,        // a = item, x = format, data        -> Ack x = 1 taken, 0 refused
    Execute = 6,     // data = command                    -> Ack x = 0 (refused)
    Register = 7,    // a = base service, b = instance    -> Ack x = result
    Unregister = 8,  // a = base service, b = instance    -> Ack x = result
    Message = 9,     // x = window message                -> Ack x = 1 delivered, 0 refused
    // Either way: the answers, and an advise loop's data (answered by an Ack).
    Ack = 16,        // x = result
    Data = 17,       // a = item, data
    AdvData = 18,    // a = topic, b = item, data         -> Ack x = result
    // The data object (client to server); every answer is a Result, x = status code.
    CreateInstance = 32,  // a = class id, b = interface       -> Result y = object handle
    GetData = 33,         // y = handle, data = format, aspect, media (uint32 each) -> Result, data = block
    SetData = 34,         // y = handle, data = format, aspect, media, has block, release, block
    DAdvise = 35,         // y = handle, data = format, aspect, media, advise flags -> Result y = connection
    DUnadvise = 36,       // y = handle, x = connection
    Release = 37,         // y = handle                        -> Result y = references left
    LockServer = 38,      // x = 1 lock, 0 unlock
    Result = 48,
};

struct LinkFrame {
    LinkType type = LinkType::Ack;
    std::string a, b;
    std::uint32_t x = 0, y = 0;
    QByteArray data;
};

// The y of a no-data answer (Ack x = 0 to a Request, or to an advise start that runs nothing) when
// the host's last histogram was refused: no results will come for it, so the host need not wait.
constexpr std::uint32_t kNoDataRefused = 1;

// The largest frame accepted: the results of seven analyses and some room.
constexpr std::uint32_t kMaxLinkFrame = 4u * 1024u * 1024u;
// Names in a frame: service, topic and item names have at most 31 characters, class ids 38.
constexpr int kMaxLinkName = 63;

QByteArray EncodeFrame(const LinkFrame& frame);
// Takes one whole frame off the front of `buffer`; nullopt while the frame is incomplete.
// A frame that cannot be valid (longer than `maxFrame`, names that do not fit) sets `bad`.
std::optional<LinkFrame> TakeFrame(QByteArray& buffer, bool& bad, std::uint32_t maxFrame = kMaxLinkFrame);

// The folder of the link's sockets, made owner-only when missing; empty when it cannot be made or
// is refused, with the reason in `problem` (a folder open to others, of another owner, a
// symbolic link, not a folder).
// TARLON_LINK_DIR, else $XDG_RUNTIME_DIR/tarlon, else a folder in the user's home
// ($XDG_CACHE_HOME or ~/.cache, then "tarlon-link"): never a shared folder where another user
// could make the name first. The host finds the program by the same rule.
std::string LinkFolder(std::string* problem = nullptr);
// The socket path of a service name; empty for a name that is not a plain word (letters,
// digits, '_', '-', '.', ':' and no "." or ".." alone).
QString LinkSocketPath(const std::string& service);

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = static_cast<uid_t>(-1);
};
// The kernel's record of who is at the other end of a connected local socket.
std::optional<PeerCredentials> PeerOf(int socketDescriptor);
// Only a peer of this program's own user may talk to it.
bool PeerAllowed(const PeerCredentials& peer);

// Who holds the other end of a connection now. The process the kernel names at connect may have
// ended while another (its parent, which made it to connect for it) keeps the descriptor.
// The number of the socket at the other end of a connected local socket; 0 when the kernel does
// not say.
ino_t PeerSocketNumber(int socketDescriptor);
// The processes of this user that hold a descriptor of socket `socketNumber`, lowest id first.
std::vector<pid_t> ProcessesHoldingSocket(ino_t socketNumber);
// When process `pid` started (clock ticks since boot), while it runs: a later process that takes
// the same id started later. Nothing once it has ended (gone, or a zombie, whose descriptors are
// closed).
std::optional<unsigned long long> ProcessStartTime(pid_t pid);

// Starts listening on a service's socket, owner-only; a socket file left by a program that is
// gone is replaced, but a name another program answers on is never taken, nor anything at the
// name that is not a socket (a folder, a file). False when the name is not valid, is another
// program's, or listening fails, with the reason for the user in `problem`.
bool ListenOnService(QLocalServer& server, const std::string& service, std::string* problem = nullptr);
// Whether the service's name still leads to this server's socket (another program may have
// removed it, or put its own there).
bool ServiceLeadsTo(const QLocalServer& server, const std::string& service);
// Stops listening; the name is removed only while it is still this server's.
void StopService(QLocalServer& server, const std::string& service);

// A blocking conversation for a peer that has no event loop of its own (the command-line host,
// tests acting as the host): every call waits at most `timeoutMs`. Advise data that arrives
// while waiting for an answer is acknowledged with 1 and kept in `advised`.
class LinkClient {
public:
    explicit LinkClient(int timeoutMs = 5000);
    ~LinkClient();
    LinkClient(const LinkClient&) = delete;
    LinkClient& operator=(const LinkClient&) = delete;

    bool ConnectTo(const std::string& service);
    // Sends a frame and waits for its answer; nullopt on a time-out or a closed link.
    std::optional<LinkFrame> Call(const LinkFrame& frame);
    // test seam: waits for one advise frame (nullopt on a time-out), as a host's advise loop
    // would, for the link tests
    std::optional<LinkFrame> WaitAdvise();
    bool IsConnected() const;
    void Close();

    std::vector<LinkFrame> advised;

private:
    std::optional<LinkFrame> Next();

    QLocalSocket* socket_;
    QByteArray buffer_;
    int timeoutMs_;
};

}  // namespace platform
