// The host link, run headless with the test acting as the host: a thread holds the host's side of
// the conversation while the program's event loop runs on the test's own thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/appglobals.h"
#include "app/dataobject.h"
#include "app/hostlink.h"
#include "app/mainframe.h"
#include "app/shellhooks.h"
#include "app/tarlonapp.h"
#include "document/tarlondoc.h"
#include "engine/arrays.h"
#include "engine/blocks.h"
#include "platform/ddelink.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "res/commands.h"
#include "support/dnahistfiles.h"
#include "support/synthhist.h"
#include "mainroad/startedprogram.h"
#include "support/tempdir.h"
#include "tools/hostpeer.h"

using platform::LinkFrame;
using platform::LinkType;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

class HostLinkTest : public testsupport::StartedProgram {
protected:
    void SetUp() override {
        StartedProgram::SetUp();
        std::filesystem::create_directories(tmp.file("protocol"));
    }

    // One cycle at channel 80 of 256 channels, 20,000 cells, as a host sends a sample.
    static std::vector<double> OneCycleCounts() {
        testsupport::HistogramSpec shape;
        shape.channels = 256;
        shape.totalEvents = 20000;
        shape.populations[0] = testsupport::Population{.g1Mean = 80, .cv = 4.0, .pctG1 = 60, .pctS = 25, .pctG2 = 15};
        shape.seed = 7;
        return testsupport::MakeHistogram(shape).counts;
    }

    // Starts the program with the protocol folder in the test's folder; the host's resumes are
    // counted instead of sent.
    CTarlonApp& Start() {
        StartedProgram::Start();
        CTarlonApp& app = TarlonApp();
        TextCopy(g_ProtocolDir, tmp.file("protocol"));
        app.m_fnResumeHostProcess = [this](const char*) { return ++resumed > 0; };
        return app;
    }

    // Runs the host's side on its own thread while the program's events are handled here, for
    // at most `seconds`.
    void RunHost(const std::function<void()>& host, int seconds = 120) {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            host();
            done = true;
        });
        PumpUntil([&] { return done.load(); }, seconds);
        thread.join();
        QApplication::processEvents();
    }

    // Whether a host can open a conversation with the program now.
    bool HostOpens() {
        bool opened = false;
        RunHost([&] {
            hostpeer::HostConversation host;
            opened = host.Open();
        }, 20);
        return opened;
    }

    // Handles the program's events until `done` holds, for at most `seconds`.
    static void PumpUntil(const std::function<bool()>& done, int seconds = 30) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string HostFile() const { return tmp.file("protocol") + "/" + hostpeer::kHostDataFileName; }

    // The counts of a clean one-cycle histogram in a file, as the command-line host sends them.
    std::string HostCountsFile() {
        testsupport::HistogramSpec shape;
        shape.populations[0] = testsupport::Population{.g1Mean = 60, .cv = 4.0, .pctG1 = 70, .pctS = 18, .pctG2 = 12};
        shape.seed = 5;
        std::string text;
        for (double v : testsupport::MakeHistogram(shape).counts) text += std::to_string(static_cast<long long>(v)) + " ";
        const std::string counts = tmp.file("counts.txt");
        WriteFileBytes(counts, text);
        return counts;
    }

    static std::vector<float> AsFloats(const std::vector<double>& counts) {
        std::vector<float> out;
        for (double c : counts) out.push_back(static_cast<float>(c));
        return out;
    }

    int resumed = 0;
};

CTarlonDoc* ActiveDoc(CMainFrame& frame) {
    return frame.MDIGetActive() ? dynamic_cast<CTarlonDoc*>(frame.MDIGetActive()->GetActiveDocument()) : nullptr;
}

TEST_F(HostLinkTest, HostSendsAHistogramAsksForAutoFitAndReadsThePhasesBack) {
    CTarlonApp& app = Start();
    // The user works with the program maximised.
    app.m_pMainWnd->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(app.m_pMainWnd->IsMaximized());
    testsupport::HistogramSpec shape;
    // One cycle at channel 80 with debris and doublets, as the host sends samples; the site's
    // settings show the model with aggregates after an AutoFit.
    shape.channels = 256;
    shape.totalEvents = 20000;
    shape.populations[0] = testsupport::Population{.g1Mean = 80, .cv = 4.0, .pctG1 = 60, .pctS = 25, .pctG2 = 15};
    shape.debrisFraction = 0.12;
    shape.aggregateFraction = 0.05;
    shape.seed = 7;
    const testsupport::SyntheticHistogram h = testsupport::MakeHistogram(shape);

    bool opened = false, taken = false;
    qsizetype adviseSize = 0;
    std::optional<QByteArray> results, before;
    RunHost([&] {
        hostpeer::HostConversation host(20000);
        opened = host.Open();
        if (!opened) return;
        before = host.Results(0);  // nothing has been fitted yet
        EXPECT_TRUE(hostpeer::WriteHostDataFile(tmp.file("protocol"), hostpeer::kNewDocument, AsFloats(h.counts)));
        for (int i = 0; i < 600 && std::filesystem::exists(HostFile()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        taken = !std::filesystem::exists(HostFile());
        if (!taken) return;
        // An advise loop on "TEXT" brings the new results without asking.
        const auto loop = host.Link().Call(LinkFrame{LinkType::AdvStart, "TEXT", {}, 1, 0, {}});
        EXPECT_TRUE(loop && loop->x == 1);
        EXPECT_TRUE(host.AskAutoFit());
        if (const auto advised = host.Link().WaitAdvise()) adviseSize = advised->data.size();
        results = host.Results(60000);
    });
    ASSERT_TRUE(opened);
    EXPECT_FALSE(before.has_value());
    ASSERT_TRUE(taken);
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 318080);
    EXPECT_EQ(adviseSize, 318080);

    CTarlonDoc* doc = ActiveDoc(*app.m_pMainWnd);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Lumora");
    // The window bears it too (the Window menu's item and a minimised bar).
    EXPECT_EQ(app.m_pMainWnd->MDIGetActive()->windowTitle().toStdString(), "Lumora");
    EXPECT_EQ(doc->m_bFitAllConfidenceModels, 1);
    EXPECT_EQ(g_nHostDocsOpened, 1);
    EXPECT_EQ(g_HostCommand, hostpeer::kNewDocument);

    // The round trip leaves the program's window as the user had it, and its page shows the
    // result the host received.
    EXPECT_TRUE(app.m_pMainWnd->IsMaximized());
    const QByteArray shown(reinterpret_cast<const char*>(doc->m_pResultBlock), sizeof(ResultBlock));
    EXPECT_EQ(hostpeer::PanelLinesOfResult(shown), hostpeer::PanelLinesOfResult(*results));

    const std::optional<hostpeer::Phases> p = hostpeer::PhasesOfResult(*results);
    ASSERT_TRUE(p.has_value());
    const testsupport::PopulationTruth& truth = h.populations[0];
    EXPECT_NEAR(p->g1, truth.pctG1, 3.0);
    EXPECT_NEAR(p->s, truth.pctS, 3.0);
    EXPECT_NEAR(p->g2, truth.pctG2, 3.0);
    // The raw histogram travels in curve 2 of the current result, channel 0 first.
    const auto* first = reinterpret_cast<const ResultBlock*>(results->constData());
    for (int c : {0, 60, 120, 255}) EXPECT_EQ(first->Curve[kRawHistogram](c + 1), static_cast<float>(h.counts[static_cast<std::size_t>(c)])) << c;

    // End returns to the host: the same blocks go to the dump file and the host is resumed, even
    // when End first brings the document to another display (its result texts are written again).
    CMainFrame& frame = *app.m_pMainWnd;
    app.m_nCurrentDisplay = doc->m_nDisplayNumber % 4 + 1;
    resumed = 0;
    app.m_fnFindHostProcess = [] { return true; };
    EXPECT_TRUE(frame.RunCommand(cmd::ID_RETURN_TO_HOST));
    EXPECT_EQ(ReadFileBytes(tmp.file("protocol") + "/DdeData_NW110.dat"), results->toStdString());
    EXPECT_EQ(resumed, 1);
    // With the host gone the document is only disconnected, and End has nothing more to do.
    app.m_fnFindHostProcess = [] { return false; };
    EXPECT_TRUE(frame.RunCommand(cmd::ID_RETURN_TO_HOST));
    EXPECT_EQ(doc->GetTitle(), "Disconnected Lumora");
    EXPECT_EQ(frame.MDIGetActive()->windowTitle().toStdString(), "Disconnected Lumora");
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(frame.QueryCommandState(cmd::ID_RETURN_TO_HOST).enabled);
    // The placement kept for the next start is the user's.
    app.ExitInstance();
    EXPECT_EQ(app.m_bMaximize, 1);
    EXPECT_EQ(app.m_rcMainWnd[2], 1000);
    EXPECT_EQ(app.m_rcMainWnd[3], 750);
}

TEST_F(HostLinkTest, ConversationRules) {
    Start();
    struct Reply {
        LinkType type;
        std::uint32_t x;
    };
    std::vector<Reply> replies;
    bool refusedOtherCase = false;
    RunHost([&] {
        {
            hostpeer::HostConversation wrongTopic;
            refusedOtherCase = !wrongTopic.Open("data");
        }
        hostpeer::HostConversation host;
        if (!host.Open()) return;
        for (const LinkFrame& f : {
                 LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}},    // no fit: no data
                 LinkFrame{LinkType::AdvStart, "PCX", {}, 2, 0, {}},    // accepted
                 LinkFrame{LinkType::Request, "PCX", {}, 2, 0, {}},     // but never data
                 LinkFrame{LinkType::AdvStart, "TEXT", {}, 2, 0, {}},   // TEXT in another format
                 LinkFrame{LinkType::AdvStart, "Text", {}, 1, 0, {}},   // names are exact
                 LinkFrame{LinkType::AdvStop, "PCX", {}, 2, 0, {}},
                 LinkFrame{LinkType::Poke, "TEXT", {}, 1, 0, "x"},     // pokes and executes are refused
                 LinkFrame{LinkType::Execute, {}, {}, 0, 0, "[Open]"},
                 LinkFrame{LinkType::Message, {}, {}, 0x401, 0, {}},   // only the host's two messages
                 LinkFrame{LinkType::AdvStart, "AUTOFITRESULT", {}, 1, 0, {}},  // no document: nothing
             }) {
            const auto answer = host.Link().Call(f);
            replies.push_back(answer ? Reply{answer->type, answer->x} : Reply{LinkType::Result, 99});
        }
    });
    EXPECT_TRUE(refusedOtherCase);
    const std::vector<std::uint32_t> want = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
    ASSERT_EQ(replies.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(replies[i].type, LinkType::Ack) << i;
        EXPECT_EQ(replies[i].x, want[i]) << i;
    }
    CMainFrame& frame = *TarlonApp().m_pMainWnd;
    EXPECT_EQ(frame.Children().size(), 0u);

    // "RAWTEXT" imports the histogram text the host put on the clipboard; the answer has no data.
    std::string text = "From the host\r\nDrop";
    for (int c = 0; c < 100; ++c) text += (c % 10 == 0 ? "\r\n" : "\t") + std::to_string(200 + c);
    QGuiApplication::clipboard()->setText(QString::fromStdString(text + "\r\n"));
    std::optional<LinkFrame> raw;
    RunHost([&] {
        hostpeer::HostConversation host;
        if (host.Open()) raw = host.Link().Call(LinkFrame{LinkType::Request, "RAWTEXT", {}, 1, 0, {}});
    });
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, LinkType::Ack);
    EXPECT_EQ(raw->x, 0u);
    ASSERT_EQ(frame.Children().size(), 1u);
    EXPECT_EQ(ActiveDoc(frame)->GetTitle(), "From the host");
    EXPECT_EQ(ActiveDoc(frame)->m_bAutoFitDone, 0);  // the earlier AutoFit request found no document
}

