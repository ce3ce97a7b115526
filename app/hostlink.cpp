#include "app/hostlink.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "app/appglobals.h"
#include "app/dataobject.h"
#include "app/mainframe.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/blocks.h"
#include "engine/enginestate.h"
#include "platform/classfactory.h"
#include "platform/messagebox.h"
#include "platform/postedmessage.h"

using platform::LinkFrame;
using platform::LinkType;

namespace {

constexpr int kPokeTimeoutMs = 3000;
constexpr int kConnectTimeoutMs = 500;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LinkFrame Ack(std::uint32_t value) { return LinkFrame{LinkType::Ack, {}, {}, value, 0, {}}; }

LinkFrame Result(HRESULT hr, std::uint32_t y = 0, QByteArray data = {}) {
    return LinkFrame{LinkType::Result, {}, {}, static_cast<std::uint32_t>(hr), y, std::move(data)};
}

std::uint32_t U32At(const QByteArray& data, int index) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[index * 4 + i])) << (8 * i);
    return v;
}

}  // namespace

HostLink::HostLink(CMainFrame& frame, CTarlonApp& app) : frame_(frame), app_(app) {}

HostLink::~HostLink() {
    for (auto& [socket, peer] : peers_) {
        for (auto& [handle, object] : peer.objects) object->Release();
        peer.objects.clear();
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        delete socket;
    }
    peers_.clear();
    ForgetHost();
    for (auto& [socket, attempt] : hostAttempts_) {
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        delete socket;  // its time limit with it
    }
    hostAttempts_.clear();
    // The name goes with the server, unless another program has taken it meanwhile.
    if (server_ != nullptr) platform::StopService(*server_, "TARLON");
    delete server_;
}

bool HostLink::InitServer() {
    if (server_ == nullptr) {
        server_ = new QLocalServer;
        QObject::connect(server_, &QLocalServer::newConnection, server_, [this] { OnNewConnection(); });
        // A failed accept (no descriptor left) closes the server and removes its socket; nothing
        // else would ever listen again, so the link is watched and started again.
        listenWatch_ = new QTimer(server_);
        QObject::connect(listenWatch_, &QTimer::timeout, server_, [this] { KeepListening(); });
        listenWatch_->start(kRelistenMs);
    }
    if (server_->isListening()) return true;
    const bool ready = platform::ListenOnService(*server_, "TARLON", &listenProblem_);
    // The caller tells the user about a server that cannot start at all, and why.
    linkGoneTold_ = !ready;
    return ready;
}

void HostLink::KeepListening() {
    if (server_ == nullptr) return;
    if (server_->isListening()) {
        if (platform::ServiceLeadsTo(*server_, "TARLON")) return;
        // The name no longer leads here (removed, or another program's now): nobody can reach
        // this server, so it listens again where it can be found, or says that it cannot.
        server_->close();
    }
    if (platform::ListenOnService(*server_, "TARLON", &listenProblem_)) {
        // Back: whatever was said stands; nothing more is said.
        linkGoneTold_ = false;
        return;
    }
    if (linkGoneTold_) return;
    linkGoneTold_ = true;
    // Said from a call of its own: a message box shown within this timer's slot would hold the
    // timer, and every retry with it, for as long as the box stays open, which, with nobody at
    // the screen, is for ever.
    QTimer::singleShot(0, server_, [this] { ShowLinkStopped(); });
}

void HostLink::ShowLinkStopped() {
    // Back before it could be said, or lost again while the first message still shows (which
    // says it already): nothing to say.
    if (!linkGoneTold_ || *linkMessageOpen_) return;
    std::string text =
        "The host link has stopped: Tarlon cannot listen for the host any more.\n"
        "The host cannot reach Tarlon until the link can be started again; Tarlon keeps trying.";
    if (!listenProblem_.empty()) text += "\n\n" + listenProblem_;
    // The program may end while the box shows; the mark is shared, not reached through the link.
    const std::shared_ptr<bool> open = linkMessageOpen_;
    *open = true;
    platform::ShowMessage(text, "TARLON", kMsgOk | kMsgIconExclamation);
    *open = false;
}

