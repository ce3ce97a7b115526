// The program's link with the host analysis application, in both directions, over local sockets
// (platform/ddelink.h).
//
// As a server it offers the service "TARLON" with the topic "Data": the host requests the
// results ("TEXT"), has a histogram on the clipboard imported ("RAWTEXT"), starts an AutoFit
// ("AUTOFITRESULT") or ends the program ("EXIT"), and sends the window messages 0x402 and 0x404
// (and 0x415, 0x418 and 0x41a, which other programs may send too).
// The same socket serves the data object by its class ids. As a client it talks to the host's
// service "SrvrDDE", topic "SrvrData": it keeps an advise loop on "YDat" and pokes "RECEIVED",
// "BUSY" and "SaveFile".
#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/ddelink.h"

class CDataObject;
class CMainFrame;
class CTarlonApp;
class QLocalServer;
class QLocalSocket;
class QTimer;

// The results for the host are written here when the user returns to it.
constexpr const char* kDdeDumpFileName = "DdeData_NW110.dat";

class HostLink {
public:
    HostLink(CMainFrame& frame, CTarlonApp& app);
    ~HostLink();
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    // Listens as "TARLON"; false when the socket cannot be made (ListenProblem says why).
    bool InitServer();
    // Why the server could not listen the last time it tried, for the user; empty when it could.
    const std::string& ListenProblem() const { return listenProblem_; }
    // test seam: whether the server listens, for the link tests
    bool ServerReady() const;
    // Starts connecting to the host's service without waiting: once the host has accepted the
    // conversation (or failed to within the time-outs), the advise loop on "YDat" starts and
    // `done` learns the outcome; it never runs within this call. Attempts run side by side, so a
    // service that never answers holds up no other; the first accepted is the conversation.
    void ConnectHost(const std::string& instance = "SrvrDDE", std::function<void(bool)> done = {});
    // test seam: whether the host conversation is up, for the link tests
    bool HostConnected() const { return hostConv_ != nullptr; }
    // Pokes an item to the host and waits up to 3 s for its answer; false without a host.
    bool Poke(const char* item);
    // Sends the current results to every peer that keeps an advise loop on "TEXT".
    void PostAdvise();
    // The host's histogram imports. While one runs, and after one was refused, the host's
    // requests get no results and start no AutoFit: the active window is then the user's, and the
    // host must never take the user's analysis for its own histogram's. The refusal is noted
    // before its message shows, since the message's event loop serves the host meanwhile.
    void BeginHostImport() { hostImport_ = HostImport::InHand; }
    void NoteHostImport(bool made) { hostImport_ = made ? HostImport::Made : HostImport::Refused; }
    // Whether the host's requests act on the active window now.
    bool ServesHost() const { return hostImport_ == HostImport::None || hostImport_ == HostImport::Made; }

    // The item code of a name in a clipboard format; -1 for anything not known.
    static int GetDdeItemCode(std::uint32_t format, const std::string& item);
    // The TEXT answer: the seven result blocks, or nothing before a fit has finished.
    std::optional<QByteArray> TextAnswer();