TEST_F(HostLinkTest, DataObjectOverTheLink) {
    Start();
    std::vector<LinkFrame> answers;
    RunHost([&] {
        hostpeer::HostConversation host;
        platform::LinkClient& link = host.Link();
        if (!link.ConnectTo("TARLON")) return;
        QByteArray textContent;
        for (std::uint32_t v : {1u, 1u, 1u}) textContent.append(reinterpret_cast<const char*>(&v), 4);
        const LinkFrame calls[] = {
            {LinkType::CreateInstance, "{00000000-0000-0000-0000-000000000000}", "IDataObject", 0, 0, {}},
            {LinkType::CreateInstance, kDataObjectClassId2, "IDataObject", 0, 0, {}},
            {LinkType::GetData, {}, {}, 0, 1, textContent},
            {LinkType::GetData, {}, {}, 0, 7, textContent},  // no such object
            {LinkType::Release, {}, {}, 0, 1, {}},
            {LinkType::CreateInstance, kDataObjectClassId1, "IDataObject", 0, 0, {}},  // kept to the end
        };
        for (const LinkFrame& f : calls) {
            const auto a = link.Call(f);
            answers.push_back(a ? *a : LinkFrame{LinkType::Ack, {}, {}, 99, 0, {}});
        }
    });
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_NE(static_cast<HRESULT>(answers[0].x), S_OK);
    EXPECT_EQ(static_cast<HRESULT>(answers[1].x), S_OK);
    EXPECT_EQ(answers[1].y, 1u);
    EXPECT_EQ(static_cast<HRESULT>(answers[2].x), S_OK);
    EXPECT_EQ(answers[2].data.size(), 2880);
    EXPECT_NE(static_cast<HRESULT>(answers[3].x), S_OK);
    EXPECT_EQ(answers[4].y, 0u);
    EXPECT_EQ(static_cast<HRESULT>(answers[5].x), S_OK);
    // The host went away holding an object: it is given back.
    PumpUntil([] { return g_nServerObjects == 0; });
    EXPECT_EQ(g_nServerObjects, 0);

    // A host still holding an object when the program ends gets it released before the factory
    // goes.
    std::atomic<bool> created{false}, leave{false};
    std::atomic<int> createdStatus{-1};
    std::thread holder([&] {
        platform::LinkClient link;
        if (link.ConnectTo("TARLON")) {
            const auto a = link.Call(LinkFrame{LinkType::CreateInstance, kDataObjectClassId1, {}, 0, 0, {}});
            createdStatus = a ? static_cast<int>(a->x) : -2;
        }
        created = true;
        for (int i = 0; i < 1500 && !leave; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    PumpUntil([&] { return created.load(); });
    EXPECT_EQ(createdStatus, S_OK);
    EXPECT_EQ(g_nServerObjects, 1);
    TarlonApp().ExitInstance();
    EXPECT_EQ(g_nServerObjects, 0);
    leave = true;
    holder.join();
}

TEST_F(HostLinkTest, ExitAsksAboutAChangedDocumentThenRunsTheShutDown) {
    CTarlonApp& app = Start();
    app.m_fnFindHostProcess = [] { return true; };
    CMainFrame& frame = *app.m_pMainWnd;
    for (int c = 0; c < 200; ++c) g_HostHistogram[c] = static_cast<float>(c % 50);
    frame.ImportHistogram();
    CTarlonDoc* doc = ActiveDoc(frame);
    ASSERT_NE(doc, nullptr);
    g_bSuppressSavePrompt = 0;
    doc->SetModifiedFlag(true);
    const std::string settings = tmp.file("user") + "/Tarlon.ini";
    std::filesystem::remove(settings);
    const std::string temp = g_TempFolder;
    ASSERT_FALSE(temp.empty());

    // Cancel keeps the document and the program.
    boxes.clear();
    boxes.Answer(kAnswerCancel);
    RunHost([] {
        hostpeer::HostConversation host;
        EXPECT_TRUE(host.Open());
        EXPECT_TRUE(host.AskExit());
    });
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last(), "Save changes to " + doc->GetTitle() + "?");
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.Children().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(settings));

    // No: the program ends the way it ends for the user.
    boxes.clear();
    boxes.Answer(kAnswerNo);
    resumed = 0;
    std::thread host([] {
        hostpeer::HostConversation peer;
        if (peer.Open()) peer.AskExit();
    });
    // A stuck exit fails instead of hanging; the timer goes with this test, so it cannot end a
    // later test's event loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(60000);
    const int rc = QApplication::exec();
    host.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(boxes.count(), 1u);
    app.ExitInstance(rc);
    EXPECT_TRUE(std::filesystem::exists(settings));
    EXPECT_GE(resumed, 1);
    EXPECT_FALSE(std::filesystem::exists(temp));
}

// The program as the host's client: the host registers, the program connects back and keeps an
// advise loop on "YDat", answers "data ready" with a poke, and lets the host go when it leaves.
TEST_F(HostLinkTest, ProgramTalksToTheHostsService) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    for (int c = 0; c < 200; ++c) g_HostHistogram[c] = static_cast<float>(50 + c % 30);
    ASSERT_NE(frame.Link(), nullptr);
    EXPECT_FALSE(frame.Link()->HostConnected());  // no host when the program started

    std::atomic<bool> listening{false}, stop{false};
    std::vector<LinkFrame> seen;  // what the host's service received
    std::atomic<int> seenCount{0};
    std::thread service([&] {
        QLocalServer server;
        if (!platform::ListenOnService(server, "SrvrDDE")) return;
        listening = true;
        if (!server.waitForNewConnection(10000)) return;
        QLocalSocket* socket = server.nextPendingConnection();
        QByteArray buffer;
        int pokes = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop && std::chrono::steady_clock::now() < until) {
            bool bad = false;
            std::optional<LinkFrame> f = platform::TakeFrame(buffer, bad);
            if (!f) {
                if (bad || socket->state() != QLocalSocket::ConnectedState) break;
                if (socket->waitForReadyRead(50)) buffer.append(socket->readAll());
                continue;
            }
            seen.push_back(*f);
            ++seenCount;
            if (f->type == LinkType::Ack) continue;
            socket->write(platform::EncodeFrame(LinkFrame{LinkType::Ack, {}, {}, 1, 0, {}}));
            // New data at the host after the first poke: the program is told by its advise loop.
            if (f->type == LinkType::Poke && ++pokes == 1)
                socket->write(platform::EncodeFrame(LinkFrame{LinkType::AdvData, "SrvrData", "YDat", 0, 0, "1"}));
            socket->flush();
        }
    });

    std::vector<std::uint32_t> answers;
    RunHost([&] {
        for (int i = 0; i < 200 && !listening; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        hostpeer::HostConversation host;
        if (!host.Open()) return;
        auto call = [&](const LinkFrame& f) {
            const auto a = host.Link().Call(f);
            answers.push_back(a ? a->x : 99);
        };
        call(LinkFrame{LinkType::Register, "SrvrDDE", "SrvrDDE", 0, 0, {}});
        call(LinkFrame{LinkType::Register, "SrvrDDE", "SrvrDDE", 0, 0, {}});  // a conversation exists
        EXPECT_TRUE(host.SendMessage(WM_HOST_DATA_READY));
        for (int i = 0; i < 200 && seenCount < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The host asks for its "SaveFile" poke.
        EXPECT_TRUE(host.SendMessage(WM_POKE_SAVE_FILE));
        for (int i = 0; i < 200 && seenCount < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        call(LinkFrame{LinkType::Unregister, "SrvrDDE", "SrvrDDE:2", 0, 0, {}});  // another instance
    });
    EXPECT_TRUE(frame.Link()->HostConnected());
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], 1u);
    EXPECT_EQ(answers[1], 0u);
    // The data-ready message made a document from the import buffer.
    EXPECT_EQ(frame.Children().size(), 1u);

    // While a fit waits for its next step the answer is "BUSY" and nothing is imported.
    states_Saved = 103;
    frame.SendMessage(WM_HOST_DATA_READY);
    EXPECT_EQ(frame.Children().size(), 1u);
    RunHost([&] {
        hostpeer::HostConversation host;
        if (!host.Open()) return;
        host.Link().Call(LinkFrame{LinkType::Unregister, "SrvrDDE", "SrvrDDE", 0, 0, {}});
    });
    EXPECT_FALSE(frame.Link()->HostConnected());
    stop = true;
    service.join();

    std::vector<std::string> got;
    for (const LinkFrame& f : seen) {
        if (f.type == LinkType::Connect) got.push_back("connect " + f.a + "/" + f.b);
        if (f.type == LinkType::AdvStart) got.push_back("advise " + f.a);
        if (f.type == LinkType::Poke) got.push_back("poke " + f.a);
        if (f.type == LinkType::Ack) got.push_back("ack " + std::to_string(f.x));
    }
    const std::vector<std::string> want = {"connect SrvrDDE/SrvrData", "advise YDat", "poke RECEIVED", "ack 1",
                                           "poke SaveFile", "poke BUSY"};
    EXPECT_EQ(got, want);
}

TEST(HostLinkPeers, OnlyPeersOfThisUserAreTaken) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const std::optional<platform::PeerCredentials> peer = platform::PeerOf(fds[0]);
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(peer->uid, ::getuid());
    EXPECT_EQ(peer->pid, ::getpid());
    EXPECT_TRUE(platform::PeerAllowed(*peer));
    platform::PeerCredentials other = *peer;
    other.uid = ::getuid() + 1;
    EXPECT_FALSE(platform::PeerAllowed(other));
    other.uid = 0;
    if (::getuid() != 0) {
        EXPECT_FALSE(platform::PeerAllowed(other));
    }
    EXPECT_FALSE(platform::PeerOf(-1).has_value());
}

