/*
 * Carries conversations between local programs over Unix sockets: it turns frames into bytes and
 * back, picks the user's folder for the sockets and gives a server its service name there.
 * ListenOnService checks the folder, takes the name and notes the identity of the socket file on
 * the QLocalServer, and ServiceLeadsTo and StopService later compare the name against that note.
 * LinkClient is the calling side: Call writes one encoded frame, and Next gathers incoming bytes
 * in buffer_ until TakeFrame can cut a whole frame from them. The number PeerSocketNumber finds is
 * what ProcessesHoldingSocket looks for under /proc.
 */
#include "platform/ddelink.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {

// Writes the lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02
// 01. GetU32 must stay its exact mirror.
void PutU32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller makes sure that four bytes stand at `at`. Going through unsigned char matters: a byte
// 0xFF must count as 255, not be sign-extended over the higher bytes.
std::uint32_t GetU32(const QByteArray& in, qsizetype at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

// A longer name is cut to kMaxLinkName bytes without a word, so the length fits its single byte
// and TakeFrame on the other side accepts it.
void PutName(QByteArray& out, const std::string& name) {
    const std::size_t n = std::min<std::size_t>(name.size(), kMaxLinkName);
    out.append(static_cast<char>(n));
    out.append(name.data(), static_cast<qsizetype>(n));
}

}  // namespace

// The body is built first because the length in front counts the body alone, not its own four
// bytes. An Ack with empty names and no data has a body of 1 + 1 + 1 + 4 + 4 = 11 bytes and
// travels as 15.
QByteArray EncodeFrame(const LinkFrame& frame) {
    QByteArray body;
    body.append(static_cast<char>(frame.type));
    PutName(body, frame.a);
    PutName(body, frame.b);
    PutU32(body, frame.x);
    PutU32(body, frame.y);
    body.append(frame.data);
    QByteArray out;
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    out.append(body);
    return out;
}

// An incomplete frame leaves `buffer` untouched, so the caller appends what arrives next and asks
// again. A nullopt therefore needs a look at `bad`: false means wait for more, true means that the
// stream cannot be followed further.
std::optional<LinkFrame> TakeFrame(QByteArray& buffer, bool& bad, std::uint32_t maxFrame) {
    bad = false;
    if (buffer.size() < 4) return std::nullopt;
    const std::uint32_t size = GetU32(buffer, 0);
    // type, two empty names, x and y at least
    if (size < 11 || size > std::min(maxFrame, kMaxLinkFrame)) {
        bad = true;
        return std::nullopt;
    }
    // The length was checked before this wait, so an impossible one is refused at once instead of
    // holding the caller for bytes that may never come.
    if (static_cast<std::uint64_t>(buffer.size()) < 4u + size) return std::nullopt;
    const QByteArray body = buffer.mid(4, size);
    buffer.remove(0, 4 + static_cast<qsizetype>(size));

    LinkFrame f;
    qsizetype at = 0;
    // The byte is not compared with the named types, so a caller can receive a LinkType value that
    // has no enumerator.
    f.type = static_cast<LinkType>(static_cast<unsigned char>(body[at++]));
    for (std::string* name : {&f.a, &f.b}) {
        const int n = static_cast<unsigned char>(body[at++]);
        // The 8 keeps room for x and y behind the name. It also makes reading the second name's
        // length byte valid, since at least eight bytes are left after the first name.
        if (n > kMaxLinkName || at + n + 8 > body.size()) {
            bad = true;
            return std::nullopt;
        }
        name->assign(body.constData() + at, static_cast<std::size_t>(n));
        at += n;
    }
    if (at + 8 > body.size()) {
        bad = true;
        return std::nullopt;
    }
    f.x = GetU32(body, at);
    f.y = GetU32(body, at + 4);
    f.data = body.mid(at + 8);
    return f;
}