// test seam: whether the server listens, for the link tests
bool HostLink::ServerReady() const { return server_ != nullptr && server_->isListening(); }

int HostLink::GetDdeItemCode(std::uint32_t format, const std::string& item) {
    if (item == "PCX") return format == 2 ? 2 : -1;
    if (format != platform::CF_TEXT) return -1;
    if (item == "TEXT") return 1;
    if (item == "RAWTEXT") return 3;
    if (item == "AUTOFITRESULT") return 4;
    if (item == "EXIT") return 5;
    if (item == "42000") return 42000;
    if (item == "42003") return 42003;
    if (item == "42019") return 42019;
    return -1;
}

void HostLink::NoteHostPid(int socketDescriptor) {
    if (const auto peer = platform::PeerOf(socketDescriptor); peer && peer->pid > 0) {
        std::snprintf(g_szHostPid, sizeof g_szHostPid, "%d", static_cast<int>(peer->pid));
    }
}

// ---------------------------------------------------------------------------------------------
// The server: peers of this user only
// ---------------------------------------------------------------------------------------------

void HostLink::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const int descriptor = static_cast<int>(socket->socketDescriptor());
        const auto credentials = platform::PeerOf(descriptor);
        Peer newcomer;
        if (credentials) {
            newcomer.holder = credentials->pid;
            newcomer.holderStarted = platform::ProcessStartTime(credentials->pid).value_or(0);
            newcomer.peerSocket = platform::PeerSocketNumber(descriptor);
            newcomer.acceptedMs = NowMs();
            newcomer.order = ++acceptedPeers_;
        }
        if (!credentials || !platform::PeerAllowed(*credentials) || (peers_.size() >= kMaxPeers && !MakeRoom(newcomer))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        peers_[socket] = std::move(newcomer);
        // What the socket reads ahead of the frames is bounded too.
        socket->setReadBufferSize(kMaxPeerRequest + 4);
        QObject::connect(socket, &QLocalSocket::readyRead, server_, [this, socket] { OnPeerData(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, server_, [this, socket] { OnPeerGone(socket); });
        // A peer that says nothing would hold its place for ever. What it said while this program
        // was too busy to look (a long fit on a loaded processor) may still wait unread when the
        // time is up: that is read first, so that a peer that spoke in time is not taken as silent.
        QTimer::singleShot(kIntroductionMs, socket, [this, socket] {
            if (const auto it = peers_.find(socket); it == peers_.end() || it->second.introduced) return;
            socket->waitForReadyRead(0);
            if (const auto it = peers_.find(socket); it != peers_.end() && !it->second.introduced) {
                if (socket->bytesAvailable() > 0 || !it->second.buffer.isEmpty()) OnPeerData(socket);
            }
            if (const auto it = peers_.find(socket); it != peers_.end() && !it->second.introduced) DropPeer(socket);
        });
    }
}

namespace {
// A place whose holder could not be found: all such count as one process's.
constexpr pid_t kHolderUnknown = -1;
}  // namespace

pid_t HostLink::HolderOf(Peer& peer) {
    // The process that connected holds the place while it keeps the descriptor. One that made
    // short-lived children connect for it keeps their descriptors after they ended: the place is
    // then the holder's, whoever that is now.
    // It is looked up only once that holder has ended: going through every descriptor of a
    // process that holds thousands, for every newcomer, would cost time growing with the square
    // of its connections.
    if (peer.peerSocket == 0 || peer.holder == kHolderUnknown) return peer.holder;
    const std::optional<unsigned long long> started = platform::ProcessStartTime(peer.holder);
    if (started && *started == peer.holderStarted) return peer.holder;
    const std::vector<pid_t> holders = platform::ProcessesHoldingSocket(peer.peerSocket);
    peer.holder = holders.empty() ? kHolderUnknown : holders.front();
    peer.holderStarted = holders.empty() ? 0 : platform::ProcessStartTime(peer.holder).value_or(0);
    return peer.holder;
}

QLocalSocket* HostLink::GivingWay(const std::function<std::optional<long long>(QLocalSocket*, const Peer&)>& rank) const {
    QLocalSocket* chosen = nullptr;
    std::tuple<long long, qint64, qint64> chosenKey;
    for (const auto& [socket, peer] : peers_) {
        // Its answer from the host is on the way.
        if (peer.registerPending) continue;
        const std::optional<long long> r = rank(socket, peer);
        if (!r) continue;
        const std::tuple<long long, qint64, qint64> key{*r, peer.lastAskMs, peer.acceptedMs};
        if (chosen == nullptr || key < chosenKey) {
            chosen = socket;
            chosenKey = key;
        }
    }
    return chosen;
}

bool HostLink::MakeRoom(Peer& newcomer) {
    // Every place is held. One always gives way, whatever its peer says, unless its process holds
    // fewer places than the newcomer's: a process cannot take the host's place by connecting again
    // and again. Of those, a peer without an advise loop, data objects or locks goes first (the
    // host keeps these), then the one that has asked least recently.
    //
    // A process whose peer was cut to make room a moment ago and that comes straight back takes no
    // place from a peer of another process that came after the one it lost: peers that connect
    // again the instant they are cut would otherwise cut each newcomer in turn before it could
    // ask anything. It may take what is older, or its own.
    const qint64 now = NowMs();
    for (auto it = displaced_.begin(); it != displaced_.end();) it = it->second.untilMs <= now ? displaced_.erase(it) : std::next(it);
    std::map<pid_t, std::size_t> held;
    for (auto& [socket, peer] : peers_) ++held[HolderOf(peer)];
    const pid_t comer = HolderOf(newcomer);
    const std::size_t own = held[comer];
    const auto back = displaced_.find(comer);
    const std::optional<std::uint64_t> before =
        back == displaced_.end() ? std::nullopt : std::optional<std::uint64_t>(back->second.lostOrder);
    QLocalSocket* chosen = GivingWay([&held, own, comer, before](QLocalSocket*, const Peer& peer) -> std::optional<long long> {
        if (held[peer.holder] < own) return std::nullopt;
        if (before && peer.holder != comer && peer.order > *before) return std::nullopt;
        return !peer.advises.empty() || !peer.objects.empty() || peer.locks > 0 ? 1 : 0;
    });
    if (chosen == nullptr) {
        // Refused while coming back: it still counts as coming back.
        if (back != displaced_.end()) back->second.untilMs = now + kIntroductionMs;
        return false;
    }
    const Peer& lost = peers_.at(chosen);
    const auto [record, first] = displaced_.try_emplace(lost.holder, Displaced{now + kIntroductionMs, lost.order});
    record->second.untilMs = now + kIntroductionMs;
    if (!first) record->second.lostOrder = std::min(record->second.lostOrder, lost.order);
    DropPeer(chosen);
    return true;
}

bool HostLink::ReclaimObjects(QLocalSocket* asking) {
    // Every object the program makes is held. The peer holding the most gives them back (by going,
    // as its process would at its end, so that none of its handles points at nothing), whether it
    // talks or not; the host makes one, so what peers that hoard hold is what goes. A peer that
    // holds as many as any other is refused instead: it cannot take from an equal.
    const auto it = peers_.find(asking);
    const std::size_t askingHeld = it == peers_.end() ? 0 : it->second.objects.size();
    QLocalSocket* chosen = GivingWay([asking, askingHeld](QLocalSocket* socket, const Peer& peer) -> std::optional<long long> {
        if (socket == asking || peer.objects.size() <= askingHeld) return std::nullopt;
        return -static_cast<long long>(peer.objects.size());
    });
    if (chosen == nullptr) return false;
    DropPeer(chosen);
    return true;
}

void HostLink::DropPeer(QLocalSocket* socket) {
    OnPeerGone(socket);
    socket->abort();
}

void HostLink::OnPeerGone(QLocalSocket* socket) {
    const auto it = peers_.find(socket);
    if (it == peers_.end()) return;
    Peer peer = std::move(it->second);
    peers_.erase(it);
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->deleteLater();
    // What a peer that went away still held is given back, as its process would at its end.
    for (auto& [handle, object] : peer.objects) object->Release();
    for (; peer.locks > 0 && g_pDataObjectFactory; --peer.locks) g_pDataObjectFactory->LockServer(false);
}

void HostLink::OnPeerData(QLocalSocket* socket) {
    if (const auto it = peers_.find(socket); it != peers_.end()) it->second.turnQueued = false;
    // Handling a frame may run the program's own event loop (a message box): each turn looks the
    // peer up again.
    for (int frames = 0;; ++frames) {
        const auto it = peers_.find(socket);
        if (it == peers_.end()) return;
        Peer& peer = it->second;
        // At most one request and its length are held: a longer one is refused below.
        const qsizetype room = static_cast<qsizetype>(kMaxPeerRequest) + 4 - peer.buffer.size();
        if (room > 0 && socket->bytesAvailable() > 0) peer.buffer.append(socket->read(room));
        if (frames == kFramesPerTurn) {
            // The rest waits for no new data from the peer: a queued call goes on with it.
            if ((!peer.buffer.isEmpty() || socket->bytesAvailable() > 0 || !peer.waiting.empty()) && !peer.turnQueued) {
                peer.turnQueued = true;
                QMetaObject::invokeMethod(socket, [this, socket] { OnPeerData(socket); }, Qt::QueuedConnection);
            }
            return;
        }
        std::optional<LinkFrame> in;
        if (!peer.registerPending && !peer.waiting.empty()) {
            // What came while its Register waited, in order.
            in = std::move(peer.waiting.front());
            peer.waiting.pop_front();
        } else {
            bool bad = false;
            in = platform::TakeFrame(peer.buffer, bad, kMaxPeerRequest);
            if (bad) {
                DropPeer(socket);
                return;
            }
            if (!in) return;
            // The host's answer to advise data asks nothing.
            if (in->type == LinkType::Ack) continue;
            if (peer.registerPending) {
                // The answers keep their order behind the Register's, a few frames deep; a peer
                // that sends more meanwhile has them refused at once, so that nothing piles up
                // behind a service that never answers.
                if (peer.waiting.size() < kMaxPeerWaiting) peer.waiting.push_back(std::move(*in));
                else Answer(socket, in->type >= LinkType::CreateInstance ? Result(E_FAIL) : Ack(0));
                continue;
            }
        }
        const std::optional<LinkFrame> out = Handle(socket, peer, *in);
        if (out && peers_.find(socket) != peers_.end()) Answer(socket, *out);
    }
}

void HostLink::Answer(QLocalSocket* socket, const LinkFrame& frame) {
    const QByteArray bytes = platform::EncodeFrame(frame);
    // A peer that does not read its answers would have them pile up here without end.
    if (socket->bytesToWrite() + bytes.size() > kMaxPeerUnread) {
        DropPeer(socket);
        return;
    }
    socket->write(bytes);
    socket->flush();
}

std::optional<LinkFrame> HostLink::Handle(QLocalSocket* socket, Peer& peer, const LinkFrame& in) {
    switch (in.type) {
    case LinkType::Connect:
        // The service and topic are compared exactly, case included.
        peer.conversation = in.a == "TARLON" && in.b == "Data";
        if (peer.conversation) {
            peer.introduced = true;
            // Coming in starts its clock; connecting again asks nothing.
            if (peer.lastAskMs == 0) peer.lastAskMs = NowMs();
        }
        // The host last heard from is the one the host data file and the resumes are for.
        if (peer.conversation) NoteHostPid(static_cast<int>(socket->socketDescriptor()));
        return Ack(peer.conversation ? 1 : 0);
    case LinkType::Request: {
        if (!peer.conversation) return Ack(0);
        const int code = GetDdeItemCode(in.x, in.a);
        if (code > 0) peer.lastAskMs = NowMs();
        if (code == 3) {
            // The histogram is imported; the answer carries no data, also when it worked.
            frame_.ImportForHost([this] { return frame_.PasteHistogramText("Drop"); });
            return NoData();
        }
        if (code == 1 && states_Saved == 8001 && ServesHost()) {
            if (std::optional<QByteArray> data = TextAnswer()) return LinkFrame{LinkType::Data, in.a, {}, 0, 0, *data};
        }
        return NoData();
    }
    case LinkType::AdvStart: {
        if (!peer.conversation) return Ack(0);
        const int code = GetDdeItemCode(in.x, in.a);
        if (code > 0) peer.lastAskMs = NowMs();
        if (code == 5) {
            // The program's own shut-down, after this answer has gone out.
            platform::PostMessage(&frame_, WM_HOST_EXIT);
            return Ack(1);
        }
        if (code == 4) {
            // After a refused import the active window is the user's, not the host's.
            if (ServesHost()) platform::PostMessage(&frame_, WM_HOST_AUTOFIT);
            return NoData();
        }
        if (code > 0) {
            peer.advises.insert(in.a);
            platform::PostMessage(&frame_, WM_DDE_POST_ADVISE);
            return Ack(1);
        }
        return Ack(0);
    }
    case LinkType::AdvStop:
        if (!peer.conversation || GetDdeItemCode(in.x, in.a) < 0) return Ack(0);
        peer.advises.erase(in.a);
        return Ack(1);
    case LinkType::Poke:
    case LinkType::Execute:
        return Ack(0);  // the program takes neither
    case LinkType::Register:
        if (hostConv_ == nullptr && in.a == "SrvrDDE") {
            const std::string instance = in.b.empty() ? in.a : in.b;
            // The answer waits for the host's, while the program goes on with its work.
            peer.registerPending = true;
            ConnectHost(instance, [this, socket, instance](bool connected) { FinishRegister(socket, instance, connected); });
            return std::nullopt;
        }
        return Ack(0);
    case LinkType::Unregister:
        if (hostConv_ != nullptr && in.a == "SrvrDDE" && (hostInstance_.empty() || hostInstance_ == in.b)) ForgetHost();
        return Ack(0);
    case LinkType::Message:
        // Only the messages other programs send, and only within a conversation; they run after
        // this answer, as posted messages.
        if (peer.conversation && (in.x == WM_HOST_DATA_READY || in.x == WM_IMPORT_HOST_RECORD ||
                                  in.x == WM_OPEN_HOST_FILES || in.x == WM_POKE_SAVE_FILE || in.x == WM_TILE_WINDOWS)) {
            platform::PostMessage(&frame_, in.x);
            return Ack(1);
        }
        return Ack(0);
    default:
        return HandleObject(socket, peer, in);
    }
}

LinkFrame HostLink::HandleObject(QLocalSocket* asking, Peer& peer, const LinkFrame& in) {
    // Using an object it holds is asking what a host asks.
    auto object = [&peer, &in]() -> CDataObject* {
        const auto it = peer.objects.find(in.y);
        if (it == peer.objects.end()) return nullptr;
        peer.lastAskMs = NowMs();
        return it->second;
    };
    auto format = [&in]() { return FormatEtc{U32At(in.data, 0), U32At(in.data, 1), U32At(in.data, 2)}; };
    switch (in.type) {
    case LinkType::CreateInstance: {
        if (peer.objects.size() >= kMaxPeerObjects) return Result(E_OUTOFMEMORY);
        // Every object the program makes is held: peers that took them and went quiet give way.
        if (g_nServerObjects >= kMaxServerObjects) ReclaimObjects(asking);
        const platform::ClassFactory factory = platform::FindClassObject(in.a);
        if (!factory) return Result(REGDB_E_CLASSNOTREG);
        const std::shared_ptr<void> made = factory();
        auto* classFactory = static_cast<CDataObjectClassFactory*>(made.get());
        if (classFactory == nullptr) return Result(REGDB_E_CLASSNOTREG);
        CDataObject* created = nullptr;
        const HRESULT hr = classFactory->CreateInstance(false, in.b.empty() ? IID_IDataObject : in.b, &created);
        if (hr != S_OK) return Result(hr);
        const std::uint32_t handle = peer.nextHandle++;
        peer.objects[handle] = created;
        peer.lastAskMs = NowMs();
        // The host's data object peer does not connect to a topic: making an object is its
        // introduction.
        peer.introduced = true;
        return Result(S_OK, handle);
    }
    case LinkType::GetData: {
        CDataObject* o = object();
        if (o == nullptr || in.data.size() < 12) return Result(E_INVALIDARG);
        StgMedium medium;
        const HRESULT hr = o->GetData(format(), medium);
        QByteArray data;
        if (hr == S_OK && medium.block) {
            data = QByteArray(reinterpret_cast<const char*>(medium.block->data()), static_cast<qsizetype>(medium.block->size()));
        }
        return Result(hr, 0, data);
    }
    case LinkType::SetData: {
        CDataObject* o = object();
        if (o == nullptr || in.data.size() < 20) return Result(E_INVALIDARG);
        StgMedium medium;
        medium.media = U32At(in.data, 2);
        if (U32At(in.data, 3) != 0) {
            medium.block = std::make_shared<std::vector<std::uint8_t>>(in.data.begin() + 20, in.data.end());
        }
        return Result(o->SetData(format(), medium, U32At(in.data, 4) != 0));
    }
    case LinkType::DAdvise: {
        CDataObject* o = object();
        if (o == nullptr || in.data.size() < 16) return Result(E_INVALIDARG);
        std::uint32_t connection = 0;
        const HRESULT hr = o->DAdvise(format(), U32At(in.data, 3), in.y, connection);
        return Result(hr, connection);
    }
    case LinkType::DUnadvise: {
        CDataObject* o = object();
        return o == nullptr ? Result(E_INVALIDARG) : Result(o->DUnadvise(in.x));
    }
    case LinkType::Release: {
        CDataObject* o = object();
        if (o == nullptr) return Result(E_INVALIDARG);
        peer.objects.erase(in.y);
        return Result(S_OK, o->Release());
    }
    case LinkType::LockServer:
        if (g_pDataObjectFactory == nullptr) return Result(E_FAIL);
        // A peer cannot take away locks it does not hold.
        if (in.x == 0 && peer.locks == 0) return Result(E_FAIL);
        // Nor hold more than it could ever need.
        if (in.x != 0 && peer.locks >= static_cast<int>(kMaxPeerObjects)) return Result(E_OUTOFMEMORY);
        peer.locks += in.x != 0 ? 1 : -1;
        peer.lastAskMs = NowMs();
        return Result(g_pDataObjectFactory->LockServer(in.x != 0));
    default:
        return Ack(0);
    }
}

LinkFrame HostLink::NoData() const {
    // After a refusal no results will come until the host sends a histogram that is taken: the
    // host learns so, and need not wait for them.
    return LinkFrame{LinkType::Ack, {}, {}, 0, hostImport_ == HostImport::Refused ? platform::kNoDataRefused : 0u, {}};
}

std::optional<QByteArray> HostLink::TextAnswer() {
    CTarlonDoc* doc = app_.ActiveDocument();
    if (doc == nullptr) return std::nullopt;
    std::memset(&cStatFileNames_Saved, 0, sizeof cStatFileNames_Saved);
    TextCopy(cStatFileNames_Saved.GateText, TextView(doc->m_szGateString));
    app_.FillDdeData();
    // The blocks go as stored by the fits: no resampling to the data's channel count.
    QByteArray data(reinterpret_cast<const char*>(ModelResultBlocks), sizeof ModelResultBlocks);
    std::memcpy(&cResultBlock_Saved, doc->m_pResultBlock, sizeof(ResultBlock));
    return data;
}

void HostLink::PostAdvise() {
    if (!g_bHostAdvisePending && !g_bTextAdvisePending) return;
    g_bHostAdvisePending = 0;
    g_bTextAdvisePending = 0;
    std::vector<QLocalSocket*> loops;
    for (auto& [socket, peer] : peers_) {
        if (peer.conversation && peer.advises.count("TEXT") != 0) loops.push_back(socket);
    }
    if (loops.empty() || states_Saved != 8001 || !ServesHost()) return;
    const std::optional<QByteArray> answer = TextAnswer();
    if (!answer) return;
    // Answering may drop a peer that reads nothing: each is looked up again.
    for (QLocalSocket* socket : loops) {
        if (peers_.find(socket) != peers_.end())
            Answer(socket, LinkFrame{LinkType::AdvData, "Data", "TEXT", 0, 0, *answer});
    }
}

// ---------------------------------------------------------------------------------------------
// The client: the host's service
// ---------------------------------------------------------------------------------------------

void HostLink::FinishRegister(QLocalSocket* socket, const std::string& instance, bool connected) {
    if (connected) hostInstance_ = instance;
    const auto it = peers_.find(socket);
    if (it == peers_.end()) return;
    it->second.registerPending = false;
    Answer(socket, Ack(connected ? 1 : 0));
    // Frames the peer sent meanwhile.
    QMetaObject::invokeMethod(socket, [this, socket] { OnPeerData(socket); }, Qt::QueuedConnection);
}

void HostLink::ConnectHost(const std::string& instance, std::function<void(bool)> done) {
    const auto tell = [&done](bool outcome) {
        if (done) QTimer::singleShot(0, [done, outcome] { done(outcome); });
    };
    if (hostConv_ != nullptr) {
        tell(true);
        return;
    }
    const QString path = platform::LinkSocketPath(instance);
    // One attempt per peer whose Register waits, and the start-up's: never more.
    if (path.isEmpty() || hostAttempts_.size() > kMaxPeers) {
        tell(false);
        return;
    }
    auto* socket = new QLocalSocket;
    HostAttempt& attempt = hostAttempts_[socket];
    attempt.done = std::move(done);
    socket->setReadBufferSize(static_cast<qint64>(platform::kMaxLinkFrame) + 4);
    // A service that takes the connection and never answers holds nothing up: the outcome comes
    // from the host's answer, or from this limit.
    attempt.limit = new QTimer(socket);
    attempt.limit->setSingleShot(true);
    QObject::connect(attempt.limit, &QTimer::timeout, socket, [this, socket] { FinishConnect(socket, false); });
    attempt.limit->start(kConnectTimeoutMs + kPokeTimeoutMs);
    QObject::connect(socket, &QLocalSocket::connected, socket, [this, socket] {
        const auto peer = platform::PeerOf(static_cast<int>(socket->socketDescriptor()));
        if (!peer || !platform::PeerAllowed(*peer)) {
            FinishConnect(socket, false);
            return;
        }
        socket->write(platform::EncodeFrame(LinkFrame{LinkType::Connect, "SrvrDDE", "SrvrData", 0, 0, {}}));
        socket->flush();
    });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { OnHostConnectAnswer(socket); });
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [this, socket] { FinishConnect(socket, false); },
                     Qt::QueuedConnection);
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] { FinishConnect(socket, false); },
                     Qt::QueuedConnection);
    socket->connectToServer(path);
    // A name nobody listens on fails at once.
    if (socket->state() == QLocalSocket::UnconnectedState)
        QMetaObject::invokeMethod(socket, [this, socket] { FinishConnect(socket, false); }, Qt::QueuedConnection);
}