TEST_F(HostLinkTest, ServerSocketIsOpenToItsOwnerOnly) {
    Start();
    struct stat st {};
    ASSERT_EQ(::stat((tmp.file("link") + "/TARLON").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // A link folder others can enter is not used at all.
    std::filesystem::permissions(tmp.file("link"), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    EXPECT_TRUE(platform::LinkSocketPath("TARLON").isEmpty());
    std::filesystem::permissions(tmp.file("link"), std::filesystem::perms::others_exec, std::filesystem::perm_options::remove);
    for (const char* bad : {"", ".", "..", "a/b", "../TARLON", "a b"}) EXPECT_TRUE(platform::LinkSocketPath(bad).isEmpty()) << bad;
}

TEST_F(HostLinkTest, HostDataFileIsTakenOnlyWhole) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    app.m_fnFindHostProcess = [] { return true; };
    std::vector<float> counts(513);
    for (int c = 0; c < 513; ++c) counts[static_cast<std::size_t>(c)] = c < 200 ? static_cast<float>(100 + c % 40) : 0.0f;
    const std::string record = hostpeer::HostRecord(hostpeer::kNewDocument, counts);
    // What an earlier clipboard import of 1024 channels left in the host buffer.
    std::fill(std::begin(g_HostHistogram), std::end(g_HostHistogram), 7.0f);

    // The first half, then 2055 bytes: not ready, nothing read, the file stays.
    for (std::size_t size : {std::size_t{33}, record.size() / 2, record.size() - 1}) {
        WriteFileBytes(HostFile(), record.substr(0, size));
        app.PollHostDataFile();
        EXPECT_TRUE(std::filesystem::exists(HostFile())) << size;
        EXPECT_EQ(frame.Children().size(), 0u) << size;
        EXPECT_EQ(g_HostHistogram[0], 7.0f) << size;
    }
    // The second half makes it whole.
    WriteFileBytes(HostFile(), record);
    app.PollHostDataFile();
    EXPECT_FALSE(std::filesystem::exists(HostFile()));
    ASSERT_EQ(frame.Children().size(), 1u);
    CTarlonDoc* doc = ActiveDoc(frame);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Lumora");
    for (int c : {0, 100, 199, 200}) EXPECT_EQ(doc->m_pResultBlock->Curve[kRawHistogram](c + 1), counts[static_cast<std::size_t>(c)]) << c;
    EXPECT_EQ(doc->m_pHistData->NumChannels, 256);
    EXPECT_EQ(g_nHostDocsOpened, 1);

    // Without the host the file is left alone.
    app.m_fnFindHostProcess = [] { return false; };
    WriteFileBytes(HostFile(), record);
    app.PollHostDataFile();
    EXPECT_TRUE(std::filesystem::exists(HostFile()));
    app.m_fnFindHostProcess = [] { return true; };

    // A longer file: its first record only, read without the rest.
    std::vector<float> other(513, 0.0f);
    for (int c = 0; c < 300; ++c) other[static_cast<std::size_t>(c)] = 500.0f;
    WriteFileBytes(HostFile(), record + hostpeer::HostRecord(hostpeer::kNewDocument, other) + std::string(3 << 20, '\1'));
    app.PollHostDataFile();
    EXPECT_FALSE(std::filesystem::exists(HostFile()));
    ASSERT_EQ(frame.Children().size(), 2u) << boxes.last();
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
    for (int c : {0, 100, 199, 200, 299}) EXPECT_EQ(ActiveDoc(frame)->m_pResultBlock->Curve[kRawHistogram](c + 1), counts[static_cast<std::size_t>(c)]) << c;
    frame.MDIGetActive()->close();
    QApplication::processEvents();
    ASSERT_EQ(frame.Children().size(), 1u);
    EXPECT_EQ(g_nHostDocsOpened, 2);

    // The same histogram as an update refits the open host document; an unknown code only
    // deletes the file.
    struct Case {
        std::int32_t code;
        std::size_t windows;
        int hostDocs;
    };
    doc->SetTitle("Lumora");
    for (const Case& c : {Case{hostpeer::kUpdateDocument, 1, 2}, Case{7, 1, 2}, Case{hostpeer::kNewDocument, 2, 3}}) {
        WriteFileBytes(HostFile(), hostpeer::HostRecord(c.code, counts));
        ActiveDoc(frame)->SetTitle("Kept");
        if (c.code == hostpeer::kUpdateDocument) doc->SetTitle("Lumora");
        app.PollHostDataFile();
        EXPECT_FALSE(std::filesystem::exists(HostFile())) << c.code;
        EXPECT_EQ(frame.Children().size(), c.windows) << c.code;
        EXPECT_EQ(g_nHostDocsOpened, c.hostDocs) << c.code;
        EXPECT_EQ(g_HostCommand, c.code);
        EXPECT_EQ(ActiveDoc(frame)->GetTitle(), c.code == 7 ? "Kept" : "Lumora") << c.code;
    }
}

// The host sends histograms through its data file and asks for an AutoFit, as it does for every
// sample. Values that are no counts (infinite, not a number, below zero, beyond any count) and
// counts that add up to more than an analysis can count are refused by channel and value, and the
// host hears that no results come; good histograms (ordinary counts, empty channels, counts in the
// millions, halves) are taken and fitted, their cell number the total of their counts.
TEST_F(HostLinkTest, HostCountsThatAreNoCountsAreRefusedByChannelAndValue) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    app.m_fnFindHostProcess = [] { return true; };
    std::vector<float> clean(513, 0.0f);
    const std::vector<double> made = OneCycleCounts();
    for (std::size_t c = 0; c < made.size() && c < clean.size(); ++c) clean[c] = static_cast<float>(made[c]);
    const auto with = [&clean](std::initializer_list<std::pair<int, float>> values) {
        std::vector<float> v = clean;
        for (const auto& [c, x] : values) v[static_cast<std::size_t>(c)] = x;
        return v;
    };
    const auto scaled = [&clean](float by) {
        std::vector<float> v = clean;
        for (float& x : v) x *= by;
        return v;
    };
    const auto total = [](const std::vector<float>& v) {
        double sum = 0.0;
        for (float x : v) sum += static_cast<double>(x);
        return sum;
    };
    const auto sendAndFit = [&](const std::vector<float>& counts, std::optional<QByteArray>& results, bool& refused) {
        results.reset();
        refused = false;
        RunHost([&] {
            hostpeer::HostConversation host(20000);
            if (!host.Open()) return;
            EXPECT_TRUE(hostpeer::WriteHostDataFile(tmp.file("protocol"), hostpeer::kNewDocument, counts));
            for (int i = 0; i < 300 && std::filesystem::exists(HostFile()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!host.AskAutoFit()) return;
            results = host.Results(60000);
            refused = host.Refused();
        });
    };

    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> overflowing = with({{80, 1.5e9f}, {81, 1.5e9f}});
    const std::vector<float> largestEverywhere(513, 2147483647.0f);
    const auto totalText = [&total](const std::vector<float>& v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", total(v));
        return std::string("its counts add up to ") + text + ", more than the 2147483647 cells an analysis can count";
    };
    const struct {
        std::vector<float> counts;
        std::string why;
    } bad[] = {
        {with({{100, inf}}), "channel 100 holds inf, which is not a number"},
        {with({{100, 3e38f}}), "channel 100 holds 3e+38, which is outside the counts 0 to 2147483647"},
        {with({{5, std::nanf("")}}), "channel 5 holds nan, which is not a number"},
        {with({{7, -5.0f}}), "channel 7 holds -5, which is outside the counts 0 to 2147483647"},
        {with({{9, 5e9f}}), "channel 9 holds 5000000000, which is outside the counts 0 to 2147483647"},
        {largestEverywhere, totalText(largestEverywhere)},
        {overflowing, totalText(overflowing)},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.why);
        boxes.clear();
        std::optional<QByteArray> results;
        bool refused = false;
        sendAndFit(c.counts, results, refused);
        PumpUntil([this] { return boxes.count() > 0; }, 10);
        EXPECT_TRUE(refused);
        EXPECT_FALSE(results.has_value());
        EXPECT_FALSE(std::filesystem::exists(HostFile()));
        EXPECT_EQ(frame.Children().size(), 0u);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last(), "The host data file \"" + HostFile() + "\" cannot be read: " + c.why + ". Nothing was imported.");
    }

    // The same cycle, as the host sends it in other forms: the phases as fitted from the ordinary
    // counts, and the cell number scaled with the counts.
    const struct {
        const char* kind;
        std::vector<float> counts;
        double scale;
    } good[] = {
        {"ordinary counts", clean, 1.0},
        {"empty channels below and above the cycle", with({{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {250, 0.0f}, {512, 0.0f}}), 1.0},
        {"counts in the millions", scaled(50000.0f), 50000.0},
        {"halves", scaled(0.5f), 0.5},
    };
    std::size_t windows = 0;
    std::optional<hostpeer::Phases> ordinary;
    double ordinaryCells = 0.0;
    for (const auto& c : good) {
        SCOPED_TRACE(c.kind);
        boxes.clear();
        std::optional<QByteArray> results;
        bool refused = false;
        sendAndFit(c.counts, results, refused);
        EXPECT_FALSE(refused);
        ASSERT_TRUE(results.has_value());
        EXPECT_EQ(frame.Children().size(), ++windows);
        EXPECT_EQ(boxes.count(), 0u) << boxes.last();
        const std::optional<hostpeer::Phases> p = hostpeer::PhasesOfResult(*results);
        ASSERT_TRUE(p.has_value());
        std::string panel;
        for (const std::string& line : hostpeer::PanelLinesOfResult(*results)) panel += line + "\n";
        EXPECT_EQ(panel.find("nan"), std::string::npos) << panel;
        const std::size_t at = panel.find("Cell No.=");
        ASSERT_NE(at, std::string::npos) << panel;
        const double cells = std::stod(panel.substr(at + 9));
        if (!ordinary) {
            ordinary = p;
            ordinaryCells = cells;
            EXPECT_GT(cells, 0.9 * total(clean)) << panel;
            continue;
        }
        EXPECT_NEAR(p->g1, ordinary->g1, 0.2) << panel;
        EXPECT_NEAR(p->s, ordinary->s, 0.2) << panel;
        EXPECT_NEAR(p->g2, ordinary->g2, 0.2) << panel;
        EXPECT_NEAR(cells, ordinaryCells * c.scale, ordinaryCells * c.scale * 1e-2) << panel;
    }
}

// The host sends the cycle as fractions (each channel's share of the cells, or counts scaled
// below one): no channel holds a whole cell. Refused as the histogram without counts is, naming
// the file and its largest value, and the host hears that no results come (before: fitted, a
// failed fit of "Cell No.=0"). Fractions with whole counts at the peaks are taken and fitted.
TEST_F(HostLinkTest, AHostHistogramOfFractionsBelowOneIsRefusedForHoldingNoWholeCell) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    app.m_fnFindHostProcess = [] { return true; };
    const std::vector<double> made = OneCycleCounts();
    double total = 0.0, most = 0.0;
    for (double v : made) {
        total += v;
        most = std::max(most, v);
    }
    const auto scaled = [&made](double by) {
        std::vector<float> v(513, 0.0f);
        for (std::size_t c = 0; c < made.size() && c < v.size(); ++c) v[c] = static_cast<float>(made[c] * by);
        return v;
    };
    const struct {
        const char* kind;
        std::vector<float> counts;
        bool refused;
    } cases[] = {
        {"shares of the total", scaled(1.0 / total), true},
        {"counts scaled below one", scaled(0.8 / most), true},
        {"fractions with whole counts at the peaks", scaled(3.0 / most), false},
    };
    std::size_t windows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        boxes.clear();
        std::optional<QByteArray> results;
        bool refused = false;
        RunHost([&] {
            hostpeer::HostConversation host(20000);
            if (!host.Open()) return;
            EXPECT_TRUE(hostpeer::WriteHostDataFile(tmp.file("protocol"), hostpeer::kNewDocument, c.counts));
            for (int i = 0; i < 300 && std::filesystem::exists(HostFile()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!host.AskAutoFit()) return;
            results = host.Results(60000);
            refused = host.Refused();
        });
        EXPECT_FALSE(std::filesystem::exists(HostFile()));
        if (!c.refused) {
            EXPECT_FALSE(refused);
            ASSERT_TRUE(results.has_value());
            EXPECT_EQ(frame.Children().size(), ++windows);
            EXPECT_EQ(boxes.count(), 0u) << boxes.last();
            continue;
        }
        PumpUntil([this] { return boxes.count() > 0; }, 10);
        EXPECT_TRUE(refused);
        EXPECT_FALSE(results.has_value());
        EXPECT_EQ(frame.Children().size(), windows);
        const auto largest = std::max_element(c.counts.begin(), c.counts.end());
        char why[160];
        std::snprintf(why, sizeof why, "(the largest is %g, in channel %d)", static_cast<double>(*largest),
                      static_cast<int>(largest - c.counts.begin()));
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last(), "The host data file \"" + HostFile() +
                                    "\" holds no whole count: every channel holds less than one cell " + why +
                                    ", so there are no cells to analyse. Nothing was imported.");
    }
}

// ---------------------------------------------------------------------------------------------
// A link that stays up and bounded, whatever its peers do
// ---------------------------------------------------------------------------------------------

// Connections that say nothing, many at once: those over the cap are cut off at once, the rest
// once they have not connected in time, and the host still gets in afterwards.
TEST_F(HostLinkTest, AFloodOfSilentPeersLeavesRoomForTheHost) {
    Start();
    constexpr int kFlood = 24;
    int connected = 0, cutAtOnce = 0, cutLater = 0;
    bool hostServed = false;
    RunHost([&] {
        const QString path = platform::LinkSocketPath("TARLON");
        std::vector<std::unique_ptr<QLocalSocket>> flood;
        for (int i = 0; i < kFlood; ++i) {
            auto socket = std::make_unique<QLocalSocket>();
            socket->connectToServer(path);
            if (socket->waitForConnected(2000)) flood.push_back(std::move(socket));
        }
        connected = static_cast<int>(flood.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (auto& s : flood) {
            if (s->state() != QLocalSocket::ConnectedState || s->waitForDisconnected(150)) ++cutAtOnce;
        }
        const QDeadlineTimer later(8000);
        for (auto& s : flood) {
            if (s->state() == QLocalSocket::ConnectedState &&
                s->waitForDisconnected(static_cast<int>(std::max<qint64>(1, later.remainingTime()))))
                ++cutLater;
        }
        hostpeer::HostConversation host;
        hostServed = host.Open() && host.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}).has_value();
    }, 60);
    EXPECT_EQ(connected, kFlood);
    EXPECT_EQ(cutAtOnce, kFlood - static_cast<int>(HostLink::kMaxPeers));
    EXPECT_EQ(cutLater, static_cast<int>(HostLink::kMaxPeers));
    EXPECT_TRUE(hostServed);
}

// A processor too busy to run the program for seconds at a time (a long fit on a loaded machine)
// is no silence of the host's: a host that connected and spoke while the program could not look
// is answered once it can, and a peer that really said nothing is still cut off.
TEST_F(HostLinkTest, AHostThatSpokeWhileTheProgramWasBusyIsAnswered) {
    Start();
    std::optional<LinkFrame> answer;
    bool silentCut = false;
    RunHost([&] {
        const QString path = platform::LinkSocketPath("TARLON");
        QLocalSocket silent;
        silent.connectToServer(path);
        platform::LinkClient host(15000);
        if (!silent.waitForConnected(2000) || !host.ConnectTo("TARLON")) return;
        // Both are taken before the program stops looking.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The program's thread is held longer than a silent peer is given to say who it is.
        QMetaObject::invokeMethod(qApp, [] { std::this_thread::sleep_for(std::chrono::milliseconds(HostLink::kIntroductionMs + 1500)); },
                                  Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        answer = host.Call(LinkFrame{LinkType::Connect, "TARLON", "Data", 0, 0, {}});
        silentCut = silent.state() != QLocalSocket::ConnectedState || silent.waitForDisconnected(5000);
    }, 60);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, LinkType::Ack);
    EXPECT_EQ(answer->x, 1);
    EXPECT_TRUE(silentCut);
}