// An empty result means refusal. The folder is made and checked anew on every call, so a change of
// its owner or mode is noticed the next time a path is asked for.
std::string LinkFolder(std::string* problem) {
    if (problem) problem->clear();
    const auto refuse = [problem](std::string why) {
        if (problem) *problem = std::move(why);
        return std::string();
    };
    std::string folder;
    if (const char* own = std::getenv("TARLON_LINK_DIR"); own && *own) {
        folder = own;
    } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        folder = std::string(run) + "/tarlon";
    } else {
        // Not the shared temporary folder: a name there can be taken first by another user, and
        // the program rightly refuses a folder it does not own.
        std::string cache;
        // This value and HOME count only when they start with '/': a relative one would lead to a
        // different folder for each working directory, and host and program would miss each other.
        if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c == '/') {
            cache = c;
        } else {
            std::string home;
            if (const char* h = std::getenv("HOME"); h && *h == '/') home = h;
            else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') home = pw->pw_dir;
            if (home.empty())
                return refuse("There is no folder for the host link: neither TARLON_LINK_DIR nor XDG_RUNTIME_DIR is "
                              "set, and the user has no home folder.");
            // mkdir makes one level only, so this parent is made before the link folder. Its
            // result is not looked at: if it failed for good, making the folder inside it fails
            // too and is reported there.
            cache = home + "/.cache";
        }
        ::mkdir(cache.c_str(), 0700);
        folder = cache + "/tarlon-link";
    }
    // The error is kept at once, before later calls can overwrite errno. EEXIST is the normal case
    // from the second run on, so the checks below decide, not this result.
    const int madeError = ::mkdir(folder.c_str(), 0700) == 0 ? 0 : errno;
    // The folder must be ours and closed to everybody else, or another user could place a socket
    // the program would talk to. The user is told which of these it is, so that it can be mended.
    const std::string named = "The host link folder \"" + folder + "\" ";
    struct stat st {};
    // lstat looks at the name itself; stat would follow a symbolic link and the test for one below
    // could never succeed. If nothing is there, the error from mkdir tells the user more than
    // lstat's own.
    if (::lstat(folder.c_str(), &st) != 0)
        return refuse(named + "cannot be made: " + std::strerror(madeError != 0 ? madeError : errno) + ".");
    if (S_ISLNK(st.st_mode))
        return refuse(named + "is a symbolic link; the link needs a folder of the user's own there.");
    if (!S_ISDIR(st.st_mode)) return refuse(named + "is not a folder.");
    if (st.st_uid != ::getuid())
        return refuse(named + "belongs to another user (user id " + std::to_string(st.st_uid) + ").");
    // The mask covers all rights of group and others: 0700 & 0077 is 0 and passes, while 0750
    // leaves 0050 and is refused, shown to the user as "mode 0750".
    if ((st.st_mode & 0077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return refuse(named + "is open to other users (mode " + mode + "); only its owner may enter it.");
    }
    return folder;
}

namespace {

// The name becomes the last part of a path. With no '/' among the allowed characters and "." and
// ".." refused, it names an entry directly inside the link folder.
bool ValidServiceName(const std::string& service) {
    if (service.empty() || service.size() > 31 || service == "." || service == "..") return false;
    for (unsigned char c : service) {
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':')) return false;
    }
    return true;
}

// What stands at a name where a socket was looked for, for the user.
std::string WhatStandsAt(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISREG(st.st_mode)) return "a file";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    return "something that is not a socket";
}

}  // namespace

// Goes through LinkFolder, so asking for a path can create the folder, and a folder that is
// refused gives an empty path just as a bad name does.
QString LinkSocketPath(const std::string& service) {
    if (!ValidServiceName(service)) return {};
    const std::string folder = LinkFolder();
    if (folder.empty()) return {};
    return QString::fromStdString(folder + "/" + service);
}

// For a connected Unix socket the kernel noted these credentials when the connection was made;
// they do not follow the descriptor if it is later passed on or inherited.
std::optional<PeerCredentials> PeerOf(int socketDescriptor) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (socketDescriptor < 0 || ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof cred) {
        return std::nullopt;
    }
    return PeerCredentials{cred.pid, cred.uid};
}

bool PeerAllowed(const PeerCredentials& peer) { return peer.uid == ::getuid(); }