void HostLink::OnHostConnectAnswer(QLocalSocket* socket) {
    const auto it = hostAttempts_.find(socket);
    if (it == hostAttempts_.end()) return;
    ReadFromHost(socket, it->second.buffer);
    bool bad = false;
    if (std::optional<LinkFrame> f = platform::TakeFrame(it->second.buffer, bad))
        FinishConnect(socket, f->type == LinkType::Ack && f->x == 1);
    else if (bad)
        FinishConnect(socket, false);
}

void HostLink::FinishConnect(QLocalSocket* socket, bool accepted) {
    // Late signals of an attempt already decided change nothing.
    const auto it = hostAttempts_.find(socket);
    if (it == hostAttempts_.end()) return;
    HostAttempt attempt = std::move(it->second);
    hostAttempts_.erase(it);
    attempt.limit->stop();
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    // Another attempt may have won meanwhile: there is one conversation with the host.
    if (!accepted || hostConv_ != nullptr) {
        socket->abort();
        socket->deleteLater();  // its time limit with it
        if (attempt.done) attempt.done(false);
        return;
    }
    hostConv_ = socket;
    attempt.limit->deleteLater();  // the conversation outlives its connection's time limit
    hostBuffer_ = std::move(attempt.buffer);
    NoteHostPid(static_cast<int>(socket->socketDescriptor()));
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this] { OnHostData(); });
    QObject::connect(
        socket, &QLocalSocket::disconnected, socket,
        [this, socket] {
            if (hostConv_ == socket) ForgetHost();
        },
        Qt::QueuedConnection);
    // The advise loop on the host's data; its answer arrives with the next data.
    socket->write(platform::EncodeFrame(LinkFrame{LinkType::AdvStart, "YDat", {}, platform::CF_TEXT, 0, {}}));
    socket->flush();
    if (attempt.done) attempt.done(true);
    // Host data that came with the answer.
    if (!hostBuffer_.isEmpty()) QMetaObject::invokeMethod(socket, [this] { OnHostData(); }, Qt::QueuedConnection);
}