// Frames: a burst of requests in one write is answered whole, without the peer sending more; a
// frame longer than any request ends that peer only; the host's messages count only within a
// conversation.
TEST_F(HostLinkTest, FramesAreAnsweredWholeBoundedAndOnlyWithinAConversation) {
    CTarlonApp& app = Start();
    constexpr int kBurst = 1500;
    int answered = 0;
    std::optional<LinkFrame> messageBeforeConnect, messageAfterConnect;
    bool longFramePeerCut = false, othersServed = false;
    RunHost([&] {
        hostpeer::HostConversation stranger;
        if (!stranger.Link().ConnectTo("TARLON")) return;
        messageBeforeConnect = stranger.Link().Call(LinkFrame{LinkType::Message, {}, {}, WM_HOST_DATA_READY, 0, {}});

        hostpeer::HostConversation host;
        if (!host.Open()) return;
        QByteArray burst;
        for (int i = 0; i < kBurst; ++i) burst += platform::EncodeFrame(LinkFrame{LinkType::AdvStop, "PCX", {}, 2, 0, {}});
        QLocalSocket raw;
        raw.connectToServer(platform::LinkSocketPath("TARLON"));
        if (!raw.waitForConnected(2000)) return;
        raw.write(platform::EncodeFrame(LinkFrame{LinkType::Connect, "TARLON", "Data", 0, 0, {}}));
        raw.write(burst);
        raw.waitForBytesWritten(5000);
        QByteArray in;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answered < kBurst + 1 && std::chrono::steady_clock::now() < until) {
            if (raw.bytesAvailable() == 0) raw.waitForReadyRead(100);
            in += raw.readAll();
            bool bad = false;
            while (platform::TakeFrame(in, bad)) ++answered;
        }
        --answered;  // the Connect's answer

        // A frame that says it is 4 MiB long, of which a quarter comes.
        QLocalSocket greedy;
        greedy.connectToServer(platform::LinkSocketPath("TARLON"));
        if (greedy.waitForConnected(2000)) {
            QByteArray header;
            const std::uint32_t n = platform::kMaxLinkFrame;
            header.append(reinterpret_cast<const char*>(&n), 4);
            greedy.write(header + QByteArray(1024 * 1024, 'x'));
            greedy.waitForBytesWritten(2000);
            longFramePeerCut = greedy.state() != QLocalSocket::ConnectedState || greedy.waitForDisconnected(3000);
        }
        othersServed = host.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}).has_value();
        messageAfterConnect = host.Link().Call(LinkFrame{LinkType::Message, {}, {}, WM_HOST_DATA_READY, 0, {}});
    });
    ASSERT_TRUE(messageBeforeConnect.has_value());
    EXPECT_EQ(messageBeforeConnect->x, 0u);
    ASSERT_TRUE(messageAfterConnect.has_value());
    EXPECT_EQ(messageAfterConnect->x, 1u);
    EXPECT_EQ(answered, kBurst);
    EXPECT_TRUE(longFramePeerCut);
    EXPECT_TRUE(othersServed);
    // Only the connected host's "data ready" reached the program: one import of the empty host
    // buffer, refused with one message.
    PumpUntil([&] { return boxes.count() >= 1; }, 5);
    QApplication::processEvents();
    EXPECT_EQ(boxes.count(), 1u) << boxes.last();
    EXPECT_EQ(app.m_pMainWnd->Children().size(), 0u);
}

namespace {
int HighestOpenDescriptor() {
    int highest = 2;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        highest = std::max(highest, std::atoi(e.path().filename().c_str()));
    }
    return highest;
}
}  // namespace

// With no descriptor left when a peer comes, the accept fails and the server stops listening:
// the program listens again as soon as it can, so the host can connect again.
TEST_F(HostLinkTest, LinkListensAgainAfterTheServerFailed) {
    CTarlonApp& app = Start();
    HostLink& link = *app.m_pMainWnd->Link();
    ASSERT_TRUE(link.ServerReady());
    QLocalSocket peer;
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(HighestOpenDescriptor() + 16);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    ASSERT_FALSE(fillers.empty());
    ::close(fillers.back());
    fillers.pop_back();
    // The peer takes the last descriptor; the program's accept finds none.
    peer.connectToServer(platform::LinkSocketPath("TARLON"));
    const bool peerConnected = peer.waitForConnected(1000);
    PumpUntil([&] { return !link.ServerReady(); }, 2);
    const bool stopped = !link.ServerReady();
    for (int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(peerConnected);
    ASSERT_TRUE(stopped);

    PumpUntil([&] { return link.ServerReady(); }, 5);
    EXPECT_TRUE(link.ServerReady());
    EXPECT_TRUE(HostOpens());
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();
}

// Without a link folder given, the program and the host meet in the user's own cache folder, not
// in the shared temporary folder where another user may take the name first.
TEST_F(HostLinkTest, WithoutAGivenFolderTheLinkIsInTheUsersHome) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string savedCache = cache ? cache : "";
    ::unsetenv("TARLON_LINK_DIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
    std::filesystem::create_directories(tmp.file("home"));
    ::setenv("HOME", tmp.file("home").c_str(), 1);
    // What another user could have made first under the old shared name.
    const std::string shared =
        (std::filesystem::temp_directory_path() / ("tarlon-link-" + std::to_string(::getuid()))).string();
    WriteFileBytes(shared, "taken");

    CTarlonApp& app = Start();
    const bool ready = app.m_pMainWnd->Link()->ServerReady();
    const QString path = platform::LinkSocketPath("TARLON");
    const bool opened = HostOpens();
    std::filesystem::remove(shared);
    if (savedRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
    else ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    if (savedHome.empty()) ::unsetenv("HOME");
    else ::setenv("HOME", savedHome.c_str(), 1);
    if (!savedCache.empty()) ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);

    EXPECT_TRUE(ready);
    EXPECT_EQ(path.toStdString(), tmp.file("home") + "/.cache/tarlon-link/TARLON");
    EXPECT_TRUE(opened);
    struct stat st {};
    ASSERT_EQ(::stat((tmp.file("home") + "/.cache/tarlon-link").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

// A refused host histogram is the host's failure only: the user's window keeps its title, its
// place and its analysis, the message names the host data file, and the host's AutoFit and
// results requests that follow get nothing (no fit of the user's window, no user's results); a
// histogram of the host's imported later is served again.
TEST_F(HostLinkTest, ARefusedHostHistogramLeavesTheUsersWindowAlone) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    app.m_fnFindHostProcess = [] { return true; };
    CTarlonDoc* mine = FittedHistogram(frame, "Mine");
    ASSERT_NE(mine, nullptr);
    platform::CChildFrame* child = frame.MDIGetActive();
    child->showNormal();
    QApplication::processEvents();
    const QRect mainPlace = frame.geometry();
    const Qt::WindowStates mainState = frame.windowState();
    const int fitDone = mine->m_bAutoFitDone;
    boxes.clear();

    // No counts at all.
    const std::vector<float> empty(513, 0.0f);
    WriteFileBytes(HostFile(), hostpeer::HostRecord(hostpeer::kNewDocument, empty));
    app.PollHostDataFile();
    QApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(HostFile()));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_NE(boxes.last().find(HostFile()), std::string::npos) << boxes.last();
    EXPECT_EQ(boxes.last().find("Mine"), std::string::npos) << boxes.last();

    // The host goes on as if its histogram were taken: AutoFit, then the results.
    std::optional<LinkFrame> autoFit, results;
    RunHost([&] {
        hostpeer::HostConversation host;
        if (!host.Open()) return;
        autoFit = host.Link().Call(LinkFrame{LinkType::AdvStart, "AUTOFITRESULT", {}, 1, 0, {}});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        results = host.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}});
    });
    PumpUntil([] { return false; }, 1);
    ASSERT_TRUE(autoFit.has_value());
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(results->type, LinkType::Ack);  // no data
    EXPECT_EQ(results->x, 0u);
    EXPECT_EQ(frame.Children().size(), 1u);
    EXPECT_EQ(mine->GetTitle(), "Mine");
    EXPECT_EQ(mine->m_bFitAllConfidenceModels, 0);
    EXPECT_EQ(mine->m_bAutoFitDone, fitDone);
    EXPECT_FALSE(child->isMaximized());
    EXPECT_EQ(frame.windowState(), mainState);
    EXPECT_EQ(frame.geometry(), mainPlace);
    EXPECT_EQ(g_nHostDocsOpened, 0);

    // The host's next histogram is taken, fitted and its results sent.
    std::vector<float> counts(513, 0.0f);
    for (int c = 0; c < 256; ++c) counts[static_cast<std::size_t>(c)] = static_cast<float>(mine->m_pResultBlock->Curve[kRawHistogram](c + 1));
    WriteFileBytes(HostFile(), hostpeer::HostRecord(hostpeer::kNewDocument, counts));
    app.PollHostDataFile();
    QApplication::processEvents();
    ASSERT_EQ(frame.Children().size(), 2u) << boxes.last();
    RunHost([&] {
        hostpeer::HostConversation host;
        if (!host.Open() || !host.AskAutoFit()) return;
        results = host.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}});
        for (int i = 0; i < 50 && results && results->type != LinkType::Data; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            results = host.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}});
        }
    });
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(results->type, LinkType::Data);
    EXPECT_EQ(mine->m_bAutoFitDone, fitDone);
}

// ---------------------------------------------------------------------------------------------
// One program per link name, a link nobody can hold for good
// ---------------------------------------------------------------------------------------------

// Every message shown, one a line.
std::string AllTexts(const platform::ScriptedMessageBoxes& boxes) {
    std::string all;
    for (const auto& m : boxes.messages()) all += m.text + "\n";
    return all;
}

// Whether a peer that connects to the name now reaches `server` (it holds the connection).
bool NameLeadsTo(QLocalServer& server) {
    // What reached it before (the program's own look at the name) does not count.
    for (int i = 0; i < 100 && server.waitForNewConnection(0); ++i) {
        while (QLocalSocket* s = server.nextPendingConnection()) delete s;
    }
    QLocalSocket probe;
    probe.connectToServer(platform::LinkSocketPath("TARLON"));
    if (!probe.waitForConnected(1000)) return false;
    const bool reached = server.waitForNewConnection(1000);
    while (QLocalSocket* s = server.nextPendingConnection()) delete s;
    return reached;
}

// Another program answers on the name when this one starts: the name is left to it, the user is
// told the link could not be made, and once that program has gone this one takes the name.
TEST_F(HostLinkTest, AnotherProgramsNameIsNeverTaken) {
    QLocalServer first;
    ASSERT_TRUE(first.listen(platform::LinkSocketPath("TARLON")));
    // Started by hand: the start-up's own messages are what this test reads.
    CTarlonApp& app = TarlonApp();
    ASSERT_TRUE(app.InitInstance(""));
    ASSERT_NE(app.m_pMainWnd, nullptr);
    HostLink& link = *app.m_pMainWnd->Link();
    EXPECT_TRUE(NameLeadsTo(first));
    EXPECT_FALSE(link.ServerReady());
    EXPECT_NE(AllTexts(boxes).find("Could not initialize Tarlon as DDE server!"), std::string::npos) << AllTexts(boxes);

    // The first program ends, its name with it.
    first.close();
    PumpUntil([&] { return link.ServerReady(); }, 5);
    ASSERT_TRUE(link.ServerReady());
    EXPECT_TRUE(HostOpens());
}