    // The host needs one or two peers (its conversation, a data object); more are refused, so a
    // flood of connections cannot take the program's descriptors or memory. With every place
    // taken, a newcomer gets the place of the peer that has asked least of what a host asks (a
    // request, an advise loop, a data object) for the longest, whatever else it says: talking
    // alone keeps no place, so peers that talk cannot keep the host out.
    static constexpr std::size_t kMaxPeers = 4;
    // A peer that has not connected to "TARLON"/"Data" (or created a data object) by then is
    // dropped. A process whose peer was cut to make room keeps, for as long after its last cut
    // or refusal, no claim on the places of peers of other processes that came after the one it
    // lost: one that comes back at once cannot cut the newcomer it made room for before that one
    // has asked anything.
    static constexpr int kIntroductionMs = 3000;
    // Data objects (and server locks) one peer may hold (the host makes one). When all peers
    // together hold as many as the program makes, the peer holding the most is dropped to make
    // room for a new one, whether it talks or not.
    static constexpr std::size_t kMaxPeerObjects = 16;
    // Frames of one peer held while its Register waits for the host's answer; the peer's further
    // frames are answered at once as refused.
    static constexpr std::size_t kMaxPeerWaiting = 4;
    // What a peer may have waiting in either direction: the largest request it may send, and
    // its answers not yet read (two full result records and some room).
    static constexpr std::uint32_t kMaxPeerRequest = 64u * 1024u;
    static constexpr qint64 kMaxPeerUnread = 1024 * 1024;
    // Frames handled in one turn before the rest of the peer's frames go to a queued call.
    static constexpr int kFramesPerTurn = 1000;
    // How often a server that stopped listening (accept failed) is started again.
    static constexpr int kRelistenMs = 1000;

private:
    struct Peer {
        QByteArray buffer;
        pid_t holder = 0;              // the process that holds the peer's end (at first, the one that connected)
        unsigned long long holderStarted = 0;  // when that process started (0: not known)
        ino_t peerSocket = 0;          // the number of the peer's end, to find who holds it later
        std::uint64_t order = 0;       // when it came, as the number of peers accepted before it
        bool introduced = false;       // connected or made a data object in time
        bool turnQueued = false;       // a queued call handles its frames left over
        bool conversation = false;     // connected to "TARLON"/"Data"
        std::set<std::string> advises; // items with an advise loop
        std::map<std::uint32_t, CDataObject*> objects;
        std::uint32_t nextHandle = 1;
        int locks = 0;
        qint64 acceptedMs = 0;         // when it was accepted
        qint64 lastAskMs = 0;          // when it came in (connected to the topic, or made an object) or
                                       // last asked what a host asks; 0 while it has done neither
        bool registerPending = false;  // its Register waits for the host's answer
        std::deque<platform::LinkFrame> waiting;  // its frames that came meanwhile
    };
    // A connection to a host's service being set up, and who waits for its outcome.
    struct HostAttempt {
        QTimer* limit = nullptr;
        std::function<void(bool)> done;
        QByteArray buffer;
    };
    enum class HostImport { None, InHand, Refused, Made };
    // A process whose peer was cut to make room: until when it counts as coming back, and the
    // oldest place it lost meanwhile.
    struct Displaced {
        qint64 untilMs = 0;
        std::uint64_t lostOrder = 0;
    };

    void OnNewConnection();
    void OnPeerData(QLocalSocket* socket);
    void OnPeerGone(QLocalSocket* socket);
    void DropPeer(QLocalSocket* socket);
    bool MakeRoom(Peer& newcomer);
    bool ReclaimObjects(QLocalSocket* asking);
    // The peer that gives way: of those `rank` gives a rank, the lowest, and of equals the one that
    // asked least recently (one that never asked first, the earliest come first); never one whose
    // Register waits for the host. Null when none may.
    QLocalSocket* GivingWay(const std::function<std::optional<long long>(QLocalSocket*, const Peer&)>& rank) const;
    // The process that holds a peer's end now: the one last found while it runs, else looked up.
    pid_t HolderOf(Peer& peer);
    void ShowLinkStopped();
    platform::LinkFrame NoData() const;
    void FinishRegister(QLocalSocket* socket, const std::string& instance, bool connected);
    void OnHostConnectAnswer(QLocalSocket* socket);
    void FinishConnect(QLocalSocket* socket, bool accepted);
    void KeepListening();
    void Answer(QLocalSocket* socket, const platform::LinkFrame& frame);
    // nullopt: the answer goes out later (a Register waits for the host).
    std::optional<platform::LinkFrame> Handle(QLocalSocket* socket, Peer& peer, const platform::LinkFrame& in);
    platform::LinkFrame HandleObject(QLocalSocket* asking, Peer& peer, const platform::LinkFrame& in);
    void OnHostData();
    void ReadFromHost(QLocalSocket* socket, QByteArray& buffer);
    void ForgetHost();
    void NoteHostPid(int socketDescriptor);

    CMainFrame& frame_;
    CTarlonApp& app_;
    QLocalServer* server_ = nullptr;
    QTimer* listenWatch_ = nullptr;
    bool linkGoneTold_ = false;
    std::string listenProblem_;
    // Set while the "link has stopped" message shows (it outlives nothing it points to).
    std::shared_ptr<bool> linkMessageOpen_ = std::make_shared<bool>(false);
    std::map<QLocalSocket*, Peer> peers_;
    std::uint64_t acceptedPeers_ = 0;
    std::map<pid_t, Displaced> displaced_;
    QLocalSocket* hostConv_ = nullptr;
    std::map<QLocalSocket*, HostAttempt> hostAttempts_;
    HostImport hostImport_ = HostImport::None;
    QByteArray hostBuffer_;
    std::string hostInstance_;
    bool inPoke_ = false;
    bool hostTurnQueued_ = false;
};