void HostLink::ForgetHost() {
    if (hostConv_ == nullptr) return;
    QLocalSocket* socket = hostConv_;
    hostConv_ = nullptr;
    hostInstance_.clear();
    hostBuffer_.clear();
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

void HostLink::ReadFromHost(QLocalSocket* socket, QByteArray& buffer) {
    // At most one whole frame is held; a longer one is refused by its length.
    const qsizetype room = static_cast<qsizetype>(platform::kMaxLinkFrame) + 4 - buffer.size();
    if (room > 0 && socket->bytesAvailable() > 0) buffer.append(socket->read(room));
}

void HostLink::OnHostData() {
    if (inPoke_ || hostConv_ == nullptr) return;
    hostTurnQueued_ = false;
    for (int frames = 0; hostConv_ != nullptr; ++frames) {
        QLocalSocket* socket = hostConv_;
        ReadFromHost(socket, hostBuffer_);
        if (frames == kFramesPerTurn) {
            if ((!hostBuffer_.isEmpty() || socket->bytesAvailable() > 0) && !hostTurnQueued_) {
                hostTurnQueued_ = true;
                QMetaObject::invokeMethod(socket, [this] { OnHostData(); }, Qt::QueuedConnection);
            }
            return;
        }
        bool bad = false;
        std::optional<LinkFrame> f = platform::TakeFrame(hostBuffer_, bad);
        if (bad) {
            ForgetHost();
            return;
        }
        if (!f) return;
        if (f->type != LinkType::AdvData) continue;  // answers to earlier requests
        // New data at the host only brings this program's window up; the data is not read.
        const bool ours = f->a == "SrvrData" && f->b == "YDat";
        if (ours) frame_.BringUp();
        hostConv_->write(platform::EncodeFrame(Ack(ours ? 1 : 0)));
        hostConv_->flush();
    }
}

bool HostLink::Poke(const char* item) {
    if (hostConv_ == nullptr || inPoke_) return false;
    QLocalSocket* socket = hostConv_;
    inPoke_ = true;
    socket->write(platform::EncodeFrame(LinkFrame{LinkType::Poke, item, {}, platform::CF_TEXT, 0, {}}));
    socket->flush();
    ReadFromHost(socket, hostBuffer_);
    bool taken = false, answered = false;
    const QDeadlineTimer deadline(kPokeTimeoutMs);
    while (!answered && !deadline.hasExpired() && socket->state() == QLocalSocket::ConnectedState) {
        bool bad = false;
        if (auto f = platform::TakeFrame(hostBuffer_, bad)) {
            if (f->type == LinkType::AdvData) {
                // Host data that crossed the poke: the window comes up as for any advise.
                frame_.BringUp();
                socket->write(platform::EncodeFrame(Ack(1)));
                continue;
            }
            answered = f->type == LinkType::Ack;
            taken = answered && f->x == 1;
            continue;
        }
        if (bad) break;
        if (socket->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            ReadFromHost(socket, hostBuffer_);
    }
    inPoke_ = false;
    if (!hostBuffer_.isEmpty()) QMetaObject::invokeMethod(socket, [this] { OnHostData(); }, Qt::QueuedConnection);
    return taken;
}