// A listening program whose name is taken over (by a program that renames its socket over it) or
// removed (by such a program's end) notices: it says once that the link is gone while the name
// is another's, and listens again as soon as the name is free.
TEST_F(HostLinkTest, AProgramWhoseNameIsTakenOrRemovedNoticesIt) {
    CTarlonApp& app = Start();
    HostLink& link = *app.m_pMainWnd->Link();
    ASSERT_TRUE(link.ServerReady());
    const std::string path = platform::LinkSocketPath("TARLON").toStdString();

    // Removed: listened on again, without a word.
    std::filesystem::remove(path);
    PumpUntil([&] { return std::filesystem::exists(path); }, 5);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(boxes.count(), 0u) << boxes.last();

    // Taken over: said once, however long it lasts.
    {
        QLocalServer second;
        second.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(second.listen(QString::fromStdString(path)));
        PumpUntil([&] { return boxes.count() > 0; }, 5);
        PumpUntil([] { return false; }, 2);
        EXPECT_EQ(boxes.count(), 1u) << AllTexts(boxes);
        EXPECT_NE(boxes.last().find("host link"), std::string::npos) << boxes.last();
        EXPECT_TRUE(NameLeadsTo(second));
    }
    // The other program ended (its name went with it): this one is found again.
    PumpUntil([&] { return link.ServerReady() && std::filesystem::exists(path); }, 5);
    EXPECT_TRUE(HostOpens());
}

// Four peers that connect and then say nothing (one with an unfinished request) hold every place:
// the host gets in at once, and while the host talks, newcomers take the silent peers' places and
// then each other's, never the host's.
TEST_F(HostLinkTest, QuietPeersCannotLockTheHostOut) {
    Start();
    bool hostServed = false, hostStillServed = false;
    int newcomersIn = 0, quietCut = 0;
    RunHost([&] {
        std::vector<std::unique_ptr<platform::LinkClient>> quiet;
        for (std::size_t i = 0; i + 1 < HostLink::kMaxPeers; ++i) {
            auto peer = std::make_unique<platform::LinkClient>(2000);
            if (!peer->ConnectTo("TARLON")) return;
            if (!peer->Call(LinkFrame{LinkType::Connect, "TARLON", "Data", 0, 0, {}})) return;
            quiet.push_back(std::move(peer));
        }
        // The fourth connects, then leaves a 64 KiB request half sent.
        QLocalSocket unfinished;
        unfinished.connectToServer(platform::LinkSocketPath("TARLON"));
        if (!unfinished.waitForConnected(1000)) return;
        QByteArray partial = platform::EncodeFrame(LinkFrame{LinkType::Connect, "TARLON", "Data", 0, 0, {}});
        const std::uint32_t length = HostLink::kMaxPeerRequest;
        partial.append(reinterpret_cast<const char*>(&length), 4);
        partial.append(QByteArray(32 * 1024, 'x'));
        unfinished.write(partial);
        unfinished.waitForBytesWritten(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

        hostpeer::HostConversation host(3000);
        hostServed = host.Open() && host.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}).has_value();
        // Newcomers while the host talks: the three silent peers left make room, then the newcomer
        // that came first, never the host.
        std::vector<std::unique_ptr<hostpeer::HostConversation>> newcomers;
        for (int i = 0; i < 4; ++i) {
            host.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}});
            auto peer = std::make_unique<hostpeer::HostConversation>(1000);
            if (peer->Open()) ++newcomersIn;
            newcomers.push_back(std::move(peer));
        }
        hostStillServed = host.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}).has_value();
        for (auto& q : quiet) quietCut += q->Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}) ? 0 : 1;
        quietCut += unfinished.state() != QLocalSocket::ConnectedState || unfinished.waitForDisconnected(1000) ? 1 : 0;
    }, 60);
    EXPECT_TRUE(hostServed);
    EXPECT_EQ(newcomersIn, 4);
    EXPECT_TRUE(hostStillServed);
    EXPECT_EQ(quietCut, static_cast<int>(HostLink::kMaxPeers));
}

// A Register naming a service that takes the connection and never answers: the program goes on
// serving its other peers while the Register waits, which is answered "not connected" in the end.
// The other peer's answer comes while the Register still waits (no clock decides it: the program
// holds the service's connection when the other asks, and the Register's answer is looked at when
// the other's has come).
TEST_F(HostLinkTest, ARegisterNeverHoldsUpTheProgram) {
    Start();
    std::atomic<bool> listening{false}, held{false}, stop{false}, registerAnswered{false};
    std::thread silent([&] {
        QLocalServer server;
        if (!platform::ListenOnService(server, "SrvrDDE")) return;
        listening = true;
        std::vector<QLocalSocket*> kept;
        while (!stop) {
            if (server.waitForNewConnection(50)) {
                kept.push_back(server.nextPendingConnection());
                held = true;
            }
        }
        for (QLocalSocket* s : kept) delete s;
    });
    std::optional<LinkFrame> registered;
    bool otherAnswered = false, registerWaitedMeanwhile = false, serviceHeld = false;
    RunHost([&] {
        for (int i = 0; i < 200 && !listening; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::thread announcer([&] {
            hostpeer::HostConversation host(8000);
            if (host.Open()) registered = host.Link().Call(LinkFrame{LinkType::Register, "SrvrDDE", "SrvrDDE", 0, 0, {}});
            registerAnswered = true;
        });
        // The Register is in hand: the program has reached the silent service.
        for (int i = 0; i < 400 && !held && !registerAnswered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        serviceHeld = held && !registerAnswered;
        hostpeer::HostConversation other(5000);
        otherAnswered = other.Open() && other.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}).has_value();
        registerWaitedMeanwhile = !registerAnswered;
        announcer.join();
    }, 30);
    stop = true;
    silent.join();
    ASSERT_TRUE(serviceHeld) << "the Register never reached the silent service";
    EXPECT_TRUE(otherAnswered);
    EXPECT_TRUE(registerWaitedMeanwhile) << "the other peer was answered only after the Register";
    ASSERT_TRUE(registered.has_value());
    EXPECT_EQ(registered->x, 0u);
    EXPECT_FALSE(TarlonApp().m_pMainWnd->Link()->HostConnected());
}

// Data objects: a peer may hold a few, all peers together a few more. A third peer asking when all
// are held gets them: of the two holding the most, the one that asked least recently is cut off,
// its objects with it. What one gives back it may take again; the count never comes near a limit
// of its type.
TEST_F(HostLinkTest, DataObjectsAreLimitedPerPeerAndInAll) {
    Start();
    const std::string classId = kDataObjectClassId1;
    std::vector<int> made(3, 0);
    std::vector<std::uint32_t> firstHandle(3, 0);
    bool firstCut = false, laterMade = false;
    RunHost([&] {
        std::vector<std::unique_ptr<platform::LinkClient>> peers;
        for (int p = 0; p < 3; ++p) {
            auto peer = std::make_unique<platform::LinkClient>(3000);
            if (!peer->ConnectTo("TARLON")) return;
            peers.push_back(std::move(peer));
        }
        for (int p = 0; p < 3; ++p) {
            for (int i = 0; i < 20; ++i) {
                const auto r = peers[static_cast<std::size_t>(p)]->Call(LinkFrame{LinkType::CreateInstance, classId, {}, 0, 0, {}});
                if (r && r->x == 0) {
                    ++made[static_cast<std::size_t>(p)];
                    if (firstHandle[static_cast<std::size_t>(p)] == 0) firstHandle[static_cast<std::size_t>(p)] = r->y;
                }
            }
        }
        firstCut = !peers[0]->Call(LinkFrame{LinkType::Release, {}, {}, 0, firstHandle[0], {}}).has_value();
        peers[1]->Call(LinkFrame{LinkType::Release, {}, {}, 0, firstHandle[1], {}});
        const auto r = peers[1]->Call(LinkFrame{LinkType::CreateInstance, classId, {}, 0, 0, {}});
        laterMade = r && r->x == 0;
    });
    EXPECT_EQ(made[0], static_cast<int>(HostLink::kMaxPeerObjects));
    EXPECT_EQ(made[1], kMaxServerObjects - static_cast<int>(HostLink::kMaxPeerObjects));
    EXPECT_EQ(made[2], static_cast<int>(HostLink::kMaxPeerObjects));
    EXPECT_TRUE(firstCut);
    EXPECT_TRUE(laterMade);
    // The peers are gone: their objects with them.
    PumpUntil([] { return g_nServerObjects == 0; }, 10);
    EXPECT_EQ(g_nServerObjects, 0);
}

// The messages other programs send: taken only within a conversation, then acted on.
TEST_F(HostLinkTest, TheOtherProgramsMessagesAreTakenWithinAConversation) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    ASSERT_NE(PasteHistogram(frame, "Left"), nullptr);
    ASSERT_NE(PasteHistogram(frame, "Right"), nullptr);
    // The user moves the windows about.
    for (platform::CChildFrame* child : frame.Children()) child->setGeometry(10, 10, 200, 150);
    QApplication::processEvents();
    int batchesStarted = 0;
    Shell().startBatch = [&batchesStarted] { ++batchesStarted; };
    std::vector<std::uint32_t> outside, inside;
    RunHost([&] {
        hostpeer::HostConversation stranger;
        if (stranger.Link().ConnectTo("TARLON")) {
            for (std::uint32_t m : {WM_OPEN_HOST_FILES, WM_POKE_SAVE_FILE, WM_TILE_WINDOWS}) {
                const auto a = stranger.Link().Call(LinkFrame{LinkType::Message, {}, {}, m, 0, {}});
                outside.push_back(a ? a->x : 99);
            }
        }
        hostpeer::HostConversation host;
        if (!host.Open()) return;
        for (std::uint32_t m : {WM_OPEN_HOST_FILES, WM_POKE_SAVE_FILE, WM_TILE_WINDOWS})
            inside.push_back(host.SendMessage(m) ? 1 : 0);
    });
    QApplication::processEvents();
    EXPECT_EQ(outside, (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_EQ(inside, (std::vector<std::uint32_t>{1, 1, 1}));
    EXPECT_EQ(batchesStarted, 1);
    // Tiled side by side.
    const std::vector<platform::CChildFrame*> children = frame.Children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_NE(children[0]->geometry().left(), children[1]->geometry().left());
    EXPECT_GT(children[0]->geometry().height(), 150);
}

// ---------------------------------------------------------------------------------------------
// A refused host histogram, while its message is still open
// ---------------------------------------------------------------------------------------------

namespace {
// Runs the command-line host with `args` to its end; its exit code (-1 when it could not run) and
// what it wrote.
struct HostRun {
    int exitCode = -1;
    std::string said;
    long long ms = -1;
};
HostRun RunHostTool(const std::vector<std::string>& args, const std::string& outputFile) {
    std::vector<char*> argv;
    std::string program = TARLON_HOST_TOOL;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    HostRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    }
    run.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    run.said = ReadFileBytes(outputFile);
    return run;
}
}  // namespace