// Takes the socket's own inode number from fstat, asks the kernel's socket diagnostics about
// exactly that socket, and reads the peer's number from the attributes of the reply. A failure on
// the way leaves the result at 0.
ino_t PeerSocketNumber(int socketDescriptor) {
    struct stat own {};
    if (socketDescriptor < 0 || ::fstat(socketDescriptor, &own) != 0 || !S_ISSOCK(own.st_mode)) return 0;
    // The kernel's socket diagnostics name the peer of a local socket by its number.
    const int nl = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0) return 0;
    // Header and request lie in one struct because the kernel expects them as a single message,
    // the request right behind the header.
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask {};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = ~0u;
    // The diagnostics carry 32-bit socket numbers, so the inode is narrowed here and again where
    // the reply is compared.
    ask.request.udiag_ino = static_cast<std::uint32_t>(own.st_ino);
    ask.request.udiag_show = UDIAG_SHOW_PEER;
    // All ones in both cookie words tells the kernel not to match a cookie; the socket is then
    // found by its number alone.
    ask.request.udiag_cookie[0] = ask.request.udiag_cookie[1] = ~0u;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    ino_t peer = 0;
    // The kernel answers at once; the wait bounds a kernel that does not.
    const timeval limit {0, 200 * 1000};
    ::setsockopt(nl, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::sendto(nl, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
        static_cast<ssize_t>(sizeof ask)) {
        alignas(nlmsghdr) char reply[4096];
        const ssize_t got = ::recv(nl, reply, sizeof reply, 0);
        // A failed or timed-out receive counts as zero bytes, so the loop below does not start.
        std::size_t left = got > 0 ? static_cast<std::size_t>(got) : 0;
        // The netlink macros mix signed and unsigned lengths; these steps keep them one kind.
        const auto fits = [&left](const nlmsghdr* h) {
            // The order counts: the header may be read only once enough bytes for it are left. A
            // stated length shorter than a header is refused too, as stepping by it would not get
            // past the message.
            return left >= sizeof(nlmsghdr) && h->nlmsg_len >= sizeof(nlmsghdr) && h->nlmsg_len <= left;
        };
        const auto next = [&left](nlmsghdr* h) {
            // Messages start on 4-byte boundaries, so one of 30 bytes is stepped over as 32. The
            // padding may reach past what is left, and then nothing is left.
            const std::size_t step = NLMSG_ALIGN(h->nlmsg_len);
            left = step < left ? left - step : 0;
            return reinterpret_cast<nlmsghdr*>(reinterpret_cast<char*>(h) + step);
        };
        for (auto* h = reinterpret_cast<nlmsghdr*>(reply); fits(h); h = next(h)) {
            // An error reply, such as the one for a socket that is already gone, has another type
            // and ends the search with peer still 0.
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) break;
            const auto* msg = static_cast<const unix_diag_msg*>(NLMSG_DATA(h));
            if (msg->udiag_ino != static_cast<std::uint32_t>(own.st_ino)) continue;
            int attrLeft = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof(unix_diag_msg)));
            for (auto* a = reinterpret_cast<const rtattr*>(msg + 1); RTA_OK(a, attrLeft); a = RTA_NEXT(a, attrLeft)) {
                if (a->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(a) >= sizeof(std::uint32_t)) {
                    std::uint32_t number = 0;
                    std::memcpy(&number, RTA_DATA(a), sizeof number);
                    peer = number;
                }
            }
        }
    }
    ::close(nl);
    return peer;
}

namespace {

// Whether the process folder /proc/<pid> holds a descriptor of the socket.
bool FolderHoldsSocket(const std::string& processFolder, const std::string& link) {
    std::error_code ec;
    std::filesystem::directory_iterator fds(processFolder + "/fd", ec);
    // A process may end while /proc is being read, or keep its descriptors unreadable; either
    // counts as not holding the socket.
    if (ec) return false;
    // "socket:[", at most 20 digits and "]" make 29 characters, so a socket's text fits. A longer
    // target is cut off at 63 and cannot match the length of `link`.
    char target[64];
    for (const auto& fd : fds) {
        const ssize_t n = ::readlink(fd.path().c_str(), target, sizeof target - 1);
        if (n > 0 && static_cast<std::size_t>(n) == link.size() && link.compare(0, link.size(), target, static_cast<std::size_t>(n)) == 0)
            return true;
    }
    return false;
}

// This is the text /proc shows as the target of a socket descriptor, for example "socket:[4711]"
// for number 4711.
std::string SocketLink(ino_t socketNumber) { return "socket:[" + std::to_string(socketNumber) + "]"; }

}  // namespace

std::vector<pid_t> ProcessesHoldingSocket(ino_t socketNumber) {
    std::vector<pid_t> holders;
    // Zero is PeerSocketNumber's "not known", so its result can be handed over without a check.
    if (socketNumber == 0) return holders;
    const std::string link = SocketLink(socketNumber);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Process folders are named by digits alone; this skips entries such as "self" and "net",
        // and makes the name fit for stol below.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Only this user's processes can hold a peer this program took.
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != ::getuid()) continue;
        if (FolderHoldsSocket(entry.path().string(), link)) holders.push_back(static_cast<pid_t>(std::stol(name)));
    }
    std::sort(holders.begin(), holders.end());
    return holders;
}