// A clean one-cycle histogram of 256 channels whose counts end below channel 128, sent by the
// command-line host with an AutoFit and read back, and the same counts opened as an ASCII file and
// fitted with F7: both roads analyse the same channels on the same page and give the same figures,
// on the page and in the host's record, and the figures are the histogram's.
TEST_F(HostLinkTest, TheHostsAutoFitOfAHistogramIsTheFileRoadsOfTheSameCounts) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    // Two generated histograms, and the real G2/M-rich RPE culture whose model shown misses its
    // G2/M top: the host's page grades it as the file's page does and names that peak.
    const struct {
        double pctG2;
        const char* real = nullptr;
    } cases[] = {{10.0}, {18.0}, {0.0, "rpe-6h.256.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.real ? c.real : std::to_string(c.pctG2));
        testsupport::HistogramSpec shape;
        shape.channels = 256;
        shape.totalEvents = 20000;
        shape.populations[0] =
            testsupport::Population{.g1Mean = 50, .cv = 4.0, .pctG1 = 85.0 - c.pctG2, .pctS = 15, .pctG2 = c.pctG2};
        shape.seed = 11;
        const testsupport::SyntheticHistogram h = testsupport::MakeHistogram(shape);
        std::string counts = std::string(TARLON_SHARED_DATA_DIR) + "/hist/" + (c.real ? c.real : "");
        if (c.real == nullptr) {
            std::string text;
            for (double v : h.counts) text += std::to_string(static_cast<long long>(v)) + "\n";
            counts = tmp.file("counts" + std::to_string(static_cast<int>(c.pctG2)) + ".txt");
            WriteFileBytes(counts, text);
        }

        HostRun run;
        RunHost([&] {
            run = RunHostTool({"--protocol-dir", tmp.file("protocol"), "--send", counts, "--autofit", "--result", "--out",
                               tmp.file("blocks.bin"), "--wait", "60"},
                              tmp.file("host.txt"));
        }, 90);
        ASSERT_EQ(run.exitCode, 0) << run.said;
        const QByteArray sent = QByteArray::fromStdString(ReadFileBytes(tmp.file("blocks.bin")));
        ASSERT_EQ(sent.size(), 318080);
        CTarlonDoc* host = ActiveDoc(frame);
        ASSERT_NE(host, nullptr);
        ASSERT_EQ(host->GetTitle(), "Lumora");

        // The first file opened beside the host's window asks whether to close the earlier
        // windows: Proceed, with nothing ticked, keeps them.
        {
            const KeepEarlierWindows keep;
            OpenWithDialog(frame, counts, "ASCII (*)");
        }
        CTarlonDoc* file = ActiveDoc(frame);
        ASSERT_NE(file, nullptr) << AllTexts(boxes);
        ASSERT_NE(file, host);
        frame.UpdateCommandUI();
        ASSERT_TRUE(frame.RunCommand(cmd::ID_AUTOFIT));
        QApplication::processEvents();

        // The same channels analysed (before: the file's one fewer, its last count held back as a
        // plain list's trailer), on the same page.
        EXPECT_EQ(host->m_pHistData->NumChannels, file->m_pHistData->NumChannels);
        EXPECT_EQ(host->m_pAnalysisRange->FirstChan, file->m_pAnalysisRange->FirstChan);
        EXPECT_EQ(host->m_pAnalysisRange->LastChan, file->m_pAnalysisRange->LastChan);
        EXPECT_EQ(host->m_nXStart, file->m_nXStart);
        EXPECT_EQ(host->m_nXFullScale, file->m_nXFullScale);
        EXPECT_EQ(host->m_nXFullScale, 256);
        // The same figures, to the last digit: the host's record, its page and the file's page
        // (before: every chi-square a few tenths of a percent apart, from the one channel more).
        const QByteArray filePage(reinterpret_cast<const char*>(file->m_pResultBlock), sizeof(ResultBlock));
        const QByteArray hostPage(reinterpret_cast<const char*>(host->m_pResultBlock), sizeof(ResultBlock));
        ASSERT_TRUE(hostpeer::PhasesOfResult(sent)) << run.said;
        EXPECT_EQ(hostpeer::PanelLinesOfResult(sent), hostpeer::PanelLinesOfResult(hostPage));
        EXPECT_EQ(hostpeer::PanelLinesOfResult(sent), hostpeer::PanelLinesOfResult(filePage));
        const auto interpretation = [](const CTarlonDoc* doc) {
            std::vector<std::string> lines;
            for (int i = 1; i <= doc->m_pResultBlock->InterpLineCount && i <= 10; ++i)
                lines.emplace_back(TextView(doc->m_pResultBlock->InterpLines(i)));
            return lines;
        };
        EXPECT_FALSE(interpretation(file).empty());
        EXPECT_EQ(interpretation(host), interpretation(file));
        const auto* record = reinterpret_cast<const ResultBlock*>(sent.constData());
        for (int i = 0; i < 15; ++i) EXPECT_EQ(record->cDdeData[i], file->m_pResultBlock->cDdeData[i]) << i;
        const CycleStats& hs = *host->m_pCycleStats;
        const CycleStats& fs = *file->m_pCycleStats;
        for (int i = 1; i <= 31; ++i) EXPECT_EQ(hs.Row(i), fs.Row(i)) << "statistics row " << i;
        EXPECT_EQ(hs.dblRowChiSquare, fs.dblRowChiSquare);
        EXPECT_EQ(hs.dblRowPctAggregates, fs.dblRowPctAggregates);
        EXPECT_EQ(hs.dblRowPctDebris, fs.dblRowPctDebris);
        EXPECT_EQ(hs.dblTotalPctS, fs.dblTotalPctS);
        EXPECT_EQ(hs.TotalCells, fs.TotalCells);
        for (int slot = 1; slot <= 6; ++slot) {
            EXPECT_EQ(host->m_pModelStats->SlotChiSquare(slot), file->m_pModelStats->SlotChiSquare(slot)) << slot;
        }
        const auto fromHost = hostpeer::PhasesOfResult(sent);
        if (c.real != nullptr) {
            const std::vector<std::string> lines = interpretation(host);
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Note: 4C peak not fitted, "), lines.end());
            continue;
        }
        // And they are the histogram's.
        EXPECT_NEAR(fromHost->g2, h.populations[0].pctG2, 2.0) << run.said;
        EXPECT_NEAR(fromHost->s, h.populations[0].pctS, 3.0) << run.said;
    }
}

// The command-line host given more counts than the host data file carries (channels 0 to 512):
// the 1024-channel histogram of rpe-6h is refused, saying how many of its cells lie past channel
// 512, and nothing is sent (before: channels 0 to 512 were sent, and 568 of its 5425 cells lost
// without a word). A longer list whose counts past channel 512 are all 0 loses nothing and is
// sent, as is the 256-channel histogram of the same cells.
TEST_F(HostLinkTest, TheCommandLineHostRefusesAListWhoseCountsPastChannel512WouldBeLost) {
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    app.m_fnFindHostProcess = [] { return true; };
    const std::string hist = std::string(TARLON_SHARED_DATA_DIR) + "/hist/";
    const std::string padded = tmp.file("rpe-6h.600.txt");
    std::string zeros;
    for (int i = 0; i < 344; ++i) zeros += "0\n";
    WriteFileBytes(padded, ReadFileBytes(hist + "rpe-6h.256.txt") + "\n" + zeros);
    const struct {
        std::string counts;
        bool sent;
    } cases[] = {{hist + "rpe-6h.1024.txt", false}, {padded, true}, {hist + "rpe-6h.256.txt", true}};
    std::size_t windows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counts);
        HostRun run;
        RunHost([&] {
            run = RunHostTool({"--protocol-dir", tmp.file("protocol"), "--send", c.counts, "--wait", "30"},
                              tmp.file("host.txt"));
        }, 60);
        QApplication::processEvents();
        EXPECT_FALSE(std::filesystem::exists(HostFile()));
        if (c.sent) {
            EXPECT_EQ(run.exitCode, 0) << run.said;
            EXPECT_EQ(frame.Children().size(), ++windows);
            EXPECT_EQ(ActiveDoc(frame)->m_pHistData->TotalEvents, 5425);
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << run.said;
        EXPECT_EQ(frame.Children().size(), windows);
        EXPECT_EQ(run.said, "tarlonhost: " + c.counts +
                                " holds 1024 counts, but the host data file carries only channels 0 to 512: 568 of its "
                                "5425 cells lie past channel 512 and would be lost. Nothing was sent; combine "
                                "neighbouring channels into 513 counts or fewer and send those.\n");
    }
}

// The user's own histogram file is open and not fitted yet. The host sends a histogram without a
// single count and asks for an AutoFit and the results, as `tarlonhost` does, three times over,
// while the message of the first refusal is left open (nobody at the screen). Each time the host
// learns at once that no results will come; the user's window is never fitted and no window is
// made; the same refusal is shown once while its message is open.
TEST_F(HostLinkTest, ARefusedHostHistogramNeverReachesTheUsersWindowWhileItsMessageShows) {
    const std::string a01 = tmp.file("A01-A01.fcs");
    ASSERT_TRUE(testsupport::WriteDnaHistogramFile(std::string(TARLON_SHARED_DATA_DIR) + "/fcs/dna/A01-A01",
                                                   "FITC-A", a01));
    CTarlonApp& app = Start();
    CMainFrame& frame = *app.m_pMainWnd;
    OpenWithDialog(frame, a01);
    CTarlonDoc* mine = ActiveDoc(frame);
    ASSERT_NE(mine, nullptr) << AllTexts(boxes);
    ASSERT_EQ(frame.Children().size(), 1u);
    const int state = mine->m_pStates->states;
    const int fitDone = mine->m_bAutoFitDone;
    const std::string title = mine->GetTitle();
    boxes.clear();
    std::string zeros;
    for (int c = 0; c < 256; ++c) zeros += "0 ";
    const std::string zero = tmp.file("zero.txt");
    WriteFileBytes(zero, zeros);

    boxes.HoldNextOpen(20000);
    std::vector<HostRun> runs;
    std::vector<bool> messageOpen;
    RunHost([&] {
        for (int run = 1; run <= 3; ++run) {
            runs.push_back(RunHostTool({"--protocol-dir", tmp.file("protocol"), "--send", zero, "--autofit", "--result",
                                        "--wait", "15"},
                                       tmp.file("host" + std::to_string(run) + ".txt")));
            messageOpen.push_back(boxes.showing());
        }
    }, 90);
    PumpUntil([&] { return !boxes.showing(); }, 30);
    ASSERT_EQ(runs.size(), 3u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].exitCode, 1) << i << runs[i].said;
        EXPECT_NE(runs[i].said.find("refused the histogram:"), std::string::npos) << i << runs[i].said;
        EXPECT_LT(runs[i].ms, 4000) << i;
        EXPECT_TRUE(messageOpen[i]) << i;
    }
    ASSERT_EQ(boxes.count(), 1u) << AllTexts(boxes);
    EXPECT_NE(boxes.last().find(HostFile() + "\" holds no counts"), std::string::npos) << boxes.last();
    EXPECT_EQ(frame.Children().size(), 1u);
    EXPECT_EQ(ActiveDoc(frame), mine);
    EXPECT_EQ(mine->m_bAutoFitDone, fitDone);
    EXPECT_EQ(mine->m_pStates->states, state);
    EXPECT_EQ(mine->GetTitle(), title);

    // Once the message is answered, the next refusal shows again.
    RunHost([&] {
        runs.push_back(RunHostTool({"--protocol-dir", tmp.file("protocol"), "--send", zero, "--autofit", "--wait", "15"},
                                   tmp.file("host4.txt")));
    }, 30);
    PumpUntil([&] { return boxes.count() == 2; }, 5);
    EXPECT_EQ(runs.back().exitCode, 1) << runs.back().said;
    EXPECT_EQ(boxes.count(), 2u) << AllTexts(boxes);
    EXPECT_EQ(mine->m_bAutoFitDone, fitDone);
}

// ---------------------------------------------------------------------------------------------
// A link that keeps trying, places and objects no one peer can hold, Registers that never pile up
// ---------------------------------------------------------------------------------------------