std::optional<unsigned long long> ProcessStartTime(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    // read does not end the text, and the string functions below need an end; one byte of the
    // buffer was held back for it.
    buffer[got] = '\0';
    // The name in parentheses may hold blanks and parentheses: the fields follow the last ')'.
    const char* p = std::strrchr(buffer, ')');
    if (p == nullptr) return std::nullopt;
    ++p;
    // Field 3 is the state, field 22 the start time.
    char state = '\0';
    for (int field = 3; field <= 22; ++field) {
        while (*p == ' ') ++p;
        // The text ended before field 22, so there is no start time to give.
        if (*p == '\0') return std::nullopt;
        if (field == 3) state = *p;
        if (field == 22) {
            char* end = nullptr;
            const unsigned long long started = std::strtoull(p, &end, 10);
            if (end == p || state == 'Z' || state == 'X' || state == 'x') return std::nullopt;
            return started;
        }
        while (*p != ' ' && *p != '\0') ++p;
    }
    return std::nullopt;
}

namespace {

// The socket file a server listens on, as its name gave it when listening started.
constexpr const char* kSocketDevice = "tarlonSocketDevice";
// An inode number is unique only within its file system, so the device is kept with it.
constexpr const char* kSocketInode = "tarlonSocketInode";

}  // namespace

// The name is taken in steps: listen on a private name, link the service name to it, then drop the
// private one. On success the server carries the identity of the socket file; on failure it is
// closed again.
bool ListenOnService(QLocalServer& server, const std::string& service, std::string* problem) {
    if (problem) problem->clear();
    const auto refuse = [problem](std::string why) {
        if (problem) *problem = std::move(why);
        return false;
    };
    if (!ValidServiceName(service)) return refuse("\"" + service + "\" is not a name the host link can use.");
    std::string folderProblem;
    const std::string folder = LinkFolder(&folderProblem);
    if (folder.empty()) return refuse(folderProblem);
    const QString path = QString::fromStdString(folder + "/" + service);
    // Qt binds a new socket aside and renames it over the name, so listening on the name itself
    // would take it, without a word, from a program that answers there. The server listens on a
    // name of its own, and the service name becomes a second link to that socket: a link never
    // replaces a name that exists.
    static int serial = 0;
    // Process 1234 first listens on "TARLON.1234.1". The serial keeps several servers of one
    // process apart, and the process id keeps two programs apart.
    const QString own = path + "." + QString::number(::getpid()) + "." + QString::number(++serial);
    const std::string ownPath = own.toStdString(), name = path.toStdString();
    // Clears a file left by an ended process that had the same id and serial, which would make
    // listen fail. The access option on the next line must be set before listening to have an
    // effect.
    QLocalServer::removeServer(own);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(own))
        return refuse("Tarlon cannot listen on \"" + ownPath + "\": " + server.errorString().toStdString() + ".");
    std::string why = "Tarlon cannot make the name \"" + name + "\".";
    // The second attempt is for the name freed by the first. If another program takes it in
    // between, the second attempt finds it taken and probes it again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::link(ownPath.c_str(), name.c_str()) == 0) {
            ::unlink(ownPath.c_str());
            struct stat st {};
            if (::lstat(name.c_str(), &st) != 0) break;
            server.setProperty(kSocketDevice, static_cast<qulonglong>(st.st_dev));
            server.setProperty(kSocketInode, static_cast<qulonglong>(st.st_ino));
            return true;
        }
        if (errno != EEXIST) {
            why = "Tarlon cannot make the name \"" + name + "\": " + std::strerror(errno) + ".";
            break;
        }
        // Only a socket can be left by a program that ended; anything else at the name is
        // somebody's, and stays.
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) {
            why = "\"" + name + "\" is " + WhatStandsAt(st) +
                  ", not the host link's socket: Tarlon cannot listen for the host until it is removed.";
            break;
        }
        // A name nobody answers on is left from a program that ended without closing it.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(200)) {
            why = "Another program (another copy of Tarlon?) answers on \"" + name + "\".";
            break;
        }
        ::unlink(name.c_str());
    }
    // Closing removes only the server's own name.
    server.close();
    return refuse(why);
}