// The message that the link has stopped, left open as nobody is at the screen: the program keeps
// trying meanwhile. Another listener holds the name for five seconds; once it has freed it, the
// host reaches the program while the message still shows. It is said once.
TEST_F(HostLinkTest, TheLinkIsFoundAgainWhileItsStoppedMessageIsLeftOpen) {
    CTarlonApp& app = Start();
    ASSERT_TRUE(app.m_pMainWnd->Link()->ServerReady());
    const std::string path = platform::LinkSocketPath("TARLON").toStdString();
    boxes.HoldNextOpen(10000);
    std::atomic<bool> messageSeen{false};
    bool reached = false, messageOpenWhenReached = false;
    long long reachedAfterFreedMs = -1;
    RunHost([&] {
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) return;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        // The other listener answers there: it takes each connection and closes it.
        const int other = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::unlink(path.c_str());
        if (other < 0 || ::bind(other, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(other, 16) != 0)
            return;
        const auto taken = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - taken < std::chrono::seconds(5)) {
            for (int c; (c = ::accept(other, nullptr, nullptr)) >= 0;) ::close(c);
            if (boxes.showing()) messageSeen = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(other);
        ::unlink(path.c_str());
        const auto freed = std::chrono::steady_clock::now();
        while (boxes.showing()) {
            hostpeer::HostConversation host(500);
            if (host.Open()) {
                reached = true;
                messageOpenWhenReached = boxes.showing();
                reachedAfterFreedMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - freed).count();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }, 40);
    PumpUntil([&] { return !boxes.showing(); }, 15);
    EXPECT_TRUE(messageSeen);
    EXPECT_TRUE(reached);
    EXPECT_TRUE(messageOpenWhenReached);
    EXPECT_LT(reachedAfterFreedMs, 3000);
    ASSERT_EQ(boxes.count(), 1u) << AllTexts(boxes);
    EXPECT_NE(boxes.last().find("The host link has stopped"), std::string::npos) << boxes.last();
    EXPECT_TRUE(app.m_pMainWnd->Link()->ServerReady());
}

namespace {
// What a peer process does on the link: it holds `places` connections (each made by a short-lived
// child that has ended by the time the program hears from it, when `byChildren`), opens each with
// `opening`, then sends `chatter` on each every `everyMs`, for `seconds` or until `cuts` of them
// were cut off or it is asked to end (SIGTERM). Its exit code is how many the program cut off.
struct PeerProcessPlan {
    int places = 1;
    bool byChildren = false;
    std::vector<LinkFrame> opening{LinkFrame{LinkType::Connect, "TARLON", "Data", 0, 0, {}}};
    LinkFrame chatter{LinkType::Request, "TEXT", {}, 1, 0, {}};
    int everyMs = 2000;
    int seconds = 60;
    int cuts = 1000;
    int readyFd = -1;  // a byte is written here once every place has sent its opening
    bool comeBack = false;  // one place, taken again the instant it is cut off, until asked to end
};

volatile sig_atomic_t peerAskedToEnd = 0;

// The peer process of a plan that comes back: it holds one place, says its opening, then its
// chatter every `everyMs`, and the instant it is cut off it connects again and says its opening
// again, until asked to end. Its exit code is how many times it was cut off (at most 250).
[[noreturn]] void ComeBackAfterEveryCut(const sockaddr_un& addr, const QByteArray& hello, const QByteArray& say,
                                        int everyMs) {
    const auto* to = reinterpret_cast<const sockaddr*>(&addr);
    const auto nowMs = [] {
        timespec t {};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    int peer = -1, cuts = 0;
    const auto comeIn = [&] {
        while (!peerAskedToEnd) {
            peer = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (peer >= 0 && ::connect(peer, to, sizeof addr) == 0 &&
                ::send(peer, hello.constData(), static_cast<size_t>(hello.size()), MSG_NOSIGNAL) >= 0)
                return;
            if (peer >= 0) ::close(peer);
            ::usleep(1000);
        }
    };
    comeIn();
    char sink[4096];
    long long tick = nowMs() + everyMs;
    while (!peerAskedToEnd) {
        pollfd in{peer, POLLIN, 0};
        const int wait = static_cast<int>(std::max<long long>(0, tick - nowMs()));
        bool cut = false;
        if (::poll(&in, 1, wait) > 0) {
            ssize_t n = 0;
            while ((n = ::recv(peer, sink, sizeof sink, MSG_DONTWAIT)) > 0) {
            }
            cut = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }
        if (!cut && nowMs() >= tick) {
            tick += everyMs;
            cut = ::send(peer, say.constData(), static_cast<size_t>(say.size()), MSG_NOSIGNAL) < 0;
        }
        if (cut) {
            ::close(peer);
            ++cuts;
            comeIn();
        }
    }
    ::_exit(std::min(cuts, 250));
}

pid_t StartPeerProcess(const std::string& path, const PeerProcessPlan& plan) {
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    QByteArray hello;
    for (const LinkFrame& f : plan.opening) hello.append(platform::EncodeFrame(f));
    const QByteArray say = platform::EncodeFrame(plan.chatter);
    // The child makes only system calls: everything it needs is made before it starts.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != plan.readyFd) ::close(fd);
    }
    struct sigaction end {};
    end.sa_handler = [](int) { peerAskedToEnd = 1; };
    ::sigaction(SIGTERM, &end, nullptr);
    if (plan.comeBack) ComeBackAfterEveryCut(addr, hello, say, plan.everyMs);
    constexpr int kMostPlaces = 8;
    const int places = std::min(plan.places, kMostPlaces);
    int peers[kMostPlaces];
    bool cut[kMostPlaces] = {};
    const auto* to = reinterpret_cast<const sockaddr*>(&addr);
    for (int i = 0; i < places; ++i) {
        peers[i] = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (peers[i] < 0) ::_exit(100);
        if (plan.byChildren) {
            // The connection is the child's; the descriptor stays here once it has ended.
            const pid_t child = ::fork();
            if (child == 0) ::_exit(::connect(peers[i], to, sizeof addr) == 0 ? 0 : 1);
            int status = 0;
            if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ::_exit(102);
        } else if (::connect(peers[i], to, sizeof addr) != 0) {
            ::_exit(100);
        }
        if (::send(peers[i], hello.constData(), static_cast<size_t>(hello.size()), MSG_NOSIGNAL) < 0) ::_exit(101);
    }
    if (plan.readyFd >= 0 && ::write(plan.readyFd, "r", 1) != 1) ::_exit(103);
    char sink[4096];
    int cutOff = 0;
    for (int tick = 0; tick < plan.seconds * 1000 / plan.everyMs && cutOff < plan.cuts && !peerAskedToEnd; ++tick) {
        ::usleep(static_cast<useconds_t>(plan.everyMs) * 1000);
        for (int i = 0; i < places; ++i) {
            if (cut[i]) continue;
            ssize_t n = 0;
            while ((n = ::recv(peers[i], sink, sizeof sink, MSG_DONTWAIT)) > 0) {
            }
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ||
                ::send(peers[i], say.constData(), static_cast<size_t>(say.size()), MSG_NOSIGNAL) < 0) {
                cut[i] = true;
                ++cutOff;
            }
        }
    }
    // A cut not yet seen at the last turn counts too.
    for (int i = 0; i < places; ++i) {
        ssize_t n = 0;
        while (!cut[i] && (n = ::recv(peers[i], sink, sizeof sink, MSG_DONTWAIT)) > 0) {
        }
        if (!cut[i] && (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))) ++cutOff;
    }
    ::_exit(cutOff);
}

int ExitCodeOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Asks the peer processes to end, handling the program's events meanwhile: their exit codes.
std::vector<int> EndPeerProcesses(const std::vector<pid_t>& pids) {
    std::vector<int> codes(pids.size(), -1);
    std::atomic<bool> ended{false};
    std::thread reaper([&] {
        for (std::size_t i = 0; i < pids.size(); ++i) {
            ::kill(pids[i], SIGTERM);
            codes[i] = ExitCodeOf(pids[i]);
        }
        ended = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reaper.join();
    return codes;
}

}  // namespace

// Four peers of another process that keep talking, whether they only answer (Acks) or ask what
// the program answers, hold every place: a newcomer still gets in, taking a place of that process,
// and while the host keeps its conversation a second newcomer takes another of theirs, never the
// host's. A newcomer of the process that holds every place takes one of its own.
TEST_F(HostLinkTest, ChattyPeersCannotLockNewcomersOut) {
    Start();
    const std::string path = platform::LinkSocketPath("TARLON").toStdString();
    const struct {
        const char* what;
        LinkFrame chatter;
    } kinds[] = {
        {"acks", LinkFrame{LinkType::Ack, {}, {}, 1, 0, {}}},
        {"requests", LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}},
    };
    for (const auto& kind : kinds) {
        // Two places are to be taken from it: the host's and a newcomer's.
        PeerProcessPlan plan;
        plan.places = 4;
        plan.chatter = kind.chatter;
        plan.everyMs = 300;
        plan.seconds = 12;
        plan.cuts = 2;
        const pid_t chatty = StartPeerProcess(path, plan);
        ASSERT_GT(chatty, 0);
        bool hostIn = false, newcomerIn = false, hostKept = false;
        RunHost([&] {
            // All four are in and have spoken.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            hostpeer::HostConversation host(5000);
            hostIn = host.Open();
            if (!hostIn) return;
            host.Link().Call(LinkFrame{LinkType::AdvStart, "TEXT", {}, 1, 0, {}});
            hostpeer::HostConversation newcomer(5000);
            newcomerIn = newcomer.Open();
            hostKept = host.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}).has_value();
        }, 30);
        std::atomic<bool> ended{false};
        int cutOff = -1;
        std::thread reaper([&] {
            cutOff = ExitCodeOf(chatty);
            ended = true;
        });
        PumpUntil([&] { return ended.load(); }, 20);
        reaper.join();
        EXPECT_TRUE(hostIn) << kind.what;
        EXPECT_TRUE(newcomerIn) << kind.what;
        EXPECT_TRUE(hostKept) << kind.what;
        EXPECT_EQ(cutOff, 2) << kind.what;
    }

    // The same process holds every place.
    bool ownNewcomerIn = false;
    RunHost([&] {
        std::vector<std::unique_ptr<QLocalSocket>> peers;
        for (std::size_t i = 0; i < HostLink::kMaxPeers; ++i) {
            auto peer = std::make_unique<QLocalSocket>();
            peer->connectToServer(QString::fromStdString(path));
            if (!peer->waitForConnected(1000)) return;
            peer->write(platform::EncodeFrame(LinkFrame{LinkType::Connect, "TARLON", "Data", 0, 0, {}}));
            peer->waitForBytesWritten(100);
            peers.push_back(std::move(peer));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        hostpeer::HostConversation newcomer(2000);
        ownNewcomerIn = newcomer.Open();
    }, 30);
    EXPECT_TRUE(ownNewcomerIn);
}

// Peers that talk hold every place, each asking for the results every 2 s as a host would: four
// peers of four processes, or four of one process whose connections its short-lived children made
// (the kernel names those ended children as the peers). The command-line host is answered beside
// them every time, and one of their places, only one, gives way to it.
TEST_F(HostLinkTest, PeersThatTalkCannotKeepTheHostOut) {
    Start();
    const std::string path = platform::LinkSocketPath("TARLON").toStdString();
    const std::string counts = HostCountsFile();
    const struct {
        const char* what;
        int processes;
        bool byChildren;
        LinkFrame chatter;
    } cases[] = {
        {"four processes asking", 4, false, LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}},
        {"four processes connecting again", 4, false, LinkFrame{LinkType::Connect, "TARLON", "Data", 0, 0, {}}},
        {"one process through its children", 1, true, LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}},
        {"one process through its children, again", 1, true, LinkFrame{LinkType::AdvStart, "TEXT", {}, 1, 0, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<pid_t> talkers;
        int ready[2] = {-1, -1};
        ASSERT_EQ(::pipe(ready), 0);
        for (int p = 0; p < c.processes; ++p) {
            PeerProcessPlan plan;
            plan.places = static_cast<int>(HostLink::kMaxPeers) / c.processes;
            plan.byChildren = c.byChildren;
            plan.chatter = c.chatter;
            plan.readyFd = ready[1];
            talkers.push_back(StartPeerProcess(path, plan));
            ASSERT_GT(talkers.back(), 0);
            // Each is in before the next comes.
            int got = 0;
            PumpUntil([&] {
                char byte = 0;
                pollfd in{ready[0], POLLIN, 0};
                if (::poll(&in, 1, 0) == 1 && ::read(ready[0], &byte, 1) == 1) ++got;
                return got == 1;
            }, 20);
            ASSERT_EQ(got, 1);
        }
        ::close(ready[0]);
        ::close(ready[1]);
        // Every place is held and each peer has spoken.
        PumpUntil([] { return false; }, 3);
        HostRun run;
        RunHost([&] {
            run = RunHostTool({"--protocol-dir", tmp.file("protocol"), "--send", counts, "--autofit", "--result", "--wait", "60"},
                              tmp.file("host.txt"));
        }, 90);
        const std::vector<int> codes = EndPeerProcesses(talkers);
        EXPECT_EQ(run.exitCode, 0) << run.said;
        EXPECT_NE(run.said.find("G1 "), std::string::npos) << run.said;
        int cut = 0;
        for (int code : codes) {
            ASSERT_GE(code, 0);
            cut += code;
        }
        EXPECT_EQ(cut, 1);
    }
}