// Existing is not enough: a name replaced by another program's socket has another device or inode
// and gives false. A server that no longer listens gives false before its old properties are read.
bool ServiceLeadsTo(const QLocalServer& server, const std::string& service) {
    if (!server.isListening()) return false;
    const QString path = LinkSocketPath(service);
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.toStdString().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    return server.property(kSocketDevice).toULongLong() == static_cast<qulonglong>(st.st_dev) &&
           server.property(kSocketInode).toULongLong() == static_cast<qulonglong>(st.st_ino);
}

// The name must go before close, because ServiceLeadsTo answers false for a server that has
// stopped listening and the name would then stay behind.
void StopService(QLocalServer& server, const std::string& service) {
    if (ServiceLeadsTo(server, service)) ::unlink(LinkSocketPath(service).toStdString().c_str());
    server.close();
}

// ---------------------------------------------------------------------------------------------

LinkClient::LinkClient(int timeoutMs) : socket_(new QLocalSocket), timeoutMs_(timeoutMs) {}

LinkClient::~LinkClient() {
    Close();
    delete socket_;
}

bool LinkClient::ConnectTo(const std::string& service) {
    const QString path = LinkSocketPath(service);
    if (path.isEmpty()) return false;
    socket_->connectToServer(path);
    return socket_->waitForConnected(timeoutMs_);
}

bool LinkClient::IsConnected() const { return socket_->state() == QLocalSocket::ConnectedState; }

void LinkClient::Close() {
    if (socket_->state() != QLocalSocket::UnconnectedState) {
        socket_->disconnectFromServer();
        // With nothing left to send, the disconnect may already be complete, and there is then
        // nothing to wait for.
        if (socket_->state() != QLocalSocket::UnconnectedState) socket_->waitForDisconnected(timeoutMs_);
    }
}

// One deadline spans the whole wait, so a frame that arrives in small pieces does not get the full
// time again with each piece.
std::optional<LinkFrame> LinkClient::Next() {
    const QDeadlineTimer deadline(timeoutMs_);
    for (;;) {
        bool bad = false;
        // Buffered bytes are tried before the connection is looked at, so a frame that came just
        // before the peer closed is still delivered.
        if (auto f = TakeFrame(buffer_, bad)) return f;
        if (bad || !IsConnected() || deadline.hasExpired()) return std::nullopt;
        if (!socket_->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            // The wait can fail because the peer closed, yet with bytes already received; those
            // are read before giving up.
            if (socket_->bytesAvailable() == 0) return std::nullopt;
        }
        buffer_.append(socket_->readAll());
    }
}

std::optional<LinkFrame> LinkClient::Call(const LinkFrame& frame) {
    if (!IsConnected()) return std::nullopt;
    socket_->write(EncodeFrame(frame));
    // The wait also reports false when nothing was left to write, so only bytes still pending
    // count as a failure.
    if (!socket_->waitForBytesWritten(timeoutMs_) && socket_->bytesToWrite() > 0) return std::nullopt;
    // The bound ends the call when a peer keeps sending advise data and never the answer.
    for (int frames = 0; frames < 64; ++frames) {
        std::optional<LinkFrame> f = Next();
        if (!f) return std::nullopt;
        if (f->type != LinkType::AdvData) return f;
        advised.push_back(*f);
        socket_->write(EncodeFrame(LinkFrame{LinkType::Ack, {}, {}, 1, 0, {}}));
        socket_->waitForBytesWritten(timeoutMs_);
    }
    return std::nullopt;
}

// test seam: one advise frame as a host's advise loop waits for it, for the link tests
std::optional<LinkFrame> LinkClient::WaitAdvise() {
    // Unlike Call, this drops frames of other types; the advise frame is acknowledged, kept in
    // `advised` and returned as well.
    for (int frames = 0; frames < 64; ++frames) {
        std::optional<LinkFrame> f = Next();
        if (!f) return std::nullopt;
        if (f->type == LinkType::AdvData) {
            advised.push_back(*f);
            socket_->write(EncodeFrame(LinkFrame{LinkType::Ack, {}, {}, 1, 0, {}}));
            socket_->waitForBytesWritten(timeoutMs_);
            return f;
        }
    }
    return std::nullopt;
}

}  // namespace platform