// Four peer processes hold every place, each talking every 0.5 s and connecting again the instant
// it is cut off. The command-line host comes three times and is answered every time: the place it
// gets is not taken back by a peer that was cut to make room for it before it has asked.
TEST_F(HostLinkTest, PeersThatComeBackTheInstantTheyAreCutCannotKeepTheHostOut) {
    Start();
    const std::string path = platform::LinkSocketPath("TARLON").toStdString();
    const std::string counts = HostCountsFile();
    const struct {
        const char* what;
        LinkFrame chatter;
    } cases[] = {
        {"asking for the results", LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}},
        {"connecting again", LinkFrame{LinkType::Connect, "TARLON", "Data", 0, 0, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<pid_t> peers;
        PeerProcessPlan plan;
        plan.chatter = c.chatter;
        plan.everyMs = 500;
        plan.comeBack = true;
        for (std::size_t p = 0; p < HostLink::kMaxPeers; ++p) {
            peers.push_back(StartPeerProcess(path, plan));
            ASSERT_GT(peers.back(), 0);
        }
        // Every place is held and each peer has spoken.
        PumpUntil([] { return false; }, 3);
        for (int time = 1; time <= 3; ++time) {
            HostRun run;
            RunHost([&] {
                run = RunHostTool({"--protocol-dir", tmp.file("protocol"), "--send", counts, "--autofit", "--result", "--wait", "30"},
                                  tmp.file("host.txt"));
            }, 60);
            EXPECT_EQ(run.exitCode, 0) << "time " << time << ": " << run.said;
            EXPECT_NE(run.said.find("G1 "), std::string::npos) << "time " << time << ": " << run.said;
        }
        const std::vector<int> cuts = EndPeerProcesses(peers);
        int cut = 0;
        for (int n : cuts) {
            ASSERT_GE(n, 0);
            cut += n;
        }
        // The host's places were made by cutting them.
        EXPECT_GE(cut, 1);
    }
}

// Two peer processes take every data object the program makes and keep using them every 2 s: the
// host's object is made at once, the peer holding the most (of equals, the one that asked least
// recently) gives its objects back by being cut off, and the other keeps its own.
TEST_F(HostLinkTest, PeersThatHoardDataObjectsGiveWayToTheHostWhetherTheyTalkOrNot) {
    Start();
    const std::string path = platform::LinkSocketPath("TARLON").toStdString();
    const std::string classId = kDataObjectClassId1;
    QByteArray textContent;
    for (std::uint32_t v : {1u, 1u, 1u}) textContent.append(reinterpret_cast<const char*>(&v), 4);
    PeerProcessPlan plan;
    plan.opening.assign(HostLink::kMaxPeerObjects, LinkFrame{LinkType::CreateInstance, classId, {}, 0, 0, {}});
    plan.chatter = LinkFrame{LinkType::GetData, {}, {}, 0, 1, textContent};
    std::vector<pid_t> hoarders;
    for (int p = 0; p < 2; ++p) {
        hoarders.push_back(StartPeerProcess(path, plan));
        ASSERT_GT(hoarders.back(), 0);
        PumpUntil([p] { return g_nServerObjects == static_cast<int>(HostLink::kMaxPeerObjects) * (p + 1); }, 10);
    }
    ASSERT_EQ(g_nServerObjects, kMaxServerObjects);
    // Both have used their objects.
    PumpUntil([] { return false; }, 3);
    std::optional<LinkFrame> made, used;
    RunHost([&] {
        platform::LinkClient host(3000);
        if (!host.ConnectTo("TARLON")) return;
        made = host.Call(LinkFrame{LinkType::CreateInstance, classId, {}, 0, 0, {}});
        if (made) used = host.Call(LinkFrame{LinkType::GetData, {}, {}, 0, made->y, textContent});
    });
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(static_cast<HRESULT>(made->x), S_OK);
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(static_cast<HRESULT>(used->x), S_OK);
    EXPECT_EQ(used->data.size(), 2880);
    // The host has gone with its object; the other hoarder's are left.
    PumpUntil([] { return g_nServerObjects == static_cast<int>(HostLink::kMaxPeerObjects); }, 10);
    EXPECT_EQ(g_nServerObjects, static_cast<int>(HostLink::kMaxPeerObjects));
    const std::vector<int> codes = EndPeerProcesses(hoarders);
    EXPECT_EQ(codes[0] + codes[1], 1);
    PumpUntil([] { return g_nServerObjects == 0; }, 10);
    EXPECT_EQ(g_nServerObjects, 0);
}

// A peer queues a hundred Registers naming a service that takes the connection and never
// answers: a few wait their turn behind the first and the rest are refused at once. Meanwhile the
// host's Register, naming its own service that answers, does not wait behind them: that service
// is contacted and the conversation is made at once.
TEST_F(HostLinkTest, QueuedRegistersNeitherPileUpNorHoldUpTheHostsOwn) {
    Start();
    std::atomic<bool> silentListening{false}, answeringListening{false}, contacted{false}, stop{false};
    std::thread silent([&] {
        QLocalServer server;
        if (!platform::ListenOnService(server, "SrvrDDE")) return;
        silentListening = true;
        std::vector<QLocalSocket*> held;
        while (!stop) {
            if (server.waitForNewConnection(50)) held.push_back(server.nextPendingConnection());
        }
        for (QLocalSocket* s : held) delete s;
    });
    std::thread answering([&] {
        QLocalServer server;
        if (!platform::ListenOnService(server, "SrvrDDE.2")) return;
        answeringListening = true;
        std::vector<QLocalSocket*> held;
        QByteArray buffer;
        while (!stop) {
            if (server.waitForNewConnection(50)) held.push_back(server.nextPendingConnection());
            for (QLocalSocket* s : held) {
                if (s->waitForReadyRead(10)) buffer.append(s->readAll());
                bool bad = false;
                while (const auto f = platform::TakeFrame(buffer, bad)) {
                    if (f->type != LinkType::Connect) continue;
                    contacted = true;
                    s->write(platform::EncodeFrame(LinkFrame{LinkType::Ack, {}, {}, 1, 0, {}}));
                    s->flush();
                }
            }
        }
        for (QLocalSocket* s : held) delete s;
    });
    constexpr int kQueued = 100;
    int answeredSoon = -1, answeredInAll = -1;
    std::optional<LinkFrame> hostRegistered;
    long long hostMs = -1;
    RunHost([&] {
        for (int i = 0; i < 200 && !(silentListening && answeringListening); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QLocalSocket queue;
        queue.connectToServer(platform::LinkSocketPath("TARLON"));
        if (!queue.waitForConnected(2000)) return;
        QByteArray frames = platform::EncodeFrame(LinkFrame{LinkType::Connect, "TARLON", "Data", 0, 0, {}});
        for (int i = 0; i < kQueued; ++i)
            frames += platform::EncodeFrame(LinkFrame{LinkType::Register, "SrvrDDE", "SrvrDDE", 0, 0, {}});
        queue.write(frames);
        queue.waitForBytesWritten(2000);
        QByteArray in;
        int answers = 0;
        const auto readFor = [&](int ms, int want) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (answers < want && std::chrono::steady_clock::now() < until) {
                if (queue.bytesAvailable() == 0) queue.waitForReadyRead(50);
                in += queue.readAll();
                bool bad = false;
                while (const auto f = platform::TakeFrame(in, bad)) answers += f->type == LinkType::Ack ? 1 : 0;
            }
        };
        // Well before the first Register's service could have been given up on.
        readFor(2500, kQueued + 1);
        answeredSoon = answers - 1;  // the Connect's answer
        hostpeer::HostConversation host(5000);
        if (host.Open()) {
            const auto start = std::chrono::steady_clock::now();
            hostRegistered = host.Link().Call(LinkFrame{LinkType::Register, "SrvrDDE", "SrvrDDE.2", 0, 0, {}});
            hostMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        }
        readFor(15000, kQueued + 1);
        answeredInAll = answers - 1;
    }, 60);
    stop = true;
    silent.join();
    answering.join();
    EXPECT_GE(answeredSoon, kQueued - static_cast<int>(HostLink::kMaxPeerWaiting) - 1);
    EXPECT_EQ(answeredInAll, kQueued);
    ASSERT_TRUE(hostRegistered.has_value());
    EXPECT_EQ(hostRegistered->x, 1u);
    EXPECT_LT(hostMs, 2000);
    EXPECT_TRUE(contacted);
}

// What keeps the link from starting is said once, at start-up, with what stands in the way: a
// folder at the link's name, or a link folder the program refuses (open to others, another
// user's, a symbolic link, not a folder). A folder of the user's own starts silently. Once the
// folder at the name has gone, the program listens there without another word.
TEST_F(HostLinkTest, WhatKeepsTheLinkFromStartingIsSaidOnce) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
        const char* said;  // empty: the link starts
    };
    namespace fs = std::filesystem;
    const auto ownFolder = [](const std::string& dir) {
        return fs::create_directories(dir) && ::chmod(dir.c_str(), 0700) == 0;
    };
    std::vector<Case> cases = {
        {"a folder of the user's own", ownFolder, ""},
        {"a folder at the name",
         [&](const std::string& dir) { return ownFolder(dir) && fs::create_directory(dir + "/TARLON"); },
         "/TARLON\" is a folder, not the host link's socket"},
        {"open to others", [&](const std::string& dir) { return ownFolder(dir) && ::chmod(dir.c_str(), 0755) == 0; },
         "is open to other users (mode 0755)"},
        {"a symbolic link",
         [&](const std::string& dir) {
             return ownFolder(dir + ".real") && ::symlink((dir + ".real").c_str(), dir.c_str()) == 0;
         },
         "is a symbolic link"},
        {"not a folder",
         [](const std::string& dir) {
             WriteFileBytes(dir, "x");
             return fs::is_regular_file(dir);
         },
         "is not a folder"},
    };
    // Only the administrator can give a folder to another user.
    if (::getuid() == 0) {
        cases.push_back({"another user's",
                         [&](const std::string& dir) { return ownFolder(dir) && ::chown(dir.c_str(), 1, 1) == 0; },
                         "belongs to another user"});
    }
    int n = 0;
    for (const Case& c : cases) {
        const std::string dir = tmp.file("links/" + std::to_string(++n));
        fs::create_directories(tmp.file("links"));
        ASSERT_TRUE(c.make(dir)) << c.what;
        ::setenv("TARLON_LINK_DIR", dir.c_str(), 1);
        RecreateTarlonApp();
        Shell() = ShellHooks{};
        boxes.clear();
        CTarlonApp& app = TarlonApp();
        ASSERT_TRUE(app.InitInstance(""));
        ASSERT_NE(app.m_pMainWnd, nullptr);
        HostLink& link = *app.m_pMainWnd->Link();
        // A few of its retries.
        PumpUntil([] { return false; }, 3);
        std::vector<std::string> aboutTheLink;
        for (const auto& m : boxes.messages()) {
            if (m.text.find("DDE server") != std::string::npos || m.text.find("host link") != std::string::npos)
                aboutTheLink.push_back(m.text);
        }
        if (*c.said == '\0') {
            EXPECT_TRUE(link.ServerReady()) << c.what;
            EXPECT_TRUE(aboutTheLink.empty()) << c.what << ": " << AllTexts(boxes);
        } else {
            EXPECT_FALSE(link.ServerReady()) << c.what;
            ASSERT_EQ(aboutTheLink.size(), 1u) << c.what << ": " << AllTexts(boxes);
            EXPECT_EQ(aboutTheLink[0].rfind("Could not initialize Tarlon as DDE server!", 0), 0u) << aboutTheLink[0];
            EXPECT_NE(aboutTheLink[0].find(c.said), std::string::npos) << c.what << ": " << aboutTheLink[0];
        }
        if (std::string(c.what) == "a folder at the name") {
            fs::remove(dir + "/TARLON");
            PumpUntil([&] { return link.ServerReady(); }, 5);
            EXPECT_TRUE(HostOpens());
            std::size_t said = 0;
            for (const auto& m : boxes.messages()) said += m.text.find("DDE server") != std::string::npos ||
                                                           m.text.find("host link") != std::string::npos;
            EXPECT_EQ(said, 1u) << AllTexts(boxes);
        }
        app.ExitInstance();
    }
    ::setenv("TARLON_LINK_DIR", folders.link.c_str(), 1);
}

// A message of the start-up's, left open as nobody is at the screen (here: a FIFO at the recent-file
// list's name), does not keep out the host that started the program: the host gets its
// conversation and its answers while the message waits.
TEST_F(HostLinkTest, AStartUpMessageLeftOpenDoesNotKeepTheHostOut) {
    const std::string conf = platform::JoinPath(platform::KnownFolderPath(platform::KnownFolder::User), "Tarlon.conf");
    std::filesystem::create_directories(std::filesystem::path(conf).parent_path());
    ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0);
    // The message box: it stays open, its own event loop turning, until the host has tried.
    struct OpenUntilTheHostTried : platform::MessageBoxService {
        std::vector<std::string> texts;
        bool hostServed = false;
        int Show(const std::string& text, const std::string&, unsigned flags) override {
            texts.push_back(text);
            if (text.find("Tarlon.conf") == std::string::npos) return platform::DefaultAnswer(flags);
            std::atomic<bool> tried{false};
            std::thread host([&] {
                hostpeer::HostConversation conversation(3000);
                hostServed = conversation.Open() &&
                             conversation.Link().Call(LinkFrame{LinkType::Request, "TEXT", {}, 1, 0, {}}).has_value();
                tried = true;
            });
            PumpUntil([&] { return tried.load(); }, 20);
            host.join();
            return kAnswerOk;
        }
    } waiting;
    platform::MessageBoxService* before = platform::SetMessageBoxService(&waiting);
    Start();
    platform::SetMessageBoxService(before);
    std::filesystem::remove(conf);
    bool said = false;
    for (const std::string& t : waiting.texts) said = said || t.find(conf) != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_TRUE(waiting.hostServed);
}

}  // namespace
